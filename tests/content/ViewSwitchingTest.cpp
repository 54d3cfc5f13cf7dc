// Views on the CharacterLab's character, driven by its key binding: the view cycle with its
// layer weights and its one-second guard, views by number, the emulated top-down view, the
// top-down modes, aiming and deep aim, the first-person body turn and crouch, and the cursor.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/input/Input.h"
#include "engine/physics/CharacterMover.h"
#include "engine/render/DisplaySettings.h"
#include "engine/ui/UiRect.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::CameraType;
using engine::Key;

// The fixture runs the CharacterLab scene and keeps pointers to the player's controller, its
// animation controller and its camera rig. Tests switch views by key or by number and read the
// result from these three.
class Views : public testing_support::WorldTest {
 protected:
  Views() {
    world.scenes().load("CharacterLab");
    // The player is looked up after these frames, and the result of find() is used without a null
    // check, so the scene must be in place by then.
    frames(20);
    c = world.find("Player")->get<Controller>();
    anim = c->anim;
    rig = c->CameraController;
  }
  // Press and release fall in different frames, so the game sees a full key stroke. A tap
  // therefore also costs two frames of world time.
  void tap(Key k) {
    world.input().feedKey(k, true);
    frames(1);
    world.input().feedKey(k, false);
    frames(1);
  }
  // (FP upper, TP upper, extra) layer weights and the view flags.
  struct Look {
    float fp, tp, extra;
    bool tps, fps, tds;
    // Weights are compared exactly. A layer still fading, say at 0.9, does not count as switched.
    bool operator==(const Look& o) const {
      return fp == o.fp && tp == o.tp && extra == o.extra && tps == o.tps && fps == o.fps && tds == o.tds;
    }
  };
  Look look() const {
    return {anim->layerWeight(1), anim->layerWeight(2), anim->layerWeight(3),
            anim->getBool("TPS"),  anim->getBool("FPS"),  anim->getBool("TDS")};
  }
  Controller* c = nullptr;
  engine::AnimController* anim = nullptr;
  CameraController* rig = nullptr;
};

TEST_F(Views, TheViewKeyCyclesThirdFirstTopDownThird) {
  ASSERT_EQ(c->TypeOfCamera, CameraType::ThirdPerson);
  struct Step {
    CameraType view;
    Look look;
  } steps[] = {
      {CameraType::FirstPerson, {1, 0, 0, false, true, false}},
      {CameraType::TopDown, {0, 1, 0, false, false, true}},
      {CameraType::ThirdPerson, {0, 1, 0, true, false, false}},
  };
  for (const Step& s : steps) {
    // Waiting 1.5 seconds before each press clears the one-second guard, which would otherwise
    // refuse it.
    seconds(1.5f);
    tap(Key::V);
    EXPECT_EQ(c->TypeOfCamera, s.view);
    EXPECT_TRUE(look() == s.look) << "view " << static_cast<int>(s.view);
    // Third person and top-down share upper body layer 2, while first person uses layer 1.
    EXPECT_EQ(c->currentAnimatorLayer, s.view == CameraType::FirstPerson ? 1 : 2);
  }
  // The last press went from top-down to third person, so top-down is the view remembered.
  EXPECT_EQ(c->PreviousTypeOfCamera, CameraType::TopDown);
}

TEST_F(Views, TwoPressesWithinASecondSwitchOnce) {
  seconds(1.5f);
  tap(Key::V);
  ASSERT_EQ(c->TypeOfCamera, CameraType::FirstPerson);
  seconds(0.5f);
  tap(Key::V);
  EXPECT_EQ(c->TypeOfCamera, CameraType::FirstPerson);
  // A refused press does not start the second over.
  seconds(0.6f);
  // About 1.1 seconds have passed since the accepted press but only about 0.6 since the refused
  // one. The switch works only if the guard counts from the accepted press.
  tap(Key::V);
  EXPECT_EQ(c->TypeOfCamera, CameraType::TopDown);
}

TEST_F(Views, APausedOrJumpingCharacterKeepsItsView) {
  seconds(1.5f);
  c->isPause = true;
  tap(Key::V);
  EXPECT_EQ(c->TypeOfCamera, CameraType::ThirdPerson);
  c->isPause = false;
  c->isJump = true;
  // The guard's counter is put past one second by hand, so the jump alone can be the reason for
  // refusing.
  c->changeCameraTypeTimeout = 2;
  c->ChangeCameraType();
  EXPECT_EQ(c->TypeOfCamera, CameraType::ThirdPerson);
}

TEST_F(Views, ATopDownViewThatNeitherAimsNorLocksRunsAsThirdPerson) {
  // With first person switched off, one press goes from third person straight to top-down. With
  // neither aim nor lock set, that view is then run as third person.
  c->CameraParameters.activeFP = false;
  c->CameraParameters.alwaysTDAim = false;
  c->CameraParameters.lockCamera = false;
  seconds(1.5f);
  tap(Key::V);
  EXPECT_EQ(c->TypeOfCamera, CameraType::ThirdPerson);
  // TypeOfCamera reads ThirdPerson both before and after the press, so this flag is what tells the
  // emulated view from the real one.
  EXPECT_TRUE(c->emulateTDModeLikeTP);
  EXPECT_FALSE(anim->getBool("Movement in All Directions"));
  // The next press goes back to third person proper.
  seconds(1.5f);
  tap(Key::V);
  EXPECT_EQ(c->TypeOfCamera, CameraType::ThirdPerson);
  EXPECT_FALSE(c->emulateTDModeLikeTP);
}

TEST_F(Views, AViewByNumber) {
  c->ChangeCameraType(2);
  EXPECT_EQ(c->TypeOfCamera, CameraType::TopDown);
  // Choosing by number sets the guard's counter back to zero, yet the next call by number goes
  // through at once: the guard holds back the key, not this call.
  EXPECT_FLOAT_EQ(c->changeCameraTypeTimeout, 0.0f);
  c->ChangeCameraType(1);
  EXPECT_EQ(c->TypeOfCamera, CameraType::FirstPerson);
  log.clear();
  // Views run from 0 to 2. A number on either side of that range leaves the view alone and logs
  // one line, hence the count of two.
  c->ChangeCameraType(3);
  c->ChangeCameraType(-1);
  EXPECT_EQ(c->TypeOfCamera, CameraType::FirstPerson);
  EXPECT_EQ(log.count("is not a view"), 2);
  // Pausing blocks a choice by number as well as the key.
  c->isPause = true;
  c->ChangeCameraType(0);
  EXPECT_EQ(c->TypeOfCamera, CameraType::FirstPerson);
}

TEST_F(Views, TheMovementKeyInTopDownCyclesItsModes) {
  c->ChangeCameraType(2);
  frames(1);
  // Held by reference, so the checks in the loop read the values each tap has just changed.
  auto& p = c->CameraParameters;
  ASSERT_TRUE(p.alwaysTDAim);
  struct Mode {
    bool emulated, alwaysAim, locked, cursor;
    CameraType view;
  } cycle[] = {
      {false, true, true, false, CameraType::TopDown},   // locked
      {false, true, true, true, CameraType::TopDown},    // locked, aiming at the cursor
      {true, false, false, true, CameraType::ThirdPerson},  // free, run by third person
      {false, true, false, true, CameraType::TopDown},   // always aiming
  };
  // The taps follow each other within two frames, so this cycle is not subject to the view key's
  // one-second guard, even where it changes the view.
  for (const Mode& m : cycle) {
    tap(Key::M);
    EXPECT_EQ(c->emulateTDModeLikeTP, m.emulated);
    EXPECT_EQ(p.alwaysTDAim, m.alwaysAim);
    EXPECT_EQ(p.lockCamera, m.locked);
    EXPECT_EQ(p.lookAtCursor, m.cursor);
    EXPECT_EQ(c->TypeOfCamera, m.view);
  }
}

TEST_F(Views, AimingTogglesInThirdAndFirstPersonAndNotInTopDown) {
  rig->Aim();
  EXPECT_TRUE(rig->isCameraAimEnabled);
  EXPECT_TRUE(anim->getBool("Aim"));
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, c->CameraParameters.tpAimXMouseSensitivity);
  rig->Aim();
  EXPECT_FALSE(rig->isCameraAimEnabled);
  EXPECT_FALSE(anim->getBool("Aim"));
  c->ChangeCameraType(1);
  rig->Aim();
  EXPECT_TRUE(rig->isCameraAimEnabled);
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, c->CameraParameters.fpAimXMouseSensitivity);
  c->ChangeCameraType(2);
  // First person left the aim on. It is cleared by hand so that a false after the next call means
  // top-down refused to aim.
  rig->isCameraAimEnabled = false;
  rig->Aim();
  EXPECT_FALSE(rig->isCameraAimEnabled);
}

TEST_F(Views, TheMovementModeReloadPutsTheAimAway) {
  rig->Aim();
  ASSERT_TRUE(rig->isCameraAimEnabled);
  tap(Key::M);
  EXPECT_FALSE(rig->isCameraAimEnabled);
  EXPECT_EQ(c->movementType, CharacterHelper::MovementType::AllDirections);
  // The second press moves on to the next movement mode, which keeps the aim on all the time.
  tap(Key::M);
  EXPECT_TRUE(c->isAlwaysTpAimEnabled);  // always-aim applied by the reload
  EXPECT_TRUE(anim->getBool("Movement in All Directions"));
}

TEST_F(Views, InFirstPersonTheBodyFollowsAViewTurnedPastFiftyDegrees) {
  c->ChangeCameraType(1);
  seconds(1.0f);  // the camera arrives at the head
  ASSERT_TRUE(rig->setCameraType);
  const float yaw = c->transform().eulerAngles().y;
  world.input().feedMouseDelta({400, 0});
  frames(1);
  for (int i = 0; i < 30; ++i) frames(1);
  const float spineYaw = c->BodyObjects.TopBody->transform().eulerAngles().y;
  // Wraps the difference into -180 to 180 so that crossing north does not look like a large turn.
  // With the spine at 10 and the body at 350: -340 + 540 = 200, less 180 is 20.
  float off = std::fmod(spineYaw - c->transform().eulerAngles().y + 540.0f, 360.0f) - 180.0f;
  // Half a degree of slack is allowed over the fifty-degree limit.
  EXPECT_LE(std::fabs(off), 50.5f);
  // A small offset alone would also fit a view that never moved. This shows that the body itself
  // turned.
  EXPECT_GT(std::fabs(std::fmod(c->transform().eulerAngles().y - yaw + 540.0f, 360.0f) - 180.0f), 1.0f);
}

TEST_F(Views, LeavingFirstPersonCrouchedPutsTheCapsuleBackAtOnce) {
  c->ChangeCameraType(1);
  frames(2);
  tap(Key::C);
  ASSERT_TRUE(c->isCrouch);
  // Gives the capsule time to reach its crouched centre, 0.51 plus CrouchHeight, before it is
  // measured.
  frames(60);
  const float crouched = c->characterMover->center.y;
  ASSERT_NEAR(crouched, 0.51f + c->CrouchHeight, 0.01f);
  c->ChangeCameraType(0);
  // No frame runs after the view change, so the centre has to be restored inside the call and not
  // eased back later. The stored default must be back as well.
  EXPECT_NEAR(c->characterMover->center.y, 0.51f, 1e-4f);
  EXPECT_NEAR(c->defaultCharacterCenter, 0.51f, 1e-4f);
}

TEST_F(Views, TheCursorIsLockedInPlayAndFreeWhenTheGameStopsOrTheCharacterDies) {
  auto& display = world.service<engine::DisplaySettings>();
  frames(1);
  EXPECT_EQ(display.cursorLockMode(), engine::CursorLockMode::Locked);
  EXPECT_FALSE(display.cursorVisible());
  // A time scale of zero stands for the stopped game. Frames still run, and the cursor must be
  // released within one.
  world.time().timeScale = 0;
  frames(1);
  EXPECT_EQ(display.cursorLockMode(), engine::CursorLockMode::None);
  EXPECT_TRUE(display.cursorVisible());
  world.time().timeScale = 1;
  frames(1);
  EXPECT_EQ(display.cursorLockMode(), engine::CursorLockMode::Locked);
  // Enough damage to kill the character. Time keeps running here, so the cursor is freed by the
  // death and not by a stop.
  c->Damage(200);
  frames(2);
  EXPECT_EQ(display.cursorLockMode(), engine::CursorLockMode::None);
  EXPECT_TRUE(display.cursorVisible());
}

TEST_F(Views, WithoutAWeaponNoCrosshairShows) {
  auto* ui = c->UIManager.get();
  ASSERT_NE(ui, nullptr);
  // Goes through the three views by number: 0 is third person, 1 first person, 2 top-down.
  for (int view = 0; view < 3; ++view) {
    c->ChangeCameraType(view);
    frames(2);
    EXPECT_FALSE(ui->CharacterUI.crosshairMainObject->node().activeSelf()) << view;
  }
}

}  // namespace
