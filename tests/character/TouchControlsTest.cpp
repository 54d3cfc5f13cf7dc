// The on-screen sticks and touch look: which finger takes a stick, how far the knob travels,
// sprinting by stick, and letting go on an end, a cancel or a vanished finger.
#include <gtest/gtest.h>

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimGraph.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::InputHelper;
using Brantwell::QFX::Scripts::ProjectSettings;
using engine::TouchPhase;
using engine::Vector2;

// Shared base that drives the touch functions of InputHelper by hand on a 2400 by 1080 screen. The
// constructor builds a canvas with a button, the two on-screen sticks and a player whose
// Controller is disabled. The tests feed touches or mouse input, and moveFrame() then runs one
// world frame and one stick check. The movement stick keeps its state in the Controller, with
// touchId at -1 while no finger holds it, so every check goes on from where the last one stopped.
class TouchControlsTest : public testing_support::WorldTest {
 protected:
  TouchControlsTest() {
    screen(2400, 1080);
    canvas = world.createNode("Canvas");
    engine::uiRectOf(*canvas);
    canvas->add<engine::Canvas>();
    // An on-screen button in the lower left, where the movement stick also lives.
    engine::Node* button = box("Jump", {70, 70}, {100, 100});
    button->add<engine::Image>();
    button->add<engine::Button>();
    move.Stick = image("MoveStick", {300, 300}, {80, 80});
    move.Outline = image("MoveStickOutline", {300, 300}, {300, 300});
    // The movement stick starts hidden, so a test can see the first touch show it. The camera
    // stick stays visible, so the look tests can see it being hidden.
    move.Stick->setActive(false);
    move.Outline->setActive(false);
    look.Stick = image("CameraStick", {2000, 300}, {80, 80});
    look.Outline = image("CameraStickOutline", {2000, 300}, {300, 300});

    engine::Node* player = world.createNode("Player");
    auto graph = std::make_shared<engine::AnimGraph>("player");
    for (const char* p : {"Move", "MoveButtonHasPressed", "Sprint"}) graph->addBool(p);
    graph->addLayer("Base");
    auto* anim = player->add<engine::AnimController>();
    anim->setGraph(graph);
    {
      engine::World::BuildScope scope(world);
      c = player->add<Controller>();
      c->setEnabled(false);
    }
    c->anim = anim;
    settings = std::make_shared<ProjectSettings>();
    c->projectSettings = settings;
    frames(1);
  }
  void screen(float w, float h) { world.service<engine::UiSystem>().setScreenSize({w, h}); }
  engine::Node* box(const char* name, Vector2 pos, Vector2 size) {
    engine::Node* n = world.createNode(name, canvas);
    auto& r = engine::uiRectOf(*n);
    // Anchored to the lower left corner with the pivot in the middle, so pos is the centre in
    // screen pixels: Jump at {70, 70} with size 100 covers 20 to 120 on both axes.
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return n;
  }
  engine::Node* image(const char* name, Vector2 pos, Vector2 size) {
    engine::Node* n = box(name, pos, size);
    // Stick images take no pointer: a finger on them must not count as a touch on the UI.
    n->add<engine::Image>()->raycastTarget = false;
    return n;
  }
  Vector2 knob() { return engine::uiRectOf(*move.Stick).screenPosition(); }
  Vector2 ring() { return engine::uiRectOf(*move.Outline).screenPosition(); }

  // One frame with the touches given, then the movement stick as the character runs it.
  void moveFrame() {
    frames(1);
    c->changeSprintStateTimeout += 1.0f / 60.0f;  // the character's own frame counts it
    c->hasMoveButtonPressed = false;
    InputHelper::CheckMobileJoystick(move, c->touchId, c->MobileTouchjPointA, c->MobileTouchjPointB,
                                     c->MobileMoveStickDirection, *c);
  }
  void touch(int id, TouchPhase phase, Vector2 p) { world.input().feedTouch(id, phase, p); }

  engine::Node* canvas = nullptr;
  InputHelper::MobileStick move, look;
  Controller* c = nullptr;
  std::shared_ptr<ProjectSettings> settings;
};

TEST_F(TouchControlsTest, AFingerInTheLowerLeftTakesTheStickAndTheKnobTravelsAtMostTheScaledRange) {
  // 2400 pixels wide: a range of 200 reference pixels reaches 250 pixels.
  touch(4, TouchPhase::Began, {400, 200});
  // {400, 200} lies in the lower left quarter, left of 1200 and below 540. The ring and point A
  // jump to the finger, so the first deflection is zero.
  moveFrame();
  EXPECT_EQ(c->touchId, 4);
  EXPECT_TRUE(move.Stick->activeSelf());
  EXPECT_TRUE(move.Outline->activeSelf());
  EXPECT_EQ(c->MobileTouchjPointA, Vector2(400, 200));
  EXPECT_EQ(ring(), Vector2(400, 200));
  EXPECT_EQ(c->MobileMoveStickDirection, Vector2(0, 0));
  EXPECT_FALSE(c->hasMoveButtonPressed) << "a finger that has not moved does not walk";

  touch(4, TouchPhase::Moved, {525, 200});
  moveFrame();
  // The finger is 125 pixels from point A and the range is 250, so the deflection is 125 / 250 =
  // 0.5.
  EXPECT_NEAR(c->MobileMoveStickDirection.x, 0.5f, 1e-5f);
  EXPECT_TRUE(c->hasMoveButtonPressed);
  EXPECT_TRUE(c->anim->getBool("Move"));
  EXPECT_TRUE(c->anim->getBool("MoveButtonHasPressed"));
  EXPECT_NEAR(knob().x, 525.0f, 1e-3f);

  touch(4, TouchPhase::Moved, {1400, 200});
  moveFrame();
  // Now the finger is 1000 pixels away. Deflection and knob stop at the full range, while point B
  // keeps the finger's true position.
  EXPECT_NEAR(c->MobileMoveStickDirection.magnitude(), 1.0f, 1e-5f);
  EXPECT_NEAR(knob().x - ring().x, 250.0f, 1e-3f);
  EXPECT_EQ(c->MobileTouchjPointB, Vector2(1400, 200));

  // 1280 pixels wide: the same range reaches 133.3 pixels.
  screen(1280, 720);
  moveFrame();
  // No new touch is fed; the held finger is measured again with the new width. Both widths fit a
  // reference of 1920: 200 * 2400 / 1920 = 250 and 200 * 1280 / 1920 = 133.3.
  EXPECT_NEAR(knob().x - ring().x, 133.333f, 1e-2f);
  EXPECT_NEAR(c->MobileMoveStickDirection.magnitude(), 1.0f, 1e-5f);
}

TEST_F(TouchControlsTest, FingersElsewhereNeverTakeTheMovementStick) {
  struct Case {
    const char* where;
    Vector2 p;
  } cases[] = {
      {"upper half", {400, 700}},
      {"right half", {1500, 200}},
      {"over an on-screen button", {70, 70}},
  };
  int id = 0;
  for (const Case& k : cases) {
    touch(id, TouchPhase::Began, k.p);
    moveFrame();
    EXPECT_EQ(c->touchId, -1) << k.where;
    touch(id, TouchPhase::Ended, k.p);
    moveFrame();
    ++id;
  }
  // A finger already down does not take the stick later by moving into the quarter.
  touch(9, TouchPhase::Began, {1500, 200});
  moveFrame();
  touch(9, TouchPhase::Moved, {400, 200});
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
}

TEST_F(TouchControlsTest, TheStickIsLetGoWhenItsFingerEndsIsCancelledOrVanishes) {
  enum class How { Ended, Cancelled, Vanished, VanishedAmongOthers };
  for (How how : {How::Ended, How::Cancelled, How::Vanished, How::VanishedAmongOthers}) {
    SCOPED_TRACE(static_cast<int>(how));
    touch(2, TouchPhase::Began, {400, 200});
    moveFrame();
    touch(2, TouchPhase::Moved, {500, 250});
    moveFrame();
    ASSERT_EQ(c->touchId, 2);
    ASSERT_NE(c->MobileMoveStickDirection, Vector2(0, 0));
    switch (how) {
      case How::Ended: touch(2, TouchPhase::Ended, {500, 250}); break;
      case How::Cancelled: touch(2, TouchPhase::Canceled, {500, 250}); break;
      // reset() drops the touches without an Ended or Canceled phase, so the stick has to notice
      // that its id is gone.
      case How::Vanished: world.input().reset(); break;
      case How::VanishedAmongOthers:
        world.input().reset();
        // Here the touch list is not empty, so the release must depend on finding id 2 and not on
        // whether there are touches.
        touch(7, TouchPhase::Began, {1800, 900});  // another finger, which takes nothing
        break;
    }
    moveFrame();
    EXPECT_EQ(c->touchId, -1);
    EXPECT_EQ(c->MobileMoveStickDirection, Vector2(0, 0));
    EXPECT_FALSE(move.Stick->activeSelf());
    EXPECT_FALSE(move.Outline->activeSelf());
    world.input().reset();
    moveFrame();
    // A new finger can take the freed stick at once.
    touch(3, TouchPhase::Began, {300, 300});
    moveFrame();
    EXPECT_EQ(c->touchId, 3);
    touch(3, TouchPhase::Ended, {300, 300});
    moveFrame();
    ASSERT_EQ(c->touchId, -1);
  }
}

TEST_F(TouchControlsTest, AnAlwaysVisibleStickStaysAndItsKnobReturnsToTheRing) {
  move.moveStickAlwaysVisible = true;
  // No finger is down yet; the check alone shows the stick that the constructor hid.
  moveFrame();
  EXPECT_TRUE(move.Stick->activeSelf());
  touch(1, TouchPhase::Began, {400, 200});
  moveFrame();
  touch(1, TouchPhase::Moved, {450, 200});
  moveFrame();
  touch(1, TouchPhase::Canceled, {450, 200});
  moveFrame();
  EXPECT_TRUE(move.Stick->activeSelf());
  EXPECT_TRUE(move.Outline->activeSelf());
  EXPECT_EQ(knob(), ring());
}

TEST_F(TouchControlsTest, AFixedStickKeepsItsRingWhereItIs) {
  move.fixedPosition = true;
  touch(0, TouchPhase::Began, {350, 250});
  moveFrame();
  // A floating stick would give zero here. With the ring fixed, the first touch is already 50
  // pixels right and 50 down, a deflection of about {0.2, -0.2}; its length of 71 pixels is under
  // the 250 range, so the knob reaches the finger.
  EXPECT_EQ(c->MobileTouchjPointA, Vector2(300, 300)) << "the ring's own place";
  EXPECT_EQ(ring(), Vector2(300, 300));
  EXPECT_EQ(knob(), Vector2(350, 250)) << "the knob under the finger";
  EXPECT_NE(c->MobileMoveStickDirection, Vector2(0, 0)) << "deflected from the ring at once";
}

TEST_F(TouchControlsTest, PushedBeyondTheRunRangeTheStickSprintsAndEasingStopsOnlyAfterHalfASecond) {
  settings->runWithJoystick = true;
  settings->runJoystickRange = 0.7f;
  touch(0, TouchPhase::Began, {400, 200});
  moveFrame();
  touch(0, TouchPhase::Moved, {400 + 0.8f * 250, 200});
  moveFrame();
  EXPECT_TRUE(c->isSprint);
  EXPECT_TRUE(c->anim->getBool("Sprint"));
  touch(0, TouchPhase::Moved, {400 + 0.5f * 250, 200});
  int frames = 0;
  // The cap of 120 frames, two seconds, makes a sprint that never stops fail the checks below
  // instead of looping forever.
  do {
    moveFrame();
    ++frames;
  } while (c->isSprint && frames < 120);
  EXPECT_FALSE(c->anim->getBool("Sprint"));
  // 0.5 s after the last change is the 31st frame of 1/60 s.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);

  // A crouching character does not sprint by stick.
  c->isCrouch = true;
  touch(0, TouchPhase::Moved, {400 + 0.9f * 250, 200});
  moveFrame();
  EXPECT_FALSE(c->isSprint);
}

TEST_F(TouchControlsTest, AStickWithoutRangeOrScreenWidthIsSkipped) {
  // The deflection is the finger's offset divided by the scaled range, so a range of zero has to
  // be caught before the division.
  move.moveStickRange = 0;
  touch(0, TouchPhase::Began, {400, 200});
  moveFrame();
  touch(0, TouchPhase::Moved, {500, 200});
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
  EXPECT_EQ(c->MobileMoveStickDirection, Vector2(0, 0));
  move.moveStickRange = 200;
  // A width of zero scales any range to zero as well, and the division would give a value that is
  // not finite.
  screen(0, 720);
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
  EXPECT_TRUE(std::isfinite(c->MobileMoveStickDirection.x));
  // Without its knob or ring a stick does nothing either.
  screen(2400, 1080);
  move.Stick = nullptr;
  // Width and range are good again, so only the missing knob stops the stick. A new finger is
  // needed because a stick is taken only by a touch that begins.
  touch(5, TouchPhase::Began, {400, 200});
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
}

TEST_F(TouchControlsTest, TheMouseDrivesTheMovementStickFromTheLowerLeftQuarter) {
  auto& in = world.input();
  in.feedMousePosition({400, 200});
  in.feedMouseButton(0, true);
  moveFrame();
  // The mouse stands in for a finger under the id 1, and the look tests use that id to mean the
  // mouse.
  EXPECT_EQ(c->touchId, 1);
  in.feedMousePosition({500, 200});
  moveFrame();
  EXPECT_NEAR(c->MobileMoveStickDirection.x, 0.4f, 1e-5f);
  moveFrame();  // held still: no touches, but the mouse keeps the stick
  EXPECT_EQ(c->touchId, 1);
  in.feedMouseButton(0, false);
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
  EXPECT_EQ(c->MobileMoveStickDirection, Vector2(0, 0));
  // A press elsewhere does not take it.
  in.feedMousePosition({1500, 200});
  in.feedMouseButton(0, true);
  moveFrame();
  EXPECT_EQ(c->touchId, -1);
}

TEST_F(TouchControlsTest, TheCameraStickTakesTheLowerRightAndReportsDeflection) {
  int id = -1;
  Vector2 a, b, dir;
  bool useJoystick = false;
  auto cameraFrame = [&] {
    frames(1);
    // This overload keeps the id, points and direction in the caller's variables, apart from the
    // movement stick's state in the Controller.
    InputHelper::CheckMobileJoystick(look, id, a, b, dir, useJoystick, *c);
  };
  touch(6, TouchPhase::Began, {400, 200});
  cameraFrame();
  EXPECT_EQ(id, -1) << "the left half is the movement stick's";
  touch(6, TouchPhase::Ended, {400, 200});
  cameraFrame();
  touch(8, TouchPhase::Began, {1800, 200});
  cameraFrame();
  EXPECT_EQ(id, 8);
  EXPECT_FALSE(useJoystick);
  touch(8, TouchPhase::Moved, {1800, 300});
  cameraFrame();
  EXPECT_TRUE(useJoystick);
  EXPECT_NEAR(dir.y, 0.4f, 1e-5f);
  EXPECT_FALSE(c->hasMoveButtonPressed) << "the camera stick does not walk";
  touch(8, TouchPhase::Canceled, {1800, 300});
  cameraFrame();
  EXPECT_EQ(id, -1);
  EXPECT_FALSE(useJoystick);
  EXPECT_EQ(dir, Vector2(0, 0));
}

// ---- touch look ----

class TouchLookTest : public TouchControlsTest {
 protected:
  void lookFrame() {
    frames(1);
    InputHelper::CheckTouchCamera(lookId, delta, *c, &look);
  }
  // lookId and delta belong to the test and carry over between frames: the check finds its finger
  // again by lookId, where -1 means none.
  int lookId = -1;
  Vector2 delta;
};

TEST_F(TouchLookTest, AFingerThatBeginsOnTheRightTurnsTheCameraUntilItLifts) {
  touch(3, TouchPhase::Began, {1500, 500});
  lookFrame();
  EXPECT_EQ(lookId, 3);
  EXPECT_FALSE(look.Stick->activeSelf()) << "the camera stick is hidden";
  touch(3, TouchPhase::Moved, {1575, 350});
  lookFrame();
  // 75 pixels of finger travel count as 1 here, so the move of 75 right and 150 down gives {1,
  // -2}.
  EXPECT_NEAR(delta.x, 1.0f, 1e-5f);
  EXPECT_NEAR(delta.y, -2.0f, 1e-5f);
  // Slid into the left half: no turning, but still the look finger.
  touch(3, TouchPhase::Moved, {1000, 350});
  lookFrame();
  EXPECT_EQ(delta, Vector2(0, 0));
  EXPECT_EQ(lookId, 3);
  touch(3, TouchPhase::Moved, {1300, 350});
  lookFrame();
  // The step is measured from the last position, the one in the left half: 1300 - 1000 = 300
  // pixels, and 300 / 75 = 4. The position is therefore kept up to date even while nothing turns.
  EXPECT_NEAR(delta.x, 4.0f, 1e-5f);
  touch(3, TouchPhase::Ended, {1300, 350});
  lookFrame();
  EXPECT_EQ(lookId, -1);
  EXPECT_EQ(delta, Vector2(0, 0));
}

TEST_F(TouchLookTest, ACancelledOrVanishedLookFingerIsReleased) {
  for (bool cancel : {true, false}) {
    touch(5, TouchPhase::Began, {1500, 500});
    lookFrame();
    touch(5, TouchPhase::Moved, {1600, 500});
    lookFrame();
    ASSERT_EQ(lookId, 5);
    if (cancel) touch(5, TouchPhase::Canceled, {1600, 500});
    else world.input().reset();
    lookFrame();
    EXPECT_EQ(lookId, -1) << (cancel ? "cancelled" : "vanished");
    EXPECT_EQ(delta, Vector2(0, 0));
    world.input().reset();
    lookFrame();
  }
}

TEST_F(TouchLookTest, OnlyTheFirstFingerLooksAndALeftFingerNever) {
  touch(0, TouchPhase::Began, {300, 300});
  lookFrame();
  EXPECT_EQ(lookId, -1);
  touch(1, TouchPhase::Began, {1500, 300});
  touch(2, TouchPhase::Began, {1700, 300});
  lookFrame();
  // Both fingers began in the same frame, and the one fed first wins.
  EXPECT_EQ(lookId, 1);
  touch(2, TouchPhase::Moved, {1800, 300});
  lookFrame();
  EXPECT_EQ(delta, Vector2(0, 0)) << "the second finger turns nothing";
}

TEST_F(TouchLookTest, TheMouseLooksFromTheRightHalfUnlessItHoldsTheMovementStick) {
  auto& in = world.input();
  in.feedMousePosition({1500, 500});
  in.feedMouseButton(0, true);
  lookFrame();
  in.feedMouseDelta({60, -30});
  lookFrame();
  // The mouse has its own scale: 30 units of movement count as 1, so {60, -30} gives {2, -1}.
  EXPECT_NEAR(delta.x, 2.0f, 1e-5f);
  EXPECT_NEAR(delta.y, -1.0f, 1e-5f);
  // Id 1 is the mouse's own, so a press that already moves the character must not turn the camera
  // as well.
  c->touchId = 1;  // the mouse drives the movement stick
  in.feedMouseDelta({60, -30});
  lookFrame();
  EXPECT_EQ(delta, Vector2(0, 0));
  c->touchId = -1;
  in.feedMouseDelta({30, 0});
  lookFrame();
  // The button was never let go, so the look goes on without a new press once the stick is free.
  EXPECT_NEAR(delta.x, 1.0f, 1e-5f);
  in.feedMouseButton(0, false);
  lookFrame();
  EXPECT_EQ(delta, Vector2(0, 0));
}

}  // namespace
