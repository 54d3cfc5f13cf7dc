// The rig's set-up, the third-person orbit and its input, wall avoidance and the travel
// between views.
#include "camera/CameraRigTest.h"

namespace camera_test {
namespace {

using ThirdPerson = CameraRigTest;

TEST_F(ThirdPerson, WithoutACharacterTheRigSaysSoOnceAndStaysStill) {
  build({.withCharacter = false});
  cameraNode->transform().setPosition({3, 4, 5});
  rig->InitializeParameters();
  frames(30);
  EXPECT_EQ(log.count("Disconnect between camera and controller"), 1);
  EXPECT_TRUE(log.contains("debugger pause requested"));
  EXPECT_EQ(world.findAny("preOclCamera"), nullptr);
  EXPECT_EQ(world.findAny("BodyLookAt"), nullptr);
  EXPECT_EQ(cameraNode->transform().position(), (Vector3{3, 4, 5}));
}

TEST_F(ThirdPerson, InitialisationBuildsTheRigAroundTheCharacter) {
  build({.yaw = 180});
  camera->fieldOfView = 55;
  start();
  ASSERT_NE(pivot(), nullptr);
  EXPECT_EQ(pivot()->name, "Camera <-> Player");
  EXPECT_EQ(cameraNode->parent(), pivot());
  Node* clear = world.findAny("Camera <-> Player/preOclCamera");
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->transform().localPosition(), (Vector3{0.5f, 0, 1.5f}));
  EXPECT_NE(world.findAny("BodyLookAt"), nullptr);
  ASSERT_TRUE(rig->layerCamera);
  EXPECT_EQ(rig->layerCamera->node().parent(), cameraNode);
  EXPECT_FALSE(rig->layerCamera->node().activeSelf());
  EXPECT_EQ(anchor->parent(), head);
  EXPECT_EQ(anchor->transform().localPosition(), (Vector3{0, 0.1f, 0.1f}));
  EXPECT_EQ(rig->body.get(), spine);
  EXPECT_FLOAT_EQ(rig->normDepth, 55);
  EXPECT_FLOAT_EQ(rig->mouseX, 180);
  EXPECT_FLOAT_EQ(rig->CameraOffset.Distance, 1.5f);
  EXPECT_FLOAT_EQ(rig->currentDistance, 1.5f);
  EXPECT_FLOAT_EQ(rig->currentOffsetX, 0.5f);
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, 10);
  EXPECT_TRUE(anim->getBool("TPS"));
  EXPECT_TRUE(rig->setCameraType);
}

TEST_F(ThirdPerson, AMissingFirstPersonAnchorIsReported) {
  build({.withAnchor = false});
  start();
  EXPECT_TRUE(log.contains("<color=red>Missing component</color>: [Camera position]"));
  frames(10);
}

TEST_F(ThirdPerson, TheCameraStartsBehindTheCharacterLookingAtIt) {
  // The character faces -z, the way the boss comes from.
  build({.yaw = 180});
  start();
  frames(60);
  const Vector3 cam = cameraNode->transform().position();
  EXPECT_GT(cam.z, 2.5f) << toString(cam);
  EXPECT_GT(cam.y, 1.5f);
  // Over the shoulder: the head is in view, a little to the left of the middle.
  EXPECT_TRUE(camera->canSee(headAt()));
  const Vector3 toHead = (headAt() - cam).normalized();
  EXPECT_GT(Vector3::dot(cameraNode->transform().forward(), toHead), 0.98f);
  // The pivot orbits at cameraMovementDistance, at floor + 2, and looks at the head.
  const Vector3 p = pivot()->transform().position();
  EXPECT_NEAR(p.z, 5, 0.05f);
  EXPECT_NEAR(p.y, 2, 0.05f);
  EXPECT_EQ(cameraNode->transform().localPosition(), (Vector3{0.5f, 0, 1.5f}));
}

TEST_F(ThirdPerson, TheAimPointLiesAheadMirroredFromTheOrbitThroughTheHead) {
  // The upper body aims at the orbit point at 5 m mirrored through the head: as far below the
  // head as the orbit point is above it, and turned 185 degrees about the head (straight
  // ahead, 5 degrees to the right).
  for (const float yaw : {0.0f, 90.0f, 180.0f, -135.0f}) {
    SCOPED_TRACE(yaw);
    build({.yaw = yaw});
    start();
    frames(3);
    const Vector3 h = headAt(), orbit = rig->desiredBodyLookAtPosition;
    const Vector3 aim = rig->BodyLookAt->transform().position();
    EXPECT_NEAR(aim.y, 2 * h.y - orbit.y, 1e-4f);
    const float a = 185 * 0.017453292f, dx = orbit.x - h.x, dz = orbit.z - h.z;
    EXPECT_NEAR(aim.x, h.x + dx * std::cos(a) + dz * std::sin(a), 1e-4f);
    EXPECT_NEAR(aim.z, h.z - dx * std::sin(a) + dz * std::cos(a), 1e-4f);
    // Ahead of the character, which faces the orbit's yaw.
    const Vector3 ahead = player->transform().forward(), at = player->transform().position();
    EXPECT_GT(Vector3::dot(Vector3{aim.x - at.x, 0, aim.z - at.z}.normalized(), ahead), 0.99f);
    world.destroy(player);
    world.destroy(rig->MainCamera.get());
    world.destroy(rig->BodyLookAt.get());
    frames(1);
  }
}

TEST_F(ThirdPerson, WithGameTimeStoppedAtStartTheCameraIsPlacedOnceAndThenStaysStill) {
  build({.yaw = 180});
  world.time().timeScale = 0;
  start();
  frames(1);
  const Vector3 placed = cameraNode->transform().position();
  EXPECT_NEAR(pivot()->transform().position().z, 5, 1e-3f);
  EXPECT_GT(placed.z, 2.5f);
  EXPECT_TRUE(camera->canSee(headAt()));
  in().feedMouseDelta({200, 0});
  frames(30);
  EXPECT_EQ(cameraNode->transform().position(), placed);
}

TEST_F(ThirdPerson, MouseTurnsTheOrbitAndPitchStaysInItsLimits) {
  build();
  start();
  frames(2);
  const float yaw = rig->mouseX;
  in().feedMouseDelta({20, 0});
  frames(1);
  // 20 units at sensitivity 10 turn the orbit by 10 degrees.
  EXPECT_NEAR(rig->mouseX - yaw, 10, 1e-4f);
  in().feedMouseDelta({0, -1000});
  frames(1);
  EXPECT_FLOAT_EQ(rig->mouseY, 80);
  in().feedMouseDelta({0, 3000});
  frames(1);
  EXPECT_FLOAT_EQ(rig->mouseY, -40);
  // Inverted horizontal look turns the other way.
  settings->invertAxes[2] = true;
  in().feedMouseDelta({20, 0});
  frames(1);
  EXPECT_NEAR(rig->mouseX - yaw, 0, 1e-4f);
}

TEST_F(ThirdPerson, TheRightStickTurnsTheOrbitAndPicksTheGamepad) {
  build();
  start();
  connectPad();
  in().feedPadAxis(engine::PadAxis::RightStickX, 1);
  const float yaw = rig->mouseX;
  frames(1);
  EXPECT_TRUE(rig->useGamepad);
  EXPECT_NEAR(rig->mouseX - yaw, 5, 1e-4f);
  in().feedPadAxis(engine::PadAxis::RightStickX, 0);
  in().feedPadAxis(engine::PadAxis::RightStickY, 1);
  frames(1);
  EXPECT_NEAR(rig->mouseY, -5, 1e-4f);
  // A paused camera takes no input.
  rig->cameraPause = true;
  frames(5);
  EXPECT_NEAR(rig->mouseY, -5, 1e-4f);
}

TEST_F(ThirdPerson, AWallBetweenHeadAndCameraPullsTheCameraIn) {
  build();
  start();
  frames(60);
  const float distance = rig->CameraOffset.Distance;
  // The camera sits about 3.5 m behind; the wall stands 2 m behind the character.
  Node* wall = box("Wall", {0, 2, -2}, {6, 4, 0.2f});
  float last = rig->desiredDistance;
  int pulls = 0;
  for (int i = 0; i < 40; ++i) {
    frames(1);
    const float now = rig->desiredDistance;
    EXPECT_LE(now, 4.5f + 1e-5f);
    if (now > last + 1e-4f) {
      EXPECT_NEAR(now - last, 0.2f, 1e-4f);
      ++pulls;
    }
    last = now;
  }
  EXPECT_GT(pulls, 3);
  // Pulled in in front of the wall, with a clear view of the head.
  const Vector3 cam = cameraNode->transform().position();
  EXPECT_GT(cam.z, -1.9f) << toString(cam);
  std::vector<engine::Ref<Node>> none;
  EXPECT_FLOAT_EQ(CharacterHelper::CheckCameraPoints(headAt(), cam, none, cameraNode->transform(), *camera), -1);

  // Once the wall goes, the target falls back at once and the camera follows by 0.6 a frame.
  world.destroy(wall);
  frames(1);
  const float before = rig->currentDistance;
  frames(1);
  EXPECT_FLOAT_EQ(rig->desiredDistance, distance);
  EXPECT_NEAR(rig->currentDistance, before + (distance - before) * 0.6f, 1e-4f);
  frames(30);
  EXPECT_NEAR(rig->currentDistance, distance, 1e-3f);
}

TEST_F(ThirdPerson, AWallBesideThePulledInCameraBringsItInFromTheSide) {
  build();
  rig->CameraOffset.normCameraOffsetX = 1.0f;
  start();
  frames(60);
  Node* wall = box("Wall", {0, 2, -2}, {6, 4, 0.2f});
  // A wall along the right of the path, beside the camera and the character.
  Node* side = box("Side wall", {2.0f, 2, -2.5f}, {0.2f, 4, 5});
  float last = rig->currentOffsetX;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    // By at most 0.06 a frame (0.1 of target, 0.6 of the way), never below 0.3.
    EXPECT_LE(last - rig->currentOffsetX, 0.06f + 1e-4f);
    EXPECT_GE(rig->currentOffsetX, 0.3f - 1e-4f);
    last = rig->currentOffsetX;
  }
  // In from the side, and kept in while the side wall is there.
  EXPECT_LT(rig->currentOffsetX, 0.8f);

  // With both walls gone the camera goes back out to its distance and its offset.
  world.destroy(wall);
  world.destroy(side);
  frames(60);
  EXPECT_FLOAT_EQ(rig->desiredDistance, rig->CameraOffset.Distance);
  EXPECT_NEAR(rig->currentDistance, rig->CameraOffset.Distance, 1e-3f);
  EXPECT_FLOAT_EQ(rig->desiredOffsetX, rig->CameraOffset.tpCameraOffsetX);
  EXPECT_NEAR(rig->currentOffsetX, rig->CameraOffset.tpCameraOffsetX, 1e-3f);
  EXPECT_FALSE(rig->cameraOcclusion);
}

TEST_F(ThirdPerson, SomethingAtTheUnobstructedPlaceKeepsTheCameraOccluded) {
  build();
  start();
  frames(60);
  const Vector3 clear = world.findAny("Camera <-> Player/preOclCamera")->transform().position();
  Node* crate = box("Crate", clear, {1.2f, 1.2f, 1.2f});
  frames(40);
  EXPECT_TRUE(rig->cameraOcclusion);
  EXPECT_GT(rig->desiredDistance, rig->CameraOffset.Distance + 0.5f);
  world.destroy(crate);
  frames(40);
  EXPECT_FALSE(rig->cameraOcclusion);
  EXPECT_NEAR(rig->currentDistance, rig->CameraOffset.Distance, 1e-3f);
}

TEST_F(ThirdPerson, TriggersAndTheCharacterItselfDoNotPullTheCameraIn) {
  build();
  start();
  frames(60);
  Node* zone = box("Zone", {0, 2, -2}, {6, 4, 0.2f});
  zone->get<engine::BoxCollider>()->isTrigger = true;
  box("Own shield", {0, 2, -2.5f}, {6, 4, 0.2f}, engine::layers::nameToLayer("Character"));
  frames(20);
  EXPECT_FLOAT_EQ(rig->desiredDistance, rig->CameraOffset.Distance);
  EXPECT_FALSE(rig->cameraOcclusion);
}

TEST_F(ThirdPerson, AfterAViewChangeTheCameraTravelsAtItsSpeedAndArrives) {
  build();
  start();
  frames(60);
  rig->setCameraType = false;
  cameraNode->setParent(nullptr);
  cameraNode->transform().setPosition({10, 2, -3.5f});
  float lastGap = 1e9f;
  int steps = 0;
  while (!rig->setCameraType && steps < 200) {
    const Vector3 before = cameraNode->transform().position();
    frames(1);
    ++steps;
    const Vector3 after = cameraNode->transform().position();
    // Standing still: a = 1, so at most switchCameraSpeed * dt a frame.
    if (!rig->setCameraType) {
      EXPECT_LE(Vector3::distance(before, after), 10.0f / 60 + 1e-3f);
    }
    const float gap = Vector3::distance(after, pivot()->transform().transformPoint({0.5f, 0, 1.5f}));
    EXPECT_LE(gap, lastGap + 1e-3f);
    lastGap = gap;
  }
  EXPECT_TRUE(rig->setCameraType);
  EXPECT_GT(steps, 40);
  EXPECT_EQ(cameraNode->parent(), pivot());
  frames(2);
  EXPECT_EQ(cameraNode->transform().localPosition(), (Vector3{0.5f, 0, 1.5f}));
}

TEST_F(ThirdPerson, AimingMovesTheOffsetsAndNarrowsTheView) {
  build();
  start();
  frames(10);
  rig->isCameraAimEnabled = true;
  frames(120);
  EXPECT_NEAR(rig->CameraOffset.tpCameraOffsetX, 0.6f, 0.1f);
  EXPECT_NEAR(rig->CameraOffset.Distance, 2.5f, 0.1f);
  EXPECT_NEAR(camera->fieldOfView, character->CameraParameters.tpAimDepth, 0.1f);
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, character->CameraParameters.tpAimXMouseSensitivity);
  rig->isCameraAimEnabled = false;
  frames(120);
  EXPECT_NEAR(rig->CameraOffset.Distance, 1.5f, 0.1f);
  EXPECT_NEAR(camera->fieldOfView, rig->normDepth, 0.1f);
}

}  // namespace
}  // namespace camera_test

namespace camera_test {
namespace {

// Touch look on a phone (or with the mobile debug option): a finger on the right half drags the
// view; a finger held still turns it no further, in either view.
class TouchLook : public CameraRigTest {
 protected:
  // The finger moves to x and the frame runs.
  void dragTo(float x) {
    in().feedTouch(3, engine::TouchPhase::Moved, {x, 400});
    frames(1);
  }
};

TEST_F(TouchLook, AFingerOnTheRightHalfTurnsTheOrbitAndStopsWhenItStops) {
  build();
  settings->mobileDebug = true;
  world.service<engine::UiSystem>().setScreenSize({1920, 1080});
  start();
  in().feedTouch(3, engine::TouchPhase::Began, {1500, 400});
  frames(1);
  const float yaw = rig->mouseX;
  dragTo(1575);
  // 75 pixels are one unit, doubled, times the sensitivity of 10.
  EXPECT_NEAR(rig->mouseX - yaw, 20, 1e-3f);
  for (int i = 0; i < 10; ++i) {
    in().feedTouch(3, engine::TouchPhase::Stationary, {1575, 400});
    frames(1);
  }
  EXPECT_NEAR(rig->mouseX - yaw, 20, 1e-3f);
  in().feedTouch(3, engine::TouchPhase::Ended, {1575, 400});
  frames(5);
  EXPECT_NEAR(rig->mouseX - yaw, 20, 1e-3f);
  EXPECT_EQ(rig->touchId, -1);
}

TEST_F(TouchLook, FirstPersonTouchLookComesToRestWithTheFinger) {
  build({.view = CameraType::FirstPerson});
  settings->mobileDebug = true;
  world.service<engine::UiSystem>().setScreenSize({1920, 1080});
  start();
  in().feedTouch(3, engine::TouchPhase::Began, {1500, 400});
  frames(1);
  dragTo(1575);
  EXPECT_GT(rig->_mouseAbsolute.x, 1);
  for (int i = 0; i < 120; ++i) {
    in().feedTouch(3, engine::TouchPhase::Stationary, {1575, 400});
    frames(1);
  }
  const float yaw = rig->_mouseAbsolute.x;
  in().feedTouch(3, engine::TouchPhase::Stationary, {1575, 400});
  frames(10);
  EXPECT_NEAR(rig->_mouseAbsolute.x, yaw, 1e-3f);
  EXPECT_LT(yaw, 90);
}

}  // namespace
}  // namespace camera_test
