// The player character in the CharacterLab scene, driven by its default key binding: walking by
// root motion, directions, taps, jumps under ceilings, postures, the movement-type cycle,
// obstacles and footsteps.
#include <gtest/gtest.h>

#include <string>

#include "character/Controller.h"
#include "character/PhysicsQueries.h"
#include "character/ProjectSettings.h"
#include "inventory/InventoryManager.h"
#include "engine/physics/Primitives.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "support/TestWorld.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::CameraType;
using engine::Key;
using engine::Vector3;

class CharacterLab : public testing_support::WorldTest {
 protected:
  CharacterLab() {
    world.scenes().load("CharacterLab");
    frames(1);
    c = world.find("Player")->get<Controller>();
    anim = c->anim;
    // Heights are measured 0.1 s after start; let the character settle on the floor.
    frames(20);
  }
  void hold(Key k, bool down) { world.input().feedKey(k, down); }
  void tap(Key k) {
    hold(k, true);
    frames(1);
    hold(k, false);
    frames(1);
  }
  Vector3 position() const { return c->transform().position(); }
  // Puts the character somewhere and lets it settle there.
  void place(Vector3 p) {
    c->transform().setPosition(p);
    frames(10);
  }

  Controller* c = nullptr;
  engine::AnimController* anim = nullptr;
};

TEST_F(CharacterLab, StartsMeasuredOnTheFloorWithTheCharacterLayerAndTag) {
  ASSERT_NE(c, nullptr);
  EXPECT_NEAR(c->defaultHeight, 0.98f, 0.05f);
  EXPECT_GT(c->headHeight, 1.4f);
  EXPECT_TRUE(anim->getBool("OnFloor"));
  EXPECT_TRUE(c->node().compareTag("Player"));
  EXPECT_EQ(c->node().layer, engine::layers::nameToLayer("Character"));
  EXPECT_EQ(c->BodyObjects.Head->layer, engine::layers::nameToLayer("Head"));
  EXPECT_FLOAT_EQ(c->characterMover->center.y, 0.51f);
  EXPECT_FLOAT_EQ(c->characterMover->radius, 0.35f);
  EXPECT_FLOAT_EQ(c->currentGravity, -9.81f);
  EXPECT_TRUE(c->projectSettings != nullptr);
}

TEST_F(CharacterLab, HeldWWalksForwardByRootMotion) {
  const Vector3 start = position();
  hold(Key::W, true);
  frames(120);
  const Vector3 walked = position() - start;
  EXPECT_TRUE(anim->getBool("Move"));
  EXPECT_EQ(c->MoveDirection, Controller::Direction::Forward);
  EXPECT_GT(walked.z, 1.0f);
  EXPECT_NEAR(walked.x, 0.0f, 0.05f);
  // The clip's own pace, not the mover's 4 m/s.
  EXPECT_LT(walked.z, 2 * 4.0f * 0.8f);
  EXPECT_GT(c->CurrentSpeed, 3.0f);
  hold(Key::W, false);
  frames(60);
  EXPECT_FALSE(anim->getBool("Move"));
}

TEST_F(CharacterLab, AWalkCoversTheSameGroundAtAnyFrameRate) {
  // Two seconds of held W at 60 and at 2000 frames a second (a fast machine, or frames run
  // unthrottled): each short frame's step is under the mover's minimum move.
  const Vector3 start = position();
  float walked[2] = {};
  const int rates[2] = {60, 2000};
  for (int i = 0; i < 2; ++i) {
    place(start);
    frames(60);  // stand still first, whatever came before
    const Vector3 from = position();
    hold(Key::W, true);
    seconds(2.0f, 1.0f / rates[i]);
    hold(Key::W, false);
    walked[i] = (position() - from).magnitude();
    frames(60);
  }
  EXPECT_GT(walked[0], 1.5f);
  EXPECT_NEAR(walked[1], walked[0], 0.05f * walked[0]) << "at 60: " << walked[0] << ", at 2000: " << walked[1];
}

TEST_F(CharacterLab, OppositeKeysCancelAndDiagonalKeysClassify) {
  const Vector3 start = position();
  hold(Key::W, true);
  hold(Key::S, true);
  frames(60);
  EXPECT_EQ(c->directionVector, Vector3::zero());
  EXPECT_FALSE(anim->getBool("Move"));
  EXPECT_EQ(c->MoveDirection, Controller::Direction::Stationary);
  EXPECT_LT((position() - start).magnitude(), 0.01f);
  hold(Key::S, false);
  hold(Key::D, true);
  frames(2);
  EXPECT_EQ(c->directionVector, (Vector3{1, 0, 1}));
  EXPECT_EQ(c->MoveDirection, Controller::Direction::ForwardRight);
  EXPECT_TRUE(anim->getBool("ForwardRight"));
  for (const char* other : {"Forward", "ForwardLeft", "Left", "Right", "BackwardLeft", "BackwardRight", "Backward"})
    EXPECT_FALSE(anim->getBool(other)) << other;
}

TEST_F(CharacterLab, AOneFrameTapGivesInputOnItsFrameAndTheFrameItComesUp) {
  hold(Key::W, true);
  frames(1);
  EXPECT_EQ(c->directionVector, Vector3::forward());
  EXPECT_TRUE(c->hasMoveButtonPressed);
  EXPECT_FALSE(anim->getBool("MoveButtonHasPressed"));
  hold(Key::W, false);
  frames(1);
  EXPECT_EQ(c->directionVector, Vector3::forward());
  EXPECT_FALSE(c->hasMoveButtonPressed);
  EXPECT_TRUE(anim->getBool("MoveButtonHasPressed"));  // "Move" never became true
  frames(1);
  EXPECT_EQ(c->directionVector, Vector3::zero());
}

TEST_F(CharacterLab, AKeyTappedWithinOneFrameStillCounts) {
  hold(Key::W, true);
  hold(Key::W, false);
  frames(1);
  EXPECT_EQ(c->directionVector, Vector3::forward());
}

TEST_F(CharacterLab, JumpApexFollowsTheCeiling) {
  // Open sky: the view's JumpHeight.
  tap(Key::Space);
  EXPECT_TRUE(c->isJump);
  EXPECT_NEAR(c->JumpPosition, 2.0f, 0.05f);
  frames(150);
  EXPECT_FALSE(c->isJump);
  EXPECT_FLOAT_EQ(c->currentGravity, c->defaultGravity);

  // Under the 4.3 m ceiling the sphere travels 3.34 m: the apex is 2.34 m up, above JumpHeight.
  place({9, 0, 6});
  log.clear();
  tap(Key::Space);
  EXPECT_NEAR(c->newJumpHeight, 2.34f, 0.05f);
  EXPECT_NEAR(c->JumpPosition, 2.34f, 0.05f);
  frames(40);
  EXPECT_GT(position().y, 2.0f);
  frames(150);
  EXPECT_FALSE(c->isJump);
}

TEST_F(CharacterLab, ACeilingTooLowRefusesTheJumpWithItsLine) {
  place({9, 0, 0});
  log.clear();
  tap(Key::Space);
  EXPECT_TRUE(log.contains("Your character has not jump because the ceiling is too low."));
  EXPECT_FALSE(c->flyingUp);
  frames(2);
  EXPECT_FALSE(c->isJump);
  EXPECT_FALSE(anim->getBool("Jump"));
  EXPECT_LT(position().y, 0.05f);
}

TEST_F(CharacterLab, ARiseBlockedAboveEndsAndFallsBack) {
  tap(Key::Space);
  ASSERT_TRUE(c->flyingUp);
  // Something slides in over the rising character.
  engine::Node* lid = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Lid");
  lid->transform().setPosition({0, 1.7f, 0});
  lid->transform().setLocalScale({3, 0.2f, 3});
  frames(30);
  EXPECT_FALSE(c->flyingUp);
  EXPECT_LT(position().y + 1.01f, 1.61f);  // the capsule's top stayed under the lid
  frames(120);
  EXPECT_FALSE(c->isJump);
}

TEST_F(CharacterLab, SprintAndCrouchExcludeEachOther) {
  hold(Key::LeftShift, true);
  frames(1);
  EXPECT_TRUE(c->isSprint);
  EXPECT_TRUE(anim->getBool("Sprint"));
  hold(Key::LeftShift, false);
  frames(1);
  EXPECT_FALSE(c->isSprint);

  c->Sprint(true, "click");
  ASSERT_TRUE(c->isSprint);
  c->Crouch(true, "click");
  EXPECT_TRUE(c->isCrouch);
  EXPECT_FALSE(c->isSprint);
  c->Sprint(true, "click");
  EXPECT_TRUE(c->isSprint);
  EXPECT_FALSE(c->isCrouch);

  // Under a low ceiling the character stays crouched, and sprints anyway.
  c->DeactivateSprint();
  place({9, 0, -6});
  c->Crouch(true, "click");
  ASSERT_TRUE(c->isCrouch);
  c->Sprint(true, "click");
  EXPECT_TRUE(c->isSprint);
  EXPECT_TRUE(c->isCrouch);
  EXPECT_FALSE(c->DeactivateCrouch());
}

TEST_F(CharacterLab, CrouchKeyWaitsOneSecondBetweenChanges) {
  tap(Key::C);
  EXPECT_TRUE(c->isCrouch);
  EXPECT_FALSE(c->crouchTimeOut);
  tap(Key::C);
  EXPECT_TRUE(c->isCrouch);  // too soon
  seconds(1.0f);
  EXPECT_TRUE(c->crouchTimeOut);
  tap(Key::C);
  EXPECT_FALSE(c->isCrouch);
}

TEST_F(CharacterLab, CrouchIsIgnoredInTopDownAndWhileJumping) {
  c->TypeOfCamera = CameraType::TopDown;
  c->Crouch(true, "click");
  EXPECT_FALSE(c->isCrouch);
  c->TypeOfCamera = CameraType::ThirdPerson;
  tap(Key::Space);
  c->Crouch(true, "click");
  c->Sprint(true, "click");
  EXPECT_FALSE(c->isCrouch);
  EXPECT_FALSE(c->isSprint);
}

TEST_F(CharacterLab, FirstPersonCrouchLowersTheBodyOnceAndStandingUpRaisesIt) {
  c->TypeOfCamera = CameraType::FirstPerson;
  const float standing = c->defaultCharacterCenter;
  c->Crouch(true, "press");
  c->Crouch(true, "press");  // held: called again while crouched
  EXPECT_FLOAT_EQ(c->defaultCharacterCenter, standing + c->CrouchHeight);
  frames(60);
  EXPECT_FLOAT_EQ(c->characterMover->center.y, standing + c->CrouchHeight);
  EXPECT_LT(position().y, -0.4f);  // the character itself sits lower
  c->Crouch(false, "press");
  EXPECT_FLOAT_EQ(c->defaultCharacterCenter, standing);
  frames(60);
  EXPECT_FLOAT_EQ(c->characterMover->center.y, standing);
}

TEST_F(CharacterLab, MovementTypeCyclesInThirdPersonOnly) {
  using CharacterHelper::MovementType;
  struct Step {
    MovementType type;
    bool alwaysAim;
  } cycle[] = {{MovementType::AllDirections, false}, {MovementType::AllDirections, true}, {MovementType::Standard, false}};
  for (const Step& s : cycle) {
    tap(Key::M);
    EXPECT_EQ(c->movementType, s.type);
    EXPECT_EQ(c->CameraParameters.alwaysTPAimMode, s.alwaysAim);
    EXPECT_EQ(anim->getBool("Movement in All Directions"), s.type == MovementType::AllDirections);
  }
  c->TypeOfCamera = CameraType::FirstPerson;
  tap(Key::M);
  EXPECT_EQ(c->movementType, MovementType::Standard);
}

TEST_F(CharacterLab, ObstacleAheadHasHysteresis) {
  // The wall's face is at z = 12; the probe starts at the character's position.
  struct Case {
    float z;
    bool blockedBefore, blockedAfter;
  } cases[] = {
      {10.8f, false, false},  // 1.2 m: a free character walks on
      {10.8f, true, true},    // 1.2 m: a blocked one stays blocked
      {11.1f, false, true},   // 0.9 m: every view blocks
      {10.5f, true, false},   // 1.5 m: free again
  };
  for (const Case& k : cases) {
    place({0, 0, k.z});
    c->isObstacle = k.blockedBefore;
    hold(Key::W, true);
    frames(1);
    EXPECT_EQ(c->isObstacle, k.blockedAfter) << k.z << " " << k.blockedBefore;
    hold(Key::W, false);
    frames(30);
  }
}

TEST_F(CharacterLab, RootMotionDoesNotWalkIntoAWallBelowHeadHeight) {
  engine::Node* low = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "LowWall");
  low->transform().setPosition({0, 0.6f, 4});
  low->transform().setLocalScale({10, 1.2f, 0.5f});
  hold(Key::W, true);
  frames(360);
  EXPECT_LT(position().z, 4 - 0.25f - 0.3f);
  EXPECT_LT(position().y, 0.1f);
}

TEST_F(CharacterLab, FootstepsSoundOnlyWhileMovingWithTheSurfaceClips) {
  engine::AudioSource* feet = c->FeetAudioSource;
  ASSERT_NE(feet, nullptr);
  c->PlayStepSound(0.8f);  // standing: nothing
  EXPECT_EQ(feet->clip, nullptr);
  frames(120);
  EXPECT_EQ(feet->clip, nullptr);

  auto stepsOn = [&](const std::string& surface) {
    const int before = feet->playId();
    hold(Key::W, true);
    frames(90);
    hold(Key::W, false);
    EXPECT_GT(feet->playId(), before);
    ASSERT_NE(feet->clip, nullptr);
    EXPECT_EQ(feet->clip->name.rfind(surface + " step ", 0), 0u) << feet->clip->name;
    EXPECT_LE(feet->volume, 1.0f);
  };
  stepsOn("Road");
  frames(60);
  place({-12, 0, -5});
  stepsOn("Grass");
}

TEST_F(CharacterLab, AHeightMeasuredOverAGapWaitsForGround) {
  // Over nothing at all the first measurement misses; the character keeps measuring instead of
  // staying unmeasured (and so never landing) for good.
  engine::Node* copy = world.find("Player");
  copy->transform().setPosition({100, 5, 0});
  c->defaultHeight = c->headHeight = -1;
  c->firstSceneStart = true;
  c->InitializeParameters();
  c->firstSceneStart = false;
  frames(30);
  EXPECT_EQ(c->defaultHeight, -1);
  engine::Node* floor = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Catch");
  floor->transform().setPosition({100, -20, 0});
  floor->transform().setLocalScale({10, 1, 10});
  frames(2);
  // Measured as soon as the ray finds ground below, wherever the fall has got to by then.
  EXPECT_GT(c->defaultHeight, 0.5f);
  EXPECT_GT(c->headHeight, c->defaultHeight);
}

TEST_F(CharacterLab, OnFloorFollowsTheGroundWhenItOrTheCharacterGoes) {
  // A crate 2 m high to stand on, on the road away from the wall.
  engine::Node* crate = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Crate");
  crate->transform().setPosition({0, 1, -4});
  crate->transform().setLocalScale({2, 2, 2});
  place({0, 2.05f, -4});
  frames(20);
  ASSERT_NEAR(position().y, 2.0f, 0.05f);
  // Resting there, frame after frame.
  for (int i = 0; i < 30; ++i) {
    frames(1);
    ASSERT_TRUE(anim->getBool("OnFloor")) << i;
  }
  struct Case {
    const char* what;
    bool crateGoes;
    Vector3 to;  // where the character is put instead, when the crate stays
    int frames;  // until OnFloor is false
  } cases[] = {
      // Moved: the very next test looks again.
      {"put over the open road", false, {3, 3.0f, -4}, 1},
      {"put 1 m above the crate", false, {0, 3.0f, -4}, 1},
      // The ground gone (at the end of the frame): the next frame's fall finds nothing under the
      // character, and the frame after says so.
      {"the crate taken away", true, {}, 3},
  };
  for (const Case& k : cases) {
    place({0, 2.05f, -4});
    frames(20);
    ASSERT_TRUE(anim->getBool("OnFloor")) << k.what;
    if (k.crateGoes) world.destroy(crate);
    else c->transform().setPosition(k.to);
    frames(k.frames);
    EXPECT_FALSE(anim->getBool("OnFloor")) << k.what;
    frames(120);
    EXPECT_TRUE(anim->getBool("OnFloor")) << k.what;
    EXPECT_LT(position().y, k.crateGoes ? 0.05f : 2.05f) << k.what;
  }
}

TEST_F(CharacterLab, AZeroSpeedDividerCountsAsOneWithOneWarning) {
  c->speedDivider = 0;
  log.clear();
  hold(Key::W, true);
  frames(30);
  EXPECT_EQ(log.count("speedDivider of Player is not above 0; speeds are not divided."), 1);
  EXPECT_GT(c->CurrentSpeed, 1.0f);
  EXPECT_FLOAT_EQ(anim->getFloat("Speed Devider"), 1.0f);
}

TEST_F(CharacterLab, EverySecondTheCharacterLooksForTheNavigationMeshUnderIt) {
  EXPECT_EQ(c->currentNavMeshArea, -1);  // the lab has no mesh of its own
  EXPECT_NE(c->node().get<engine::NavObstacle>(), nullptr);
  // A mesh over the road around the start only.
  auto* surface = world.createNode("Nav")->add<engine::NavSurface>();
  surface->collectObjects = engine::NavCollect::Volume;
  surface->center = {0, 0, 0};
  surface->size = {8, 4, 8};
  surface->build();
  seconds(1.1f);
  EXPECT_TRUE(c->onNavMesh);
  EXPECT_EQ(c->currentNavMeshArea, engine::navarea::maskOf(engine::navarea::kWalkable));
  place({0, 0, 20});
  seconds(1.1f);
  EXPECT_FALSE(c->onNavMesh);
  EXPECT_EQ(c->currentNavMeshArea, -1);
}

TEST_F(CharacterLab, EnablingAgainStartsThePosturesOver) {
  EXPECT_FALSE(c->firstSceneStart);
  c->Crouch(true, "click");
  c->ActivateSprint();
  ASSERT_TRUE(c->isCrouch);
  c->setEnabled(false);
  c->setEnabled(true);
  EXPECT_FALSE(c->isCrouch);
  EXPECT_FALSE(c->isSprint);
  EXPECT_FALSE(c->isJump);
  EXPECT_EQ(c->MoveVector, Vector3::zero());
  // The once-only steps stay done: one obstacle, one capsule.
  EXPECT_EQ(c->node().getAll<engine::NavObstacle>().size(), 1u);
  EXPECT_EQ(c->node().getAll<engine::CharacterMover>().size(), 1u);
  hold(Key::W, true);
  frames(60);
  EXPECT_TRUE(anim->getBool("Move"));
}

TEST_F(CharacterLab, SprintSpeedBuildsUpAndDriftsInTheAir) {
  hold(Key::LeftShift, true);
  hold(Key::W, true);
  frames(6);
  EXPECT_NEAR(c->CurrentSpeed, 2.12f, 0.02f);  // factor dt * 3 toward 8 m/s per frame
  frames(240);
  EXPECT_NEAR(c->CurrentSpeed, 8.0f, 0.3f);
  hold(Key::LeftShift, false);
  hold(Key::W, false);
  frames(1);
  tap(Key::Space);
  frames(60);
  EXPECT_LT(c->CurrentSpeed, 5.0f);  // toward 2 m/s in the air, whatever the input
}

TEST_F(CharacterLab, ARefusedHoldToCrouchRestartsItsTimeoutOnce) {
  c->projectSettings->holdCrouchButton = true;
  c->TypeOfCamera = CameraType::TopDown;  // crouching is refused here
  hold(Key::C, true);
  frames(2);
  EXPECT_FALSE(c->isCrouch);
  EXPECT_FALSE(c->crouchTimeOut);
  seconds(1.2f);
  // Still held: the refusal started one timeout, which has run out.
  EXPECT_TRUE(c->crouchTimeOut);
  hold(Key::C, false);
  frames(1);
  c->TypeOfCamera = CameraType::ThirdPerson;
  hold(Key::C, true);
  frames(1);
  EXPECT_TRUE(c->isCrouch);
  hold(Key::C, false);
  frames(1);
  EXPECT_TRUE(c->isCrouch);  // within the timeout: stays down
  seconds(1.1f);
  EXPECT_FALSE(c->isCrouch);
}

TEST_F(CharacterLab, WithoutInputSettingsGravityAndLandingStillRun) {
  c->projectSettings = nullptr;
  place({0, 3, 0});
  hold(Key::W, true);
  frames(90);
  EXPECT_LT(position().y, 0.05f);
  EXPECT_TRUE(anim->getBool("OnFloor"));
  EXPECT_NEAR(position().z, 0.0f, 0.01f);  // no input was read
}

}  // namespace

namespace {

using namespace Brantwell::QFX::Scripts;

class GamePlayer : public testing_support::WorldTest {};

TEST_F(GamePlayer, FacesTheBossAndItsOwnShotsPassThroughIt) {
  world.scenes().load("Game");
  frames(2);
  engine::Node* player = world.find("Player");
  ASSERT_NE(player, nullptr);
  auto* c = player->get<Controller>();
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->inventoryManager, nullptr);
  EXPECT_NE(c->FeetAudioSource, nullptr);
  EXPECT_NE(c->DirectionObject, nullptr);
  EXPECT_NE(c->handDirectionObject, nullptr);
  for (const auto& part : c->BodyParts) EXPECT_NE(part, nullptr);
  EXPECT_NE(c->BodyObjects.TopBody, nullptr);
  // Facing the oncoming boss (+z: the chase runs along -z towards the player).
  EXPECT_GT(player->transform().forward().z, 0.99f);
  // A shot from behind the character through its body, on the standard mask, does not stop at it.
  engine::RaycastHit hit;
  const engine::Vector3 from = player->transform().position() + engine::Vector3{0, 1.2f, -3};
  if (PhysicsQueries::Raycast(world, from, engine::Vector3::forward(), hit, 20.0f, Helper::LayerMask())) {
    EXPECT_FALSE(hit.collider->node().transform().isChildOf(player->transform())) << hit.collider->node().path();
  }
}

}  // namespace
