// The character's records, enumerations and shared operations.
#include <gtest/gtest.h>

#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestWorld.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::InventorySlot;
using engine::Vector3;

// Pins down enumerator numbers, the defaults of new records, and the shared CharacterHelper
// operations on weapons, melee colliders and zones. The plain tests build records on the stack and
// need no world. Those on the WeaponChoice fixture each get a fresh world, one rifle node and a
// slot list, which CheckWeapon and FindWeapon then read by slot and index. The last test goes
// through the Controller's type information, where fields are read and written as text, so
// enumerator numbers turn up there again as strings.
TEST(CharacterData, EnumerationsKeepTheirStoredNumbers) {
  EXPECT_EQ(static_cast<int>(CharacterHelper::CameraType::ThirdPerson), 0);
  EXPECT_EQ(static_cast<int>(CharacterHelper::CameraType::FirstPerson), 1);
  EXPECT_EQ(static_cast<int>(CharacterHelper::CameraType::TopDown), 2);
  EXPECT_EQ(static_cast<int>(CharacterHelper::MovementType::AllDirections), 1);
  // Stationary sits at 4, between the four straight directions and the four diagonals, so a range
  // check on the number cannot stand for "is moving".
  const std::pair<Controller::Direction, int> directions[] = {
      {Controller::Direction::Forward, 0},     {Controller::Direction::Backward, 1},
      {Controller::Direction::Left, 2},        {Controller::Direction::Right, 3},
      {Controller::Direction::Stationary, 4},  {Controller::Direction::ForwardLeft, 5},
      {Controller::Direction::ForwardRight, 6}, {Controller::Direction::BackwardLeft, 7},
      {Controller::Direction::BackwardRight, 8}};
  for (auto [d, n] : directions) EXPECT_EQ(static_cast<int>(d), n);
  EXPECT_EQ(static_cast<int>(IKHelper::IkDebugMode::Crouch), 3);
  EXPECT_EQ(static_cast<int>(Teams::SecondTeam), 2);
  EXPECT_EQ(static_cast<int>(CanKillOthers::NoOne), 2);
}

TEST(CharacterData, NewRecordsCarryTheirDefaults) {
  CharacterHelper::Speeds s;
  EXPECT_FLOAT_EQ(s.NormForwardSpeed, 4);
  EXPECT_FLOAT_EQ(s.RunForwardSpeed, 8);
  EXPECT_FLOAT_EQ(s.CrouchBackwardSpeed, 1.5f);
  EXPECT_FLOAT_EQ(s.JumpSpeed, 50);
  EXPECT_FLOAT_EQ(s.JumpHeight, 2);
  CharacterHelper::CameraParameters p;
  EXPECT_FLOAT_EQ(p.tpXLimitMin, -40);
  EXPECT_FLOAT_EQ(p.tpXLimitMax, 80);
  EXPECT_FLOAT_EQ(p.tpSmoothY, 0.1f);
  EXPECT_TRUE(p.alwaysTDAim);
  EXPECT_FALSE(p.alwaysTPAimMode);
  EXPECT_TRUE(p.bobbingValues.useCommonParameters);
  EXPECT_EQ(p.bobbingValues.bobbingRotationAxis, Helper::RotationAxes::Z);
  EXPECT_FLOAT_EQ(p.bobbingValues.bobbingAmplitude, 0.7f);
  CharacterHelper::CameraOffset o;
  EXPECT_FLOAT_EQ(o.tdLockCameraAngle, 90);
  EXPECT_FLOAT_EQ(o.TopDownAngle, 80);
  CharacterHelper::CharacterOffset c;
  EXPECT_FLOAT_EQ(c.CharacterHeight, -0.51f);
  IKHelper::FeetIKVariables ik;
  EXPECT_FLOAT_EQ(ik.heightFromGroundRaycast, 1.15f);
  EXPECT_FLOAT_EQ(ik.raycastDownDistance, 1.5f);
  InventorySlot slot;
  // A new slot has one inspector entry but an empty in-game list, so code that indexes the in-game
  // list must check its size first.
  EXPECT_EQ(slot.weaponSlotInInspector.size(), 1u);
  EXPECT_TRUE(slot.weaponSlotInGame.empty());
}

TEST(CharacterData, CloneCopiesEveryOffset) {
  CharacterHelper::CameraOffset from;
  // The values set here differ from the defaults, for example 70 against a default TopDownAngle of
  // 80, so a Clone that skipped one of these fields would leave the default behind and fail. The
  // object Clone is called on is the destination; the argument is the source.
  from.normDistance = 2.5f;
  from.cameraObjPos = {0, 0.1f, 0.2f};
  from.TopDownAngle = 70;
  CharacterHelper::CameraOffset to;
  to.Clone(from);
  EXPECT_FLOAT_EQ(to.normDistance, 2.5f);
  EXPECT_EQ(to.cameraObjPos, from.cameraObjPos);
  EXPECT_FLOAT_EQ(to.TopDownAngle, 70);
  CharacterHelper::CharacterOffset a, b;
  a.CharacterHeight = -0.9f;
  a.handsDirectionObjRotation = {1, 2, 3};
  b.Clone(a);
  EXPECT_FLOAT_EQ(b.CharacterHeight, -0.9f);
  EXPECT_EQ(b.handsDirectionObjRotation, a.handsDirectionObjRotation);
}

// Gives the tests a list of eight slots, so 0 to 7 are valid and 8 is the first index past the
// end. An entry is usable when it holds a weapon node or has its bare-hands flag set; a default
// entry has neither.
class WeaponChoice : public testing_support::WorldTest {
 protected:
  WeaponChoice() {
    rifle = world.createNode("Rifle");
    slots.resize(8);
    // Slot 2: an empty entry, bare hands, a rifle. Slot 3: one empty entry.
    slots[2].weaponSlotInGame = {{}, {nullptr, true, {}}, {rifle, false, {}}};
    slots[3].weaponSlotInGame = {{}};
  }
  engine::Node* rifle;
  std::vector<InventorySlot> slots;
};

// CheckWeapon hands back the index it was given when that entry is usable and -1 otherwise, so
// callers can use the result directly as an index after one test for -1.
TEST_F(WeaponChoice, CheckWeaponAnswersTheIndexOfAHoldableEntry) {
  struct Case {
    int slot, index, expected;
  } cases[] = {
      {2, 0, -1},   // nothing in the entry
      {2, 1, 1},    // bare hands
      {2, 2, 2},    // a weapon
      {2, 3, -1},   // past the end
      {2, -1, -1},  // before the start
      {8, 0, -1},   // no such slot
      {-1, 0, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterHelper::CheckWeapon(slots, c.slot, c.index), c.expected) << c.slot << "/" << c.index;
}

// The last argument picks the direction: true goes up the list, false goes down. The start entry
// itself counts, as 2 going down gives 2. The search does not wrap: from 0 going down the answer
// is -1, although entries 1 and 2 are usable.
TEST_F(WeaponChoice, FindWeaponStepsToTheNextUsableEntry) {
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 2, 0, true), 1);
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 2, 2, false), 2);
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 2, 0, false), -1);
  // A slot whose only entry is unusable has nothing in either direction.
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 3, 0, false), -1);
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 3, 0, true), -1);
  // Out of range answers -1 rather than reading outside the slot.
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 2, 7, true), -1);
  // Going down from 9 is still useful: the walk passes the missing entries and stops at the rifle
  // in entry 2.
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 2, 9, false), 2);
  EXPECT_EQ(CharacterHelper::FindWeapon(slots, 11, 0, true), -1);
}

TEST_F(WeaponChoice, MeleeCollidersStartDisabled) {
  auto* box = world.createNode("Fist")->add<engine::BoxCollider>();
  box->isTrigger = true;
  CharacterHelper::SetMeleeCollider(box, nullptr, 20, "melee");
  // Read straight after the call with no frame run between, so it is SetMeleeCollider itself that
  // switches the collider off.
  EXPECT_FALSE(box->enabled());
  CharacterHelper::SetMeleeCollider(nullptr, nullptr, 20, "melee");  // nothing to do, no fault
}

TEST_F(WeaponChoice, RandomPointsInAZoneLieOnTheGroundBelowIt) {
  engine::Node* ground = world.createNode("Ground");
  ground->add<engine::BoxCollider>()->size = {100, 1, 100};
  // The box is 1 high and centred at -0.5, which puts its top face at y = 0, the height each point
  // must have.
  ground->transform().setPosition({0, -0.5f, 0});
  // A trigger over part of the zone is not ground.
  engine::Node* trigger = world.createNode("Trigger");
  auto* t = trigger->add<engine::BoxCollider>();
  t->isTrigger = true;
  // Centred at 0.5 this covers y from 0 to 1 and x and z from -2 to 2, which is 40% of the zone's
  // area, so many of the 200 points fall where it could be mistaken for ground.
  t->size = {4, 1, 4};
  trigger->transform().setPosition({0, 0.5f, 0});
  engine::Node* zone = world.createNode("Zone");
  zone->transform().setLocalScale({10, 1, 4});
  zone->transform().setPosition({0, 0.3f, 0});
  // No frame runs in this test, so the positions set above have to be passed to the physics world
  // by hand before anything is cast against them.
  world.service<engine::PhysicsWorld>().syncTransforms();
  // The two start crossed and outside the zone, so the first point replaces both.
  float minX = 10, maxX = -10;
  for (int i = 0; i < 200; ++i) {
    Vector3 p = CharacterHelper::GetRandomPointInRectangleZone(*zone);
    ASSERT_GE(p.x, -5.0f);
    ASSERT_LE(p.x, 5.0f);
    ASSERT_GE(p.z, -2.0f);
    ASSERT_LE(p.z, 2.0f);
    ASSERT_NEAR(p.y, 0.0f, 1e-3f) << p.x << " " << p.z;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  // With evenly spread points, a fifth of them fall below -3, so the chance that all 200 miss that
  // strip is 0.8 to the power 200, far too small to make the test flicker.
  EXPECT_LT(minX, -3.0f);  // spread over the zone, not one point
  EXPECT_GT(maxX, 3.0f);
}

TEST_F(WeaponChoice, ControllerFieldsReadAndWriteByName) {
  auto* c = world.createNode("Player")->add<Controller>();
  const engine::TypeInfo& t = c->typeInfo();
  // Asserted rather than expected, because the next lines dereference the result.
  ASSERT_NE(t.findField("TypeOfCamera"), nullptr);
  EXPECT_EQ(t.findField("TypeOfCamera")->get(*c), "0");
  EXPECT_TRUE(t.findField("TypeOfCamera")->set(*c, "2"));
  EXPECT_EQ(c->TypeOfCamera, CharacterHelper::CameraType::TopDown);
  EXPECT_EQ(t.findField("defaultHeight")->get(*c), "-1");
  // Eleven empty references: the body part list has its full length from the start, before
  // anything is assigned.
  EXPECT_EQ(t.findField("BodyParts")->get(*c), "[null, null, null, null, null, null, null, null, null, null, null]");
  EXPECT_EQ(t.findField("crouchTimeOut")->get(*c), "true");
  EXPECT_EQ(t.findField("touchId")->get(*c), "-1");
  // Text that does not parse as a number is refused through the return value.
  EXPECT_FALSE(t.findField("speedDivider")->set(*c, "fast"));
}

}  // namespace
