// First person (look, pitch limits, inverted axes, bobbing), top-down free and locked, Reset,
// and the placement helpers.
#include <algorithm>
#include <vector>

#include "engine/physics/Primitives.h"
#include "camera/CameraRigTest.h"

namespace camera_test {
namespace {

using FirstPerson = CameraRigTest;
using TopDown = CameraRigTest;

// Folds the Euler angle into a signed range, so that an upward view reads as a negative pitch and
// can be compared with values such as -80.
float pitchOf(const Node* n) { return signedAngle(n->transform().eulerAngles().x); }

TEST_F(FirstPerson, TheCameraRidesTheHeadAnchorWithoutSeeingTheHead) {
  build({.view = CameraType::FirstPerson});
  start();
  frames(30);
  // Both positions are compared for exact equality, so any smoothing lag or leftover offset
  // between anchor, pivot and camera fails here.
  EXPECT_EQ(pivot()->transform().position(), anchor->transform().position());
  EXPECT_EQ(cameraNode->transform().position(), anchor->transform().position());
  const int headLayer = engine::layers::nameToLayer("Head");
  // The anchor is a child of the head, so the view sits right by the head mesh. The layer must be
  // off in both cameras, since either one could draw it on its own.
  EXPECT_FALSE(camera->drawsLayer(headLayer));
  EXPECT_FALSE(rig->layerCamera->drawsLayer(headLayer));
  EXPECT_TRUE(anim->getBool("FPS"));
  EXPECT_FLOAT_EQ(anim->layerWeight(1), 1);
  EXPECT_EQ(character->currentAnimatorLayer, 1);
}

TEST_F(FirstPerson, PitchNeverLeavesItsLimitsAroundTheMiddleAngle) {
  // The second pass moves the limits to -90 and 70, which shows that they follow the character's
  // middle angle and are not fixed at 80 either way.
  for (float middle : {0.0f, -10.0f}) {
    SCOPED_TRACE(middle);
    // Each pass builds a complete rig, so the one from the pass before has to go first.
    world.clear();
    build({.view = CameraType::FirstPerson});
    character->middleAngleX = middle;
    start();
    const float lo = middle - 80, hi = middle + 80;
    for (int i = 0; i < 40; ++i) {
      in().feedMouseDelta({0, 400});
      frames(1);
      // Checked after every frame and not just at the end, so a brief overshoot that is clamped a
      // frame later still fails.
      EXPECT_GE(rig->_mouseAbsolute.y, lo - 1e-3f);
      EXPECT_LE(rig->_mouseAbsolute.y, hi + 1e-3f);
    }
    EXPECT_NEAR(rig->_mouseAbsolute.y, hi, 1e-3f);
    // Looking up: the view's pitch is the negated look angle.
    EXPECT_NEAR(pitchOf(pivot()), -hi, 0.05f);
    // Holds for both passes: the upper limits of 80 and 70 degrees give a forward y of about 0.98
    // and 0.94.
    EXPECT_GT(pivot()->transform().forward().y, 0.9f);
    // Twice the frames of the way up, because the view now crosses the full 160 degrees from one
    // limit to the other instead of 80 from the middle.
    for (int i = 0; i < 80; ++i) {
      in().feedMouseDelta({0, -400});
      frames(1);
    }
    EXPECT_NEAR(rig->_mouseAbsolute.y, lo, 1e-3f);
    // The upper body turns with the view.
    EXPECT_EQ(spine->transform().rotation(), pivot()->transform().rotation());
  }
}

TEST_F(FirstPerson, InvertedHorizontalLookTurnsTheOtherWayForMouseAndGamepad) {
  struct Case {
    const char* name;
    bool pad;
    bool invert;
    // The expected direction. Multiplying the measured angle by it lets one greater-than check
    // serve both ways: -15 * -1 passes, while 15 * -1 fails.
    float sign;
  } cases[] = {
      {"mouse", false, false, 1}, {"mouse inverted", false, true, -1},
      {"gamepad", true, false, 1}, {"gamepad inverted", true, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.clear();
    build({.view = CameraType::FirstPerson});
    settings->invertAxes[2] = c.invert;
    start();
    if (c.pad) connectPad();
    for (int i = 0; i < 10; ++i) {
      if (c.pad) in().feedPadAxis(engine::PadAxis::RightStickX, 1);
      else in().feedMouseDelta({30, 0});
      frames(1);
    }
    EXPECT_GT(rig->_mouseAbsolute.x * c.sign, 1.0f);
    // The view turns the same way: yaw to the right is positive.
    EXPECT_GT(signedAngle(pivot()->transform().eulerAngles().y) * c.sign, 1.0f);
  }
}

// The look is smoothed, so part of a single mouse movement is still to be played out when the
// mouse disappears. That remainder must die away and not be applied again each frame.
TEST_F(FirstPerson, WithoutALookDeviceTheViewComesToRest) {
  build({.view = CameraType::FirstPerson});
  start();
  in().feedMouseDelta({60, 0});
  frames(1);
  in().setMousePresent(false);
  // Two seconds for the smoothing to run out. The ten frames after the sample then show that the
  // angle has really stopped.
  frames(120);
  const float yaw = rig->_mouseAbsolute.x;
  frames(10);
  EXPECT_NEAR(rig->_mouseAbsolute.x, yaw, 1e-3f);
  EXPECT_LT(std::fabs(yaw), 90.0f);
}

// Bobbing, sampled after it has settled into the curve for the posture.
struct Bob {
  // Both start outside any real bobbing value, so the first sample replaces them.
  float lo = 1e9f, hi = -1e9f;
  std::vector<double> peaks;
};

class Bobbing : public CameraRigTest {
 protected:
  // Builds and starts its own first-person rig, drives it as a walk through the animator's
  // "Vertical" value and returns the extremes and peak times of the bobbing angle.
  Bob walk(float seconds, bool aim, bool sprint = false) {
    build({.view = CameraType::FirstPerson});
    start();
    rig->isCameraAimEnabled = aim;
    character->isSprint = sprint;
    anim->setFloat("Vertical", 1);
    // Three seconds for the blend from the idle curve to finish. Sampling earlier would mix two
    // amplitudes and shift the peaks.
    frames(180);
    Bob b;
    // Equal starting values keep the first pass from reporting a peak that lies before the
    // sampling.
    float prev2 = rig->bobbingValue, prev = rig->bobbingValue;
    const int n = static_cast<int>(seconds * 60);
    for (int i = 0; i < n; ++i) {
      frames(1);
      const float v = rig->bobbingValue;
      b.lo = std::min(b.lo, v);
      b.hi = std::max(b.hi, v);
      // A peak is known only one frame late, when the value stops rising, hence the frame taken
      // off the time. The strict first comparison counts a flat top once: 0.6, 0.7, 0.7, 0.6 gives
      // one peak.
      if (prev > prev2 && prev >= v) b.peaks.push_back(world.time().time - 1.0 / 60);
      // The camera rolls (the default axis) by the bobbing angle, against the anchor.
      EXPECT_NEAR(signedAngle(cameraNode->transform().eulerAngles().z), -v, 1e-3f);
      // The older sample must be moved first. In the other order both would hold the new value and
      // no peak would ever be found.
      prev2 = prev;
      prev = v;
    }
    return b;
  }
};

TEST_F(Bobbing, WalkingBobsByTheAmplitudeOverTheDuration) {
  const Bob b = walk(4, false);
  EXPECT_NEAR(b.hi, 0.7f, 0.04f);
  EXPECT_NEAR(b.lo, -0.7f, 0.04f);
  // Without two peaks there is no interval to measure, and the loop below would pass without
  // checking anything. Four seconds at 1.3 s a cycle hold about three.
  ASSERT_GE(b.peaks.size(), 2u);
  for (size_t i = 1; i < b.peaks.size(); ++i) EXPECT_NEAR(b.peaks[i] - b.peaks[i - 1], 1.3, 0.04);
}

TEST_F(Bobbing, AimingReducesTheBobbing) {
  const Bob b = walk(4, true);
  // Two thirds of the walking amplitude: 0.7 / 1.5 = 0.467.
  EXPECT_NEAR(b.hi, 0.467f, 0.03f);
  EXPECT_NEAR(b.lo, -0.467f, 0.03f);
}

TEST_F(Bobbing, SprintingBobsHarderAndFaster) {
  const Bob b = walk(3, false, true);
  // One and a half times the walking amplitude, 0.7 * 1.5 = 1.05, in half its duration, 1.3 / 2 =
  // 0.65.
  EXPECT_NEAR(b.hi, 1.05f, 0.08f);
  EXPECT_NEAR(b.lo, -1.05f, 0.08f);
  ASSERT_GE(b.peaks.size(), 2u);
  EXPECT_NEAR(b.peaks[1] - b.peaks[0], 0.65, 0.04);
}

TEST_F(Bobbing, StandingStillBreathesGently) {
  build({.view = CameraType::FirstPerson});
  start();
  frames(300);
  float lo = 1e9f, hi = -1e9f;
  // The idle curve has its high at 1.3 s and its low at 2.6 s, so 200 frames, about 3.3 s, take in
  // both.
  for (int i = 0; i < 200; ++i) {
    frames(1);
    lo = std::min(lo, rig->bobbingValue);
    hi = std::max(hi, rig->bobbingValue);
  }
  EXPECT_NEAR(hi, 0.7f / 3, 0.03f);
  EXPECT_NEAR(lo, -0.7f / 3, 0.03f);
}

TEST_F(Bobbing, AWeaponsOwnValuesReplaceTheCharactersUnlessTheyDefer) {
  build({.view = CameraType::FirstPerson});
  start();
  CharacterHelper::BobbingValues own;
  own.useCommonParameters = false;
  own.bobbingAmplitude = 2;
  own.bobbingDuration = 1;
  rig->InitializeHeadBobbingValues(&own);
  // The walk curve peaks at half its duration, here 1 / 2. Running scales the same values to 2 *
  // 1.5 = 3 and half the duration, so its peak comes at 0.25.
  EXPECT_FLOAT_EQ(rig->fpWalkCurve.evaluate(0.5f), 2);
  EXPECT_FLOAT_EQ(rig->fpRunCurve.evaluate(0.25f), 3);
  // The weapon's 2 and 1 stay set. Only the flag changes, and the character's 0.7 and 1.3 must
  // come back.
  own.useCommonParameters = true;
  rig->InitializeHeadBobbingValues(&own);
  EXPECT_FLOAT_EQ(rig->fpWalkCurve.evaluate(0.65f), 0.7f);
  EXPECT_FLOAT_EQ(rig->fpCrouchCurve.evaluate(0.65f), 0.35f);
  EXPECT_FLOAT_EQ(rig->fpIdleCurve.evaluate(1.3f), 0.7f / 3);
  // Null is allowed and means no weapon, so the character's values apply. The curve in use is then
  // the idle one, read here at its low point.
  rig->InitializeHeadBobbingValues(nullptr);
  EXPECT_FLOAT_EQ(rig->currentCurve.evaluate(2.6f), -0.7f / 3);
}

TEST_F(TopDown, TheFreeCameraLooksDownOnTheCharacterFromItsAngle) {
  build({.view = CameraType::TopDown});
  start();
  frames(120);
  // Pivot 10 m out at TopDownAngle - 10 = 70 degrees, from floor + 2.
  const Vector3 p = pivot()->transform().position();
  // In numbers, y = 2 + 9.40 = 11.40 and z = -3.42.
  EXPECT_NEAR(p.y, 2 + 10 * std::sin(70 * engine::kDeg2Rad), 0.05f);
  EXPECT_NEAR(p.z, -10 * std::cos(70 * engine::kDeg2Rad), 0.05f);
  const Vector3 look = (Vector3{0, 1.7f, 0} - cameraNode->transform().position()).normalized();
  EXPECT_GT(Vector3::dot(cameraNode->transform().forward(), look), 0.999f);
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, character->CameraParameters.tdXMouseSensitivity);
  EXPECT_TRUE(anim->getBool("TDS"));
  // The mouse turns it around the character but never tilts it.
  in().feedMouseDelta({40, 300});
  frames(60);
  // One movement counts once: 60 frames later the orbit is still at 20 degrees.
  EXPECT_NEAR(rig->mouseX, 20, 1e-3f);
  EXPECT_FLOAT_EQ(rig->mouseY, 0);
}

TEST_F(TopDown, LockedWithAGamepadTheStickChoosesTheAimDirectionAndKeepsIt) {
  build({.view = CameraType::TopDown, .lockCamera = true});
  start();
  connectPad();
  auto aimAt = [&] { return rig->BodyLookAt->transform().position(); };
  // A weak push is enough. Only the stick's direction is kept, so 0.3 is stored as 1 and the aim
  // point lies the full 5 m away, at hips height.
  in().feedPadAxis(engine::PadAxis::RightStickX, 0.3f);
  frames(1);
  EXPECT_TRUE(rig->useGamepad);
  EXPECT_NEAR(rig->LastGamepadAxis.x, 1, 1e-4f);
  EXPECT_NEAR(aimAt().x, 5, 1e-3f);
  EXPECT_NEAR(aimAt().y, 1.0f, 1e-3f);
  in().feedPadAxis(engine::PadAxis::RightStickX, 0);
  // A released stick must not pull the aim point back to the character. The last direction stays
  // until a new one is given.
  frames(5);
  EXPECT_NEAR(aimAt().x, 5, 1e-3f);
  in().feedPadAxis(engine::PadAxis::RightStickY, -1);
  frames(1);
  EXPECT_NEAR(aimAt().z, -5, 1e-3f);
  EXPECT_NEAR(aimAt().x, 0, 1e-3f);
  // The camera hangs above the character at its fixed angle.
  frames(60);
  EXPECT_NEAR(pitchOf(cameraNode), 90, 0.05f);
  EXPECT_NEAR(cameraNode->transform().position().y, 12, 0.05f);
}

TEST_F(TopDown, LockedWithTheMouseTheAimPointFollowsTheCursorOnTheGround) {
  build({.view = CameraType::TopDown, .lockCamera = true});
  camera->setAspect(16.0f / 9);
  start();
  frames(60);
  // The cursor over a point in front of the character.
  const Vector3 target{2, 0, 3};
  // Projecting a known ground point gives a cursor position whose ray can be worked out by hand.
  const Vector3 screen = camera->worldToScreenPoint(target);
  in().feedMousePosition({screen.x, screen.y});
  frames(120);
  // The camera hangs 12 m above the origin and the ray meets the plane at height 1 after 11/12 of
  // its way down, so the aim point is near (1.83, 1, 2.75), short of the ground target.
  const Vector3 aim = rig->BodyLookAt->transform().position();
  // On the plane at hips height under the cursor.
  EXPECT_NEAR(aim.x, 2 * (12 - 1.0f) / 12, 0.1f);
  EXPECT_NEAR(aim.z, 3 * (12 - 1.0f) / 12, 0.1f);
  EXPECT_NEAR(aim.y, 1.0f, 0.1f);
}

TEST_F(TopDown, ResetTakesTheViewsSensitivities) {
  build({.view = CameraType::TopDown});
  character->CameraParameters.tdXMouseSensitivity = 7;
  start();
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, 7);
  EXPECT_FLOAT_EQ(rig->currentSensitivityY, 7);
  EXPECT_TRUE(camera->drawsLayer(engine::layers::nameToLayer("Head")));
  character->TypeOfCamera = CameraType::ThirdPerson;
  // No frame runs after this call, so the new view's sensitivity and distance have to be in place
  // at once.
  rig->Reset();
  EXPECT_FLOAT_EQ(rig->currentSensitivityX, 10);
  EXPECT_FLOAT_EQ(rig->currentDistance, rig->CameraOffset.Distance);
}

using CameraPlacement = testing_support::WorldTest;

TEST_F(CameraPlacement, OrbitAndTopDownPointsAroundTheCharacter) {
  Node* n = world.createNode("C");
  // The height of 5 tells the two height rules apart: on foot the orbit starts from floor + 2 and
  // ignores it, while in a jump it starts from the head, 5 + 1.7 = 6.7.
  n->transform().setPosition({1, 5, 2});
  Node* head = world.createNode("Head", n);
  head->transform().setLocalPosition({0, 1.7f, 0});
  auto* c = n->add<Controller>();
  c->BodyObjects.Head = head;
  struct Case {
    const char* name;
    float pitch, yaw, distance, height;
    bool jump;
    Vector3 expected;
  } orbit[] = {
      {"behind", 0, 0, 5, 0, false, {1, 2, -3}},
      {"turned right", 0, 90, 5, 0, false, {-4, 2, 2}},
      {"from above", 90, 0, 5, 1, false, {1, 8, 2}},
      {"jumping rides the head", 0, 0, 5, 0, true, {1, 6.7f, -3}},
  };
  for (const Case& k : orbit) {
    SCOPED_TRACE(k.name);
    const Vector3 p = CharacterHelper::CalculatePosition(k.pitch, k.yaw, k.distance, *c, k.height, k.jump);
    EXPECT_NEAR(p.x, k.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, k.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, k.expected.z, 1e-4f);
  }
  // At 90 degrees the point is straight overhead: y = 2 + 10 = 12, with z still the character's 2.
  const Vector3 camera = CharacterHelper::CalculatePosition(0, 10, *c, 90, 0, "camera");
  EXPECT_NEAR(camera.y, 12, 1e-4f);
  EXPECT_NEAR(camera.z, 2, 1e-4f);
  // The body point keeps its full reach on the ground: z = 2 + 10 = 12. The 70 degrees do not
  // shorten it to 10 * cos 70 = 3.42.
  const Vector3 body = CharacterHelper::CalculatePosition(180, 10, *c, 70, 3, "body");
  EXPECT_NEAR(body.y, 0, 1e-4f);
  EXPECT_NEAR(body.z, 12, 1e-4f);
}

TEST_F(CameraPlacement, NearPlaneTestFindsTheNearestObstacleOnTheMaskAndSkipsTheCharacter) {
  Node* camNode = world.createNode("Cam");
  camNode->transform().setPosition({0, 2, -4});
  auto* cam = camNode->add<engine::Camera>();
  cam->setAspect(16.0f / 9);
  const Vector3 from{0, 2, 0}, to{0, 2, -4};
  std::vector<engine::Ref<Node>> none;
  EXPECT_FLOAT_EQ(CharacterHelper::CheckCameraPoints(from, to, none, camNode->transform(), *cam), -1);
  auto wall = [&](const char* name, float z, int layer) {
    Node* w = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, name);
    w->transform().setPosition({0, 2, z});
    w->transform().setLocalScale({4, 4, 0.2f});
    w->layer = layer;
    return w;
  };
  // Nearer than either wall, at 0.9 m, so it would win if its layer were not left out.
  wall("Own body", -1, engine::layers::nameToLayer("Character"));
  EXPECT_FLOAT_EQ(CharacterHelper::CheckCameraPoints(from, to, none, camNode->transform(), *cam), -1);
  // The far wall is made first, so a result that went by creation order instead of distance would
  // give 2.9.
  wall("Far wall", -3, 0);
  wall("Near wall", -2, 0);
  // The nearest face is 1.9 m out along the straight line; the corner lines are a little longer.
  const float d = CharacterHelper::CheckCameraPoints(from, to, none, camNode->transform(), *cam);
  EXPECT_NEAR(d, 1.9f, 0.01f);
}

}  // namespace
}  // namespace camera_test
