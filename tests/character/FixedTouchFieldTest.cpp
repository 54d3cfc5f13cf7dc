// The touch-drag look field: drags by its own finger (found by id), by the mouse, and lets go of
// a finger that is cancelled or vanishes.
#include <gtest/gtest.h>

#include "character/FixedTouchField.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"

namespace {

using Brantwell::QFX::Scripts::FixedTouchField;
using engine::TouchPhase;
using engine::Vector2;

// An 800 x 600 screen whose right half is the look field.
class FixedTouchFieldTest : public testing_support::WorldTest {
 protected:
  FixedTouchFieldTest() {
    world.service<engine::UiSystem>().setScreenSize({800, 600});
    engine::Node* canvas = world.createNode("Canvas");
    engine::uiRectOf(*canvas);
    canvas->add<engine::Canvas>();
    engine::Node* n = world.createNode("Look", canvas);
    auto& r = engine::uiRectOf(*n);
    r.anchorMin = r.anchorMax = r.pivot = {0, 0};
    r.anchoredPosition = {400, 0};
    r.sizeDelta = {400, 600};
    n->add<engine::Image>();
    field = n->add<FixedTouchField>();
    frames(1);
  }
  void touch(int id, TouchPhase phase, Vector2 p) {
    world.input().feedTouch(id, phase, p);
    frames(1);
  }
  FixedTouchField* field = nullptr;
};

TEST_F(FixedTouchFieldTest, FollowsItsOwnFingerByIdWhileAnotherFingerIsDown) {
  // Finger 0 holds the movement side; finger 3 lands on the field. Finger 3 is the second touch
  // in the list, so a lookup by index would read finger 0 (or nothing) instead.
  touch(0, TouchPhase::Began, {100, 100});
  touch(3, TouchPhase::Began, {600, 300});
  EXPECT_TRUE(field->Pressed);
  EXPECT_EQ(field->PointerId, 3);
  EXPECT_EQ(field->PointerOld, Vector2(600, 300));

  world.input().feedTouch(0, TouchPhase::Moved, {150, 120});
  touch(3, TouchPhase::Moved, {610, 295});
  EXPECT_EQ(field->TouchDist, Vector2(10, -5));
  frames(1);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0)) << "a still finger drags nothing";

  touch(3, TouchPhase::Ended, {610, 295});
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

TEST_F(FixedTouchFieldTest, ACancelledTouchLetsGoLikeAnEndedOne) {
  touch(2, TouchPhase::Began, {500, 200});
  touch(2, TouchPhase::Moved, {520, 200});
  ASSERT_TRUE(field->Pressed);
  touch(2, TouchPhase::Canceled, {530, 200});
  EXPECT_FALSE(field->Pressed);
  frames(1);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

TEST_F(FixedTouchFieldTest, AFingerThatVanishesFromTheTouchListLetsGo) {
  touch(1, TouchPhase::Began, {500, 200});
  ASSERT_TRUE(field->Pressed);
  // Gone without an end event (the device dropped it).
  world.input().reset();
  frames(1);
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
  // The mouse moving afterwards is not read as a drag.
  world.input().feedMousePosition({700, 500});
  frames(1);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

TEST_F(FixedTouchFieldTest, TheMouseDragsWhenItPressedTheField) {
  world.input().feedMousePosition({450, 100});
  world.input().feedMouseButton(0, true);
  frames(1);
  ASSERT_TRUE(field->Pressed);
  EXPECT_EQ(field->PointerId, engine::kMousePointerId);
  world.input().feedMousePosition({470, 130});
  frames(1);
  EXPECT_EQ(field->TouchDist, Vector2(20, 30));
  world.input().feedMouseButton(0, false);
  frames(1);
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

TEST_F(FixedTouchFieldTest, TouchesOutsideTheFieldDoNotPressIt) {
  touch(0, TouchPhase::Began, {100, 100});
  EXPECT_FALSE(field->Pressed);
  frames(1);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

TEST_F(FixedTouchFieldTest, SwitchedOffMidDragItComesBackUnpressed) {
  world.input().feedMousePosition({450, 100});
  world.input().feedMouseButton(0, true);
  frames(1);
  ASSERT_TRUE(field->Pressed);
  field->setEnabled(false);
  world.input().feedMouseButton(0, false);
  frames(1);
  field->setEnabled(true);
  world.input().feedMousePosition({600, 100});
  frames(1);
  EXPECT_FALSE(field->Pressed);
  EXPECT_EQ(field->TouchDist, Vector2(0, 0));
}

}  // namespace
