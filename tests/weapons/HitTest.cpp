// What a hit does: surface effects and their de-duplication, ricochets, penetrations, pushes,
// body parts and melee bookkeeping, shells and timed removal.
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/LineRenderer.h"
#include "support/framework/ShooterScene.h"
#include "character/Controller.h"
#include "inventory/InventoryManager.h"
#include "weapons/BodyPartCollider.h"
#include "weapons/DestroyObject.h"
#include "weapons/WeaponsHelper.h"

namespace {

namespace WH = Brantwell::QFX::Scripts::WeaponsHelper;
using Brantwell::QFX::Scripts::BodyPartCollider;
using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::DestroyObject;
using engine::Node;
using engine::Vector3;

// Shots enter in one of two ways: BulletAttack fires the rifle along its own aim, while hitAt
// skips the aiming and hands a chosen surface point straight to CheckBulletRaycast. Results are
// mostly read by counting the effect clones left in the world.
class HitTest : public testing_support::ShooterTest {
 protected:
  HitTest() {
    controller->TypeOfCamera = CameraType::FirstPerson;
    w = takeFirst(weaponTemplate("Rifle", 20, 0.1f));
  }
  // A hit at point on target with the shot travelling along direction.
  void hitAt(Node* target, const Vector3& point, const Vector3& normal, const Vector3& direction) {
    // Walls are often created just before the hit, and a ricochet or penetration has to find the
    // next ones, so the physics world is brought up to date first.
    syncPhysics();
    // The direction reaches the hit through the weapon, not through an argument. It is normalized
    // here, so callers may pass a vector of any length.
    w->attackDirection = direction.normalized();
    WH::CheckBulletRaycast(target, point, normal, *w, true, true);
  }
  int sparks() const { return countNamed("Sparks(Clone)"); }
  // Counts only direct children of the named node, because sparks are parented to the surface they
  // hit. Destroyed ones are skipped, and an unknown name gives 0.
  int sparksOn(const char* name) const {
    Node* n = world.findAny(name);
    int count = 0;
    if (n)
      for (Node* c : n->children()) count += c->name == "Sparks(Clone)" && !c->isDestroyed();
    return count;
  }
  WC* w = nullptr;
};

TEST_F(HitTest, ShotsOnOneSpotMakeEffectsOnceWhileTheFirstSparksLive) {
  Node* target = wall("Wall", {0, 1.6f, 10}, {4, 4, 1}, material(0, 0, 0.5f));
  syncPhysics();
  for (int i = 0; i < 3; ++i) {
    // The timer is pushed forward before each shot so that the rate of fire does not hold it back.
    // A single spark then comes from de-duplication and not from shots that never left.
    w->rateOfAttackTimer = 1;
    w->BulletAttack();
  }
  EXPECT_EQ(sparks(), 1);
  EXPECT_EQ(countNamed("Hole(Clone)"), 1);
  EXPECT_EQ(w->bulletHitsDecals.size(), 1u);
  seconds(0.6f);  // the sparks remove themselves
  EXPECT_EQ(sparks(), 0);
  w->rateOfAttackTimer = 1;
  w->BulletAttack();
  EXPECT_EQ(sparks(), 1);
  // The entry of the vanished sparks is dropped and the new one added, which leaves 1; a list that
  // kept dead entries would hold 2.
  EXPECT_EQ(w->bulletHitsDecals.size(), 1u) << "gone sparks leave the list";
  // The effects ride on what was hit.
  bool underWall = false;
  for (Node* c : target->children()) underWall |= c->name == "Sparks(Clone)";
  EXPECT_TRUE(underWall);
}

TEST_F(HitTest, AGrazingShotRicochetsOnceAndGoesNoFurther) {
  // The floor's top is at y = 0, its centre being 0.5 below with a height of 1. A mirrored shot
  // climbs 0.2 per metre, so from z = 5 it meets the target's face at z = 11.5 at a height of 1.3,
  // well inside its 0 to 3.
  Node* floor = wall("Floor", {0, -0.5f, 5}, {4, 1, 20}, material(100, 0));
  wall("Target", {0, 1.5f, 12}, {4, 3, 1}, material(0, 5));   // thin enough to pass, were it allowed
  wall("Behind", {0, 1.5f, 16}, {4, 3, 1}, material(0, 0));
  const Vector3 d = Vector3{0, -0.2f, 1}.normalized();
  hitAt(floor, {0, 0, 5}, {0, 1, 0}, d);
  EXPECT_EQ(sparksOn("Floor"), 1);
  EXPECT_EQ(sparksOn("Target"), 1) << "the ricochet hit the target";
  EXPECT_EQ(sparksOn("Behind"), 0) << "a ricochet neither ricochets nor penetrates";
}

TEST_F(HitTest, WithoutRicochetChanceAGrazingShotStopsAtTheSurface) {
  Node* floor = wall("Floor", {0, -0.5f, 5}, {4, 1, 20}, material(0, 0));
  wall("Target", {0, 1.5f, 12}, {4, 3, 1}, material(0, 0));
  // Same geometry as the ricochet test, with the chance set to 0. The total is counted over all
  // surfaces, so the single spark has to be the one on the floor.
  hitAt(floor, {0, 0, 5}, {0, 1, 0}, Vector3{0, -0.2f, 1});
  EXPECT_EQ(sparks(), 1);
}

TEST_F(HitTest, AThinWallIsShotThroughAndAThickOneStopsTheBullet) {
  struct Case {
    float thickness;
    int expected;  // sparks: entry, exit, behind
  };
  for (const Case& c : {Case{0.3f, 3}, Case{1.0f, 1}}) {
    Node* front = wall("Front", {0, 1.6f, 10}, {4, 4, c.thickness}, material(0, 0.5f));
    Node* behind = wall("Behind", {0, 1.6f, 15}, {4, 4, 1}, material(0, 0));
    // The hit point is the near face: 10 - 0.3 / 2 = 9.85 for the thin wall and 9.5 for the thick
    // one. The material's 0.5 lies between the two thicknesses, so only the first lets the bullet
    // out again.
    hitAt(front, {0, 1.6f, 10 - c.thickness / 2}, {0, 0, -1}, {0, 0, 1});
    EXPECT_EQ(sparks(), c.expected) << c.thickness << " m";
    world.destroy(front);
    world.destroy(behind);
    // The next pass hits nearly the same spot. Old decal entries could suppress its sparks, and
    // the destroyed walls need a frame to go before effects are counted again.
    w->bulletHitsDecals.clear();
    frames(1);
  }
}

TEST_F(HitTest, NegativeDamageSkipsForceAndSurfaces) {
  Node* crate = wall("Crate", {0, 1.6f, 10}, {1, 1, 1}, material(0, 0));
  auto* body = crate->add<engine::RigidBody>();
  // Without gravity the crate stays at the height where the second hit lands, and its speed along
  // z comes from the push alone.
  body->useGravity = false;
  frames(1);
  w->current().weapon_damage = -5;
  hitAt(crate, {0, 1.6f, 9.5f}, {0, 0, -1}, {0, 0, 1});
  frames(5);
  EXPECT_EQ(sparks(), 0);
  EXPECT_NEAR(body->velocity().z, 0, 1e-4f);
  // The same hit with positive damage is the control: it shows that the crate can be pushed and
  // marked, so the zeroes above were caused by the sign.
  w->current().weapon_damage = 20;
  hitAt(crate, {0, 1.6f, 9.5f}, {0, 0, -1}, {0, 0, 1});
  frames(5);
  EXPECT_EQ(sparks(), 1);
  EXPECT_GT(body->velocity().z, 0.1f) << "pushed along the shot";
}

TEST_F(HitTest, BodyPartDamageIsTheWholePartOfTheMultipliedDamage) {
  struct Case {
    BodyPartCollider::BodyPart part;
    float multiplier;
    int damage;
    float expected;
    const char* type;
  };
  Node* n = world.createNode("Part");
  auto* part = n->add<BodyPartCollider>();
  // The fraction is cut off, not rounded: 15 * 2.5 = 37.5 gives 37, and 15 * 0.5 = 7.5 gives 7.
  // Only the head changes the attack type.
  for (const Case& c : {Case{BodyPartCollider::BodyPart::Head, 2.5f, 15, 37, "headshot"},
                        Case{BodyPartCollider::BodyPart::Legs, 0.5f, 15, 7, "bullet"},
                        Case{BodyPartCollider::BodyPart::Body, 1, 21, 21, "bullet"}}) {
    part->bodyPart = c.part;
    part->damageMultiplayer = c.multiplier;
    const auto d = part->DamageFor(c.damage);
    EXPECT_EQ(d.damage, c.expected);
    EXPECT_EQ(d.attackType, c.type);
  }
}

TEST_F(HitTest, ABulletOnACharactersBodyPartHurtsItThroughItsDamageEntry) {
  Node* victim = world.createNode("Victim");
  auto* character = victim->add<Brantwell::QFX::Scripts::Controller>();
  // The victim's own updates are switched off, yet damage still has to reach it, since it comes in
  // through the body part and not through the update.
  character->setEnabled(false);
  Node* head = world.createNode("Head", victim);
  auto* part = head->add<BodyPartCollider>();
  part->controller = character;
  part->bodyPart = BodyPartCollider::BodyPart::Head;
  part->damageMultiplayer = 2.5f;
  w->current().weapon_damage = 15;
  hitAt(head, {0, 1.7f, 0}, {0, 0, -1}, {0, 0, 1});
  // Starting from 100, the truncated 37 is taken off; an untruncated 37.5 would leave 62.5.
  EXPECT_FLOAT_EQ(character->health, 63);
  EXPECT_TRUE(log.contains("伤害37----headshot"));
}

TEST_F(HitTest, AFlameStayingOnTheFirstBodyColliderBurnsEveryStep) {
  engine::tags::add("Fire");
  Node* enemy = world.createNode("Enemy");
  auto* attacker = enemy->add<Brantwell::QFX::Scripts::Controller>();
  attacker->setEnabled(false);
  auto* theirs = enemy->add<Brantwell::QFX::Scripts::InventoryManager>();
  attacker->inventoryManager = theirs;
  theirs->setEnabled(false);
  // The flame holds no reference to its owner. It is linked to the attacker only by being a child
  // of Enemy, whose Controller leads to the inventory with the fist damage.
  Node* nozzle = world.createNode("Flame", enemy);
  nozzle->setTag("Fire");
  auto* flame = nozzle->add<engine::BoxCollider>();
  flame->isTrigger = true;
  theirs->FistDamage = 0;
  Node* hips = world.createNode("Hips", player);
  auto* first = hips->add<BodyPartCollider>();
  first->controller = controller;
  // Of the two parts only this one has checkColliders set, and only it answers a lasting contact.
  // Otherwise a flame over several parts would burn once for each of them in a step.
  first->checkColliders = true;
  Node* arm = world.createNode("Arm", player);
  auto* other = arm->add<BodyPartCollider>();
  other->controller = controller;
  const float before = controller->health;
  theirs->FistDamage = 3;
  other->onTriggerStay(*flame);  // not the collider that keeps lasting contacts
  EXPECT_FLOAT_EQ(controller->health, before);
  first->onTriggerStay(*flame);
  first->onTriggerStay(*flame);
  EXPECT_FLOAT_EQ(controller->health, before - 6);  // bare hands: the fist's damage each step
}

TEST_F(HitTest, OneSwingTouchingSeveralBodyCollidersIsOneAttacker) {
  engine::tags::add("Melee Collider");
  Node* enemy = world.createNode("Enemy");
  Node* sword = world.createNode("Sword", enemy);
  sword->setTag("Melee Collider");
  auto* blade = sword->add<engine::BoxCollider>();
  blade->isTrigger = true;
  BodyPartCollider* parts[2];
  for (int i = 0; i < 2; ++i) {
    Node* bone = world.createNode(i == 0 ? "Head" : "Chest", player);
    parts[i] = bone->add<BodyPartCollider>();
    parts[i]->controller = controller;
    // Entering contacts are recorded by both parts, whatever this flag says; the second part joins
    // the attacker entry that the first one made.
    parts[i]->checkColliders = i == 1;
  }
  parts[0]->onTriggerEnter(*blade);
  parts[1]->onTriggerEnter(*blade);
  ASSERT_EQ(controller->colliderAttackers.size(), 1u);
  EXPECT_EQ(controller->colliderAttackers[0].collidersThatTakingDamage.size(), 2u);
  frames(1);
  EXPECT_EQ(controller->colliderAttackers.size(), 1u);
  // The entry survives frames while the blade is enabled, which keeps one swing from counting
  // twice. Switching the collider off is what ends the swing.
  blade->setEnabled(false);
  frames(1);
  EXPECT_TRUE(controller->colliderAttackers.empty()) << "the next swing counts again";
  // A character's own trigger never counts.
  Node* fist = world.createNode("Fist", player);
  fist->setTag("Melee Collider");
  auto* own = fist->add<engine::BoxCollider>();
  own->isTrigger = true;
  parts[0]->onTriggerEnter(*own);
  EXPECT_TRUE(controller->colliderAttackers.empty());
}

TEST_F(HitTest, ShellsSoundOnTheirFirstSurfaceAndGoTenSecondsLater) {
  auto m = material();
  auto drop = engine::AudioClip::click();
  m->ShellDropSounds = {drop};
  wall("Ground", {0, -0.5f, 0}, {20, 1, 20}, m);
  Node* shell = world.createNode("Shell", templates);
  Node* port = world.createNode("ShellPoint", &w->node());
  w->current().Shell = shell;
  w->current().ShellPoint = port;
  syncPhysics();
  w->rateOfAttackTimer = 1;
  w->BulletAttack();
  EXPECT_EQ(countNamed("Shell(Clone)"), 1);
  seconds(2);
  ASSERT_EQ(countNamed("Shell(Clone)"), 1);
  // Together with the 2 s above this makes 11 s, just past the shell's ten.
  seconds(9);
  EXPECT_EQ(countNamed("Shell(Clone)"), 0);
}

TEST_F(HitTest, TimedRemovalFadesALineAndCompounds) {
  Node* n = world.createNode("Flash");
  auto* line = n->add<engine::LineRenderer>();
  n->add<DestroyObject>()->destroyTime = 1;
  ASSERT_FLOAT_EQ(line->colors.start.a, 1);
  // Each frame multiplies the alpha by the share of time left: 1 * (1 - 0.1) = 0.9, then 0.9 * (1
  // - 0.2) = 0.72. A plain linear fade would show 0.8 after the second frame.
  frames(1, 0.1f);
  EXPECT_NEAR(line->colors.start.a, 0.9f, 1e-4f);
  frames(1, 0.1f);
  EXPECT_NEAR(line->colors.start.a, 0.72f, 1e-4f);
  // The Ref turns null when the node is destroyed, so it can be asked after the removal, while the
  // raw pointer n would dangle.
  engine::Ref<Node> kept = n;
  seconds(1, 0.1f);
  EXPECT_EQ(kept.get(), nullptr) << "removed after its time";
}

}  // namespace
