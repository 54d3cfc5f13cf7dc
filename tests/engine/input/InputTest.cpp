/*
 * Checks Input's frame model: feeds are queued, beginFrame publishes them, and the queries then
 * answer the same way until the next beginFrame. Keys, taken presses and touches run through
 * tables in which each row is a list of frames, with what is fed before the frame and what must be
 * read after it. Single tests cover mouse sums, pad axes, device listeners, reset and name lookup.
 * The last ones check that steady frames allocate nothing and that World publishes its Input once
 * per frame.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "engine/core/World.h"

using engine::Input;
using engine::Key;
using engine::PadAxis;
using engine::PadButton;
using engine::PadStick;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;

namespace {

// ---- keys: held / went down / went up across frames ----

struct KeyFrame {
  std::vector<bool> feeds;  // fed to W in this order, before the frame begins
  // Held is the state at the end of the frame's feeds. Down and up tell whether at least one press
  // or release happened among them, so all three can be true together.
  bool held, down, up;
};
struct KeyCase {
  const char* name;
  std::vector<KeyFrame> frames;
};

// Each frame reads {feeds, held, down, up}. In PressAndReleaseInOneFrame, {true, false} gives 0,
// 1, 1: the tap is over, yet both of its edges are seen, so a quick tap between two frames is not
// lost. Two taps in one frame give the same result as one, since edges are flags and not counts.
// Feeding true to a key that is already held, as keyboard repeat does, makes no new press.
const KeyCase kKeyCases[] = {
    {"PressHoldRelease", {{{true}, 1, 1, 0}, {{}, 1, 0, 0}, {{false}, 0, 0, 1}, {{}, 0, 0, 0}}},
    {"PressAndReleaseInOneFrame", {{{true, false}, 0, 1, 1}, {{}, 0, 0, 0}}},
    {"ReleaseAndPressAgainInOneFrame", {{{true}, 1, 1, 0}, {{false, true}, 1, 1, 1}, {{}, 1, 0, 0}}},
    {"TwoTapsInOneFrame", {{{true, false, true, false}, 0, 1, 1}, {{}, 0, 0, 0}}},
    {"RepeatWhileHeldIsNoNewPress", {{{true}, 1, 1, 0}, {{true, true}, 1, 0, 0}}},
    {"ReleaseWhileUpIsNothing", {{{false}, 0, 0, 0}}},
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as KeyCase.
// Failures then show the case's name, not its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// One table serves keys, mouse buttons and pad buttons, so all three must treat edges alike.
class KeyFramesTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyFramesTest, KeyboardKey) {
  Input in;
  int n = 0;
  for (const auto& f : GetParam().frames) {
    for (bool d : f.feeds) in.feedKey(Key::W, d);
    in.beginFrame();
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_EQ(in.key(Key::W), f.held);
    EXPECT_EQ(in.keyDown(Key::W), f.down);
    EXPECT_EQ(in.keyUp(Key::W), f.up);
    // W is the only key fed, so anyKey and anyKeyDown must follow it exactly.
    EXPECT_EQ(in.anyKey(), f.held);
    EXPECT_EQ(in.anyKeyDown(), f.down);
    EXPECT_FALSE(in.key(Key::S));
  }
}

// Mouse buttons are keys too: feeding either way shows in both queries.
TEST_P(KeyFramesTest, MouseButton) {
  Input in;
  int n = 0;
  for (const auto& f : GetParam().frames) {
    for (bool d : f.feeds) in.feedMouseButton(1, d);
    in.beginFrame();
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_EQ(in.mouseButton(1), f.held);
    EXPECT_EQ(in.mouseButtonDown(1), f.down);
    EXPECT_EQ(in.mouseButtonUp(1), f.up);
    // Button 1 and Key::Mouse1 are the same control; the key queries must agree with the button
    // queries in each frame.
    EXPECT_EQ(in.key(Key::Mouse1), f.held);
    EXPECT_EQ(in.keyDown(Key::Mouse1), f.down);
    EXPECT_EQ(in.keyUp(Key::Mouse1), f.up);
    EXPECT_FALSE(in.mouseButton(0));
  }
}

TEST_P(KeyFramesTest, PadButton) {
  Input in;
  in.feedPadConnected("Pad");
  int n = 0;
  for (const auto& f : GetParam().frames) {
    for (bool d : f.feeds) in.feedPadButton(PadButton::SouthButton, d);
    in.beginFrame();
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_EQ(in.padButton(PadButton::SouthButton), f.held);
    EXPECT_EQ(in.padButtonDown(PadButton::SouthButton), f.down);
    EXPECT_EQ(in.padButtonUp(PadButton::SouthButton), f.up);
    // A neighbouring button stays up, which catches a press stored under the wrong index.
    EXPECT_FALSE(in.padButton(PadButton::NorthButton));
  }
}

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Cases, KeyFramesTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a press taken by an overlay: hidden from later readers until it is let go ----

struct TakeFrame {
  std::vector<bool> feeds;
  // Taking works on published state, so it has to come after beginFrame and before the reads.
  bool take;              // taken after the frame begins
  bool held, down, up;    // as read after that
};
struct TakeCase {
  const char* name;
  std::vector<TakeFrame> frames;
};

// Each frame reads {feeds, take, held, down, up}. In the first case the press is taken in frame 1,
// still reads as up in frame 2 although the key is held, and its release in frame 3 gives no up
// edge; the new press in frame 4 reads 1, 1, 0 again. A release and a new press within one frame
// end the hiding at once and read 1, 1, 1. Taking a control that is up has no effect on its next
// press.
const TakeCase kTakeCases[] = {
    {"TakenAsItGoesDownHidesTheHoldAndTheRelease",
     {{{true}, true, 0, 0, 0}, {{}, false, 0, 0, 0}, {{false}, false, 0, 0, 0}, {{true}, false, 1, 1, 0}}},
    {"TakenWhileHeldHidesTheRestOfThePress", {{{true}, false, 1, 1, 0}, {{}, true, 0, 0, 0}, {{false}, false, 0, 0, 0}}},
    {"TakenAsItGoesUp", {{{true}, false, 1, 1, 0}, {{false}, true, 0, 0, 0}, {{true}, false, 1, 1, 0}}},
    {"ATapInOneFrame", {{{true, false}, true, 0, 0, 0}, {{true}, false, 1, 1, 0}}},
    {"ReleasedAndPressedAgainInOneFrameIsAFreshPress",
     {{{true}, true, 0, 0, 0}, {{false, true}, false, 1, 1, 1}, {{}, false, 1, 0, 0}}},
    {"AControlThatIsUpIsLeftAlone", {{{}, true, 0, 0, 0}, {{true}, false, 1, 1, 0}}},
};

void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }

class TakeFramesTest : public ::testing::TestWithParam<TakeCase> {};

// A key and a pad button get the same feeds and the same takes, so hiding must work alike for
// both.
TEST_P(TakeFramesTest, KeyAndPadButton) {
  Input in;
  in.feedPadConnected("Pad");
  int n = 0;
  for (const auto& f : GetParam().frames) {
    for (bool d : f.feeds) {
      in.feedKey(Key::Escape, d);
      in.feedPadButton(PadButton::SouthButton, d);
    }
    in.beginFrame();
    if (f.take) {
      in.takeKey(Key::Escape);
      in.takePadButton(PadButton::SouthButton);
    }
    SCOPED_TRACE("frame " + std::to_string(++n));
    EXPECT_EQ(in.key(Key::Escape), f.held);
    EXPECT_EQ(in.keyDown(Key::Escape), f.down);
    EXPECT_EQ(in.keyUp(Key::Escape), f.up);
    EXPECT_EQ(in.padButton(PadButton::SouthButton), f.held);
    EXPECT_EQ(in.padButtonDown(PadButton::SouthButton), f.down);
    EXPECT_EQ(in.padButtonUp(PadButton::SouthButton), f.up);
    // anyKey is worked out as the frame begins, before this frame's take.
    if (!f.take) {
      // On the frames after a take, a press that is still held but hidden must not count for
      // anyKey either.
      EXPECT_EQ(in.anyKey(), f.held);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TakeFramesTest, ::testing::ValuesIn(kTakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both keys go down in the same frame, so a take that cleared the whole frame's presses would show
// up on W.
TEST(Input, TakingOneControlLeavesTheOthers) {
  Input in;
  in.feedKey(Key::Escape, true);
  in.feedKey(Key::W, true);
  in.beginFrame();
  in.takeKey(Key::Escape);
  EXPECT_FALSE(in.keyDown(Key::Escape));
  EXPECT_TRUE(in.keyDown(Key::W));
  EXPECT_TRUE(in.key(Key::W));
}

TEST(Input, AnyKeyHoldsWhileSomeKeyIsHeldOverQuietFrames) {
  Input in;
  in.feedKey(Key::W, true);
  in.beginFrame();
  // Mouse0 is pressed through feedKey here and released through feedMouseButton further down; both
  // must reach the same state.
  in.feedKey(Key::Mouse0, true);
  in.beginFrame();
  // Frames without feeds must keep held keys held while the down edge goes away.
  for (int i = 0; i < 3; ++i) in.beginFrame();
  EXPECT_TRUE(in.anyKey());
  EXPECT_FALSE(in.anyKeyDown());
  EXPECT_TRUE(in.key(Key::W));
  EXPECT_TRUE(in.mouseButton(0));
  in.feedKey(Key::W, false);
  in.beginFrame();
  // W is up, but Mouse0 is still held. anyKey has to look at the keys that remain, not just at the
  // latest change.
  EXPECT_TRUE(in.anyKey());
  EXPECT_TRUE(in.keyUp(Key::W));
  in.beginFrame();
  EXPECT_FALSE(in.keyUp(Key::W));
  in.feedMouseButton(0, false);
  in.beginFrame();
  EXPECT_FALSE(in.anyKey());
  in.beginFrame();
  EXPECT_FALSE(in.mouseButtonUp(0));
  // A pad button is no key.
  in.feedPadConnected("Pad");
  in.feedPadButton(PadButton::SouthButton, true);
  in.beginFrame();
  EXPECT_FALSE(in.anyKey());
  EXPECT_FALSE(in.anyKeyDown());
  EXPECT_TRUE(in.padButton(PadButton::SouthButton));
}

// One feed of several kinds, read before and after beginFrame. Game code sees the same input
// throughout a frame, even if the platform feeds more in the middle of it.
TEST(Input, FedStateWaitsForTheNextFrame) {
  Input in;
  in.feedKey(Key::Space, true);
  in.feedMouseButton(0, true);
  in.feedMouseDelta({3, 4});
  in.feedTouch(0, TouchPhase::Began, {1, 1});
  in.feedText("a");
  EXPECT_FALSE(in.key(Key::Space));
  EXPECT_FALSE(in.anyKey());
  EXPECT_FALSE(in.mouseButton(0));
  EXPECT_EQ(in.mouseDelta(), Vector2(0, 0));
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_EQ(in.text(), "");
  in.beginFrame();
  EXPECT_TRUE(in.keyDown(Key::Space));
  EXPECT_TRUE(in.mouseButtonDown(0));
  EXPECT_EQ(in.mouseDelta(), Vector2(3, 4));
  EXPECT_EQ(in.touchCount(), 1);
  EXPECT_EQ(in.text(), "a");
}

// None, Count, buttons 7 and -1 and a cast 5000 lie outside the valid ranges. Feeding them must
// change nothing, and reading them must give released or zero, not reach past the stored state.
TEST(Input, OutOfRangeControlsReadReleased) {
  Input in;
  in.feedKey(Key::None, true);
  in.feedKey(Key::Count, true);
  in.feedMouseButton(7, true);
  in.feedMouseButton(-1, true);
  in.beginFrame();
  EXPECT_FALSE(in.anyKey());
  EXPECT_FALSE(in.mouseButton(7));
  EXPECT_FALSE(in.key(static_cast<Key>(5000)));
  EXPECT_FALSE(in.padButton(PadButton::None));
  EXPECT_EQ(in.padAxis(PadAxis::None), 0.0f);
}

// ---- mouse ----

TEST(Input, MouseDeltaAndScrollSumOverTheFrameAndResetAfter) {
  Input in;
  in.feedMouseDelta({1, 2});
  in.feedMouseDelta({-4, 0.5f});
  in.feedScroll({0, 1});
  in.feedScroll({0, 2});
  in.feedMousePosition({10, 10});
  in.feedMousePosition({640, 360});
  in.beginFrame();
  EXPECT_EQ(in.mouseDelta(), Vector2(-3, 2.5f));
  EXPECT_EQ(in.scrollDelta(), Vector2(0, 3));
  EXPECT_EQ(in.mousePosition(), Vector2(640, 360));
  in.beginFrame();
  EXPECT_EQ(in.mouseDelta(), Vector2(0, 0));
  EXPECT_EQ(in.scrollDelta(), Vector2(0, 0));
  EXPECT_EQ(in.mousePosition(), Vector2(640, 360));  // the pointer stays where it was
}

// ---- touches ----

struct TouchEventIn {
  TouchPhase phase;
  Vector2 pos;
};
struct TouchFrame {
  std::vector<TouchEventIn> events;  // for finger 3
  std::optional<Touch> expected;     // nullopt: no touch this frame
};
struct TouchCase {
  const char* name;
  std::vector<TouchFrame> frames;
};

// Builds an expected touch for finger 3, the finger the test feeds. The phase comes first here,
// unlike in Touch itself, so that the table rows read like the events.
Touch T(TouchPhase p, Vector2 pos, Vector2 delta) { return Touch{3, pos, delta, p}; }
using P = TouchPhase;

// The delta is measured from the position published in the frame before: in DragAndLift, (15, 12)
// to (20, 20) gives (5, 8), and the stop at (16, 12) is not reported. A touch that begins has no
// delta, wherever it has moved by then. If it begins and ends within one frame, the end is held
// back to the next, so that game code sees both phases; the move from (1, 1) to (3, 1) then shows
// as (2, 0). Events after a lift are dropped until a new Began.
const TouchCase kTouchCases[] = {
    {"DragAndLift",
     {{{{P::Began, {10, 10}}}, T(P::Began, {10, 10}, {0, 0})},
      {{}, T(P::Stationary, {10, 10}, {0, 0})},
      {{{P::Moved, {15, 12}}}, T(P::Moved, {15, 12}, {5, 2})},
      {{{P::Moved, {16, 12}}, {P::Moved, {20, 20}}}, T(P::Moved, {20, 20}, {5, 8})},
      {{{P::Ended, {21, 20}}}, T(P::Ended, {21, 20}, {1, 0})},
      {{}, std::nullopt}}},
    {"BeganAndEndedInOneFrameShowsBoth",
     {{{{P::Began, {1, 1}}, {P::Ended, {3, 1}}}, T(P::Began, {1, 1}, {0, 0})},
      {{}, T(P::Ended, {3, 1}, {2, 0})},
      {{}, std::nullopt}}},
    {"MovedInTheFrameItBeganIsStillBegan",
     {{{{P::Began, {1, 1}}, {P::Moved, {4, 5}}}, T(P::Began, {4, 5}, {0, 0})},
      {{}, T(P::Stationary, {4, 5}, {0, 0})}}},
    {"CanceledReportedOnceThenGone",
     {{{{P::Began, {1, 1}}}, T(P::Began, {1, 1}, {0, 0})},
      {{{P::Canceled, {1, 1}}}, T(P::Canceled, {1, 1}, {0, 0})},
      {{}, std::nullopt}}},
    {"MoveToTheSamePlaceIsStationary",
     {{{{P::Began, {7, 7}}}, T(P::Began, {7, 7}, {0, 0})},
      {{{P::Moved, {7, 7}}}, T(P::Stationary, {7, 7}, {0, 0})}}},
    {"MoveWithoutBeganBegins",
     {{{{P::Moved, {5, 6}}}, T(P::Began, {5, 6}, {0, 0})},
      {{{P::Moved, {6, 6}}}, T(P::Moved, {6, 6}, {1, 0})}}},
    {"MoveAfterLiftIsIgnored",
     {{{{P::Began, {0, 0}}}, T(P::Began, {0, 0}, {0, 0})},
      {{{P::Ended, {2, 0}}, {P::Moved, {9, 9}}}, T(P::Ended, {2, 0}, {2, 0})},
      {{}, std::nullopt}}},
    {"EndOfAnUnknownFingerIsIgnored", {{{{P::Ended, {1, 1}}}, std::nullopt}}},
    {"SecondBeganRestartsTheTouch",
     {{{{P::Began, {0, 0}}}, T(P::Began, {0, 0}, {0, 0})},
      {{{P::Began, {50, 50}}}, T(P::Began, {50, 50}, {0, 0})},
      {{}, T(P::Stationary, {50, 50}, {0, 0})}}},
};

void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.name; }

class TouchPhasesTest : public ::testing::TestWithParam<TouchCase> {};

TEST_P(TouchPhasesTest, PerFrame) {
  Input in;
  int n = 0;
  for (const auto& f : GetParam().frames) {
    for (const auto& e : f.events) in.feedTouch(3, e.phase, e.pos);
    in.beginFrame();
    SCOPED_TRACE("frame " + std::to_string(++n));
    // An empty expectation means no touch at all. The loop has to move on here, because the code
    // below reads the optional.
    if (!f.expected) {
      EXPECT_EQ(in.touchCount(), 0);
      continue;
    }
    // Stops the case if the count is wrong, since touch(0) would then be no real touch.
    ASSERT_EQ(in.touchCount(), 1);
    const Touch t = in.touch(0);
    EXPECT_EQ(t.fingerId, 3);
    // Compares names so that a failure prints the phase as a word and not as a number.
    EXPECT_EQ(engine::touchPhaseName(t.phase), engine::touchPhaseName(f.expected->phase));
    EXPECT_EQ(t.position, f.expected->position) << t.position.x << "," << t.position.y;
    EXPECT_EQ(t.deltaPosition, f.expected->deltaPosition) << t.deltaPosition.x << "," << t.deltaPosition.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchPhasesTest, ::testing::ValuesIn(kTouchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Input, TouchesKeepTheOrderTheyBeganIn) {
  Input in;
  in.feedTouch(5, TouchPhase::Began, {100, 100});
  in.feedTouch(2, TouchPhase::Began, {900, 100});
  in.beginFrame();
  in.feedTouch(7, TouchPhase::Began, {500, 500});
  // Finger 5 ends after finger 7 has begun, yet it keeps slot 0 for this frame. Order goes by the
  // time a touch began, not by finger id or latest event.
  in.feedTouch(5, TouchPhase::Ended, {100, 100});
  in.beginFrame();
  ASSERT_EQ(in.touchCount(), 3);
  EXPECT_EQ(in.touch(0).fingerId, 5);
  EXPECT_EQ(in.touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.touch(1).fingerId, 2);
  EXPECT_EQ(in.touch(1).phase, TouchPhase::Stationary);
  EXPECT_EQ(in.touch(2).fingerId, 7);
  EXPECT_EQ(in.touch(2).phase, TouchPhase::Began);
  in.beginFrame();
  // Once its Ended phase has been shown for a frame, finger 5 is removed and the others move down
  // a slot.
  ASSERT_EQ(in.touches().size(), 2u);
  EXPECT_EQ(in.touches()[0].fingerId, 2);
  EXPECT_EQ(in.touches()[1].fingerId, 7);
  // An index outside the list gives a touch with finger id -1, so a caller that reads too far gets
  // a value it can recognise.
  EXPECT_EQ(in.touch(2).fingerId, -1);
  EXPECT_EQ(in.touch(-1).fingerId, -1);
}

// ---- gamepad ----

TEST(Input, PadAxesAreClampedToTheirRange) {
  struct Case {
    PadAxis axis;
    float fed, read;
  };
  const Case cases[] = {
      {PadAxis::LeftStickX, 0.25f, 0.25f}, {PadAxis::LeftStickY, -3.0f, -1.0f}, {PadAxis::RightStickX, 2.0f, 1.0f},
      {PadAxis::RightStickY, NAN, 0.0f},   {PadAxis::LeftTrigger, -0.5f, 0.0f}, {PadAxis::RightTrigger, 1.5f, 1.0f},
  };
  Input in;
  for (const auto& c : cases) in.feedPadAxis(c.axis, c.fed);
  in.beginFrame();
  for (const auto& c : cases) EXPECT_EQ(in.padAxis(c.axis), c.read) << engine::padAxisName(c.axis);
  // A stick is its two axes read together, after clamping.
  EXPECT_EQ(in.padStick(PadStick::LeftStick), Vector2(0.25f, -1.0f));
  EXPECT_EQ(in.padStick(PadStick::RightStick), Vector2(1.0f, 0.0f));
  in.beginFrame();
  EXPECT_EQ(in.padAxis(PadAxis::LeftStickX), 0.25f);  // axes hold their value until fed again
}

// Pressing and releasing have different thresholds. A rising 0.3 is not yet a press and 0.5 is; on
// the way back 0.4 still holds and 0.2 releases. With one threshold, a finger resting near it
// would make the button flicker.
TEST(Input, TriggerAxisDrivesTheTriggerButtonWithAGap) {
  struct Step {
    float value;
    bool held, down, up;
  };
  const Step steps[] = {
      {0.3f, 0, 0, 0}, {0.5f, 1, 1, 0}, {0.4f, 1, 0, 0}, {0.9f, 1, 0, 0}, {0.2f, 0, 0, 1}, {0.0f, 0, 0, 0},
  };
  Input in;
  for (const auto& s : steps) {
    in.feedPadAxis(PadAxis::RightTrigger, s.value);
    in.beginFrame();
    SCOPED_TRACE(s.value);
    EXPECT_EQ(in.padButton(PadButton::RightTrigger), s.held);
    EXPECT_EQ(in.padButtonDown(PadButton::RightTrigger), s.down);
    EXPECT_EQ(in.padButtonUp(PadButton::RightTrigger), s.up);
  }
  // A backend that reports the trigger as a button moves the axis along.
  in.feedPadButton(PadButton::LeftTrigger, true);
  in.beginFrame();
  // It works the other way round too: a pressed trigger button reads as a fully pulled axis.
  EXPECT_EQ(in.padAxis(PadAxis::LeftTrigger), 1.0f);
}

TEST(Input, LastPadDisconnectingReleasesEverything) {
  Input in;
  in.feedPadConnected("Pad A");
  in.feedPadConnected("Pad B");
  in.feedPadButton(PadButton::StartButton, true);
  in.feedPadAxis(PadAxis::LeftStickX, 0.8f);
  in.beginFrame();
  EXPECT_TRUE(in.padConnected());
  EXPECT_EQ(in.padNames(), (std::vector<std::string>{"Pad A", "Pad B"}));

  in.feedPadDisconnected();
  in.beginFrame();
  // The disconnect feed names no pad. With two connected, it is the one added last that leaves the
  // list.
  EXPECT_EQ(in.padNames(), std::vector<std::string>{"Pad A"});
  EXPECT_TRUE(in.padButton(PadButton::StartButton));  // one pad is left, its state stays

  in.feedPadDisconnected();
  in.beginFrame();
  EXPECT_FALSE(in.padConnected());
  // A pad that is gone can send no more releases, so Input has to let its buttons go and zero its
  // axes. The release still shows as an up edge, so game code waiting for it is not left hanging.
  EXPECT_FALSE(in.padButton(PadButton::StartButton));
  EXPECT_TRUE(in.padButtonUp(PadButton::StartButton));
  EXPECT_EQ(in.padAxis(PadAxis::LeftStickX), 0.0f);
  in.feedPadDisconnected();  // with none connected: nothing
  in.beginFrame();
  EXPECT_FALSE(in.padConnected());
}

TEST(Input, DeviceAddedListenersHearEachPadAtTheNextFrame) {
  Input in;
  std::vector<std::string> heardA, heardB;
  // The returned id is what removes the listener later on.
  int a = in.addDeviceAddedListener([&](const std::string& n) { heardA.push_back(n); });
  in.addDeviceAddedListener([&](const std::string& n) { heardB.push_back(n); });

  in.feedPadConnected("Pad A");
  in.feedPadConnected("Pad B");
  // Listeners run from beginFrame and not from the feed, so game code is not called in the middle
  // of platform event handling.
  EXPECT_TRUE(heardA.empty());
  in.beginFrame();
  EXPECT_EQ(heardA, (std::vector<std::string>{"Pad A", "Pad B"}));
  EXPECT_EQ(heardB, heardA);
  in.beginFrame();
  // A frame without a new pad announces nothing again.
  EXPECT_EQ(heardA.size(), 2u);

  // The game rebinds from the listener, so the new pad must already be readable there.
  bool connectedInside = false;
  // Counts three names from inside the callback: Pad A, Pad B and the one being announced.
  in.addDeviceAddedListener([&](const std::string&) { connectedInside = in.padNames().size() == 3; });
  in.removeDeviceAddedListener(a);
  in.feedPadConnected("Pad C");
  in.beginFrame();
  EXPECT_EQ(heardA.size(), 2u);
  EXPECT_EQ(heardB.back(), "Pad C");
  EXPECT_TRUE(connectedInside);

  // A pad that came and went within one frame is never announced.
  in.feedPadConnected("Flaky");
  in.feedPadDisconnected();
  in.beginFrame();
  // Pads A, B and C make three; Flaky added none.
  EXPECT_EQ(heardB.size(), 3u);
}

TEST(Input, ListenerMayRemoveItselfWhileCalled) {
  Input in;
  // The id is declared ahead of the listener and captured by reference, because its value is known
  // only after the listener has been added.
  int calls = 0, id = 0;
  id = in.addDeviceAddedListener([&](const std::string&) {
    ++calls;
    in.removeDeviceAddedListener(id);
  });
  in.feedPadConnected("Pad");
  in.beginFrame();
  in.feedPadConnected("Pad 2");
  in.beginFrame();
  // The second pad goes unheard. Removing a listener during its own call must not upset the loop
  // that is calling it.
  EXPECT_EQ(calls, 1);
}

// ---- text and reset ----

TEST(Input, TextIsThisFramesTyping) {
  Input in;
  in.feedText("ab");
  in.feedText("中");
  in.beginFrame();
  EXPECT_EQ(in.text(), "ab中");
  in.beginFrame();
  EXPECT_EQ(in.text(), "");
}

TEST(Input, ResetReleasesEverythingQuietly) {
  Input in;
  in.feedPadConnected("Pad");
  in.feedKey(Key::W, true);
  in.feedPadButton(PadButton::EastButton, true);
  in.feedPadAxis(PadAxis::RightStickY, 1.0f);
  in.feedTouch(0, TouchPhase::Began, {1, 1});
  in.feedMouseDelta({1, 1});
  in.beginFrame();
  in.feedKey(Key::S, true);  // queued, and dropped by the reset
  in.feedTouch(1, TouchPhase::Began, {1, 1});
  // Takes effect at once, with no beginFrame in between. Both the published state and the feeds
  // still queued for the next frame are cleared.
  in.reset();
  EXPECT_FALSE(in.key(Key::W));
  EXPECT_FALSE(in.keyDown(Key::W));
  EXPECT_FALSE(in.anyKey());
  EXPECT_EQ(in.touchCount(), 0);
  EXPECT_FALSE(in.padButton(PadButton::EastButton));
  EXPECT_EQ(in.padAxis(PadAxis::RightStickY), 0.0f);
  EXPECT_EQ(in.mouseDelta(), Vector2(0, 0));
  in.beginFrame();
  EXPECT_FALSE(in.keyUp(Key::W));  // no went-up echo from the reset
  EXPECT_FALSE(in.key(Key::S));
  EXPECT_EQ(in.touchCount(), 0);
  // The pad is still plugged in after a reset, so its connection is kept while its buttons and
  // axes are cleared.
  EXPECT_TRUE(in.padConnected());
}

// ---- names ----

TEST(InputNames, EveryNameRoundTrips) {
  // Starts at 1 because 0 is None, which is also what an unknown name gives. A key without a name
  // of its own would read back as None and fail here.
  for (int i = 1; i < engine::kKeyCount; ++i) {
    auto k = static_cast<Key>(i);
    EXPECT_EQ(engine::keyFromName(engine::keyName(k)), k) << engine::keyName(k);
  }
  for (int i = 1; i < engine::kPadButtonCount; ++i) {
    auto b = static_cast<PadButton>(i);
    EXPECT_EQ(engine::padButtonFromName(engine::padButtonName(b)), b) << engine::padButtonName(b);
  }
  for (int i = 1; i < engine::kPadAxisCount; ++i) {
    auto a = static_cast<PadAxis>(i);
    EXPECT_EQ(engine::padAxisFromName(engine::padAxisName(a)), a) << engine::padAxisName(a);
  }
  for (auto p : {P::Began, P::Moved, P::Stationary, P::Ended, P::Canceled}) {
    TouchPhase back = P::Began;
    // Success is told by the return value, and the phase comes back through the second argument.
    EXPECT_TRUE(engine::touchPhaseFromName(engine::touchPhaseName(p), back));
    EXPECT_EQ(back, p);
  }
}

TEST(InputNames, LookupIgnoresCaseAndUnknownIsNone) {
  struct Case {
    const char* name;
    Key key;
  };
  // Case is ignored, but nothing is trimmed: "W " with its trailing space is unknown. Mouse7 has
  // the right form but no such key exists.
  const Case cases[] = {
      {"w", Key::W},           {"SPACE", Key::Space},   {"leftshift", Key::LeftShift}, {"mouse0", Key::Mouse0},
      {"backquote", Key::BackQuote}, {"f12", Key::F12}, {"keypadenter", Key::KeypadEnter},
      {"", Key::None},         {"Foo", Key::None},      {"W ", Key::None},             {"None", Key::None},
      {"Mouse7", Key::None},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::keyFromName(c.name), c.key) << '"' << c.name << '"';
  EXPECT_EQ(engine::keyName(Key::None), "None");
  // A value outside the enum also reads "None", so a bad number can be printed without reading
  // past the name table.
  EXPECT_EQ(engine::keyName(static_cast<Key>(9999)), "None");
  EXPECT_EQ(engine::keyName(Key::Alpha1), "Alpha1");
  EXPECT_EQ(engine::padButtonFromName("dpadleftbutton"), PadButton::DpadLeftButton);
  // Pad buttons answer to other common names as well: A is SouthButton and Back is SelectButton.
  EXPECT_EQ(engine::padButtonFromName("A"), PadButton::SouthButton);
  EXPECT_EQ(engine::padButtonFromName("Back"), PadButton::SelectButton);
  EXPECT_EQ(engine::padButtonFromName("Turbo"), PadButton::None);
  EXPECT_EQ(engine::padAxisFromName("lefttrigger"), PadAxis::LeftTrigger);
  EXPECT_EQ(engine::padAxisFromName("Throttle"), PadAxis::None);
  TouchPhase p = P::Began;
  EXPECT_FALSE(engine::touchPhaseFromName("Lifted", p));
}

// The settings asset names its keys as KeyboardCodes, in this order.
TEST(InputNames, EveryKeyboardCodeOfTheSettingsAssetNamesAKey) {
  const std::pair<const char*, Key> codes[] = {
      {"LeftMouseButton", Key::Mouse0}, {"RightMouseButton", Key::Mouse1}, {"MiddleMouseButton", Key::Mouse2},
      {"Q", Key::Q}, {"W", Key::W}, {"E", Key::E}, {"R", Key::R}, {"T", Key::T}, {"Y", Key::Y}, {"U", Key::U},
      {"I", Key::I}, {"O", Key::O}, {"P", Key::P}, {"A", Key::A}, {"S", Key::S}, {"D", Key::D}, {"F", Key::F},
      {"G", Key::G}, {"H", Key::H}, {"J", Key::J}, {"K", Key::K}, {"L", Key::L}, {"Z", Key::Z}, {"X", Key::X},
      {"C", Key::C}, {"V", Key::V}, {"B", Key::B}, {"N", Key::N}, {"M", Key::M},
      {"_1", Key::Alpha1}, {"_2", Key::Alpha2}, {"_3", Key::Alpha3}, {"_4", Key::Alpha4}, {"_5", Key::Alpha5},
      {"_6", Key::Alpha6}, {"_7", Key::Alpha7}, {"_8", Key::Alpha8}, {"_9", Key::Alpha9}, {"_0", Key::Alpha0},
      {"Space", Key::Space}, {"Backspace", Key::Backspace}, {"LeftShift", Key::LeftShift},
      {"RightShift", Key::RightShift}, {"LeftCtrl", Key::LeftControl}, {"RightCtrl", Key::RightControl},
      {"LeftAlt", Key::LeftAlt}, {"RightAlt", Key::RightAlt}, {"Tab", Key::Tab}, {"Escape", Key::Escape},
      {"Enter", Key::Return}, {"UpArrow", Key::UpArrow}, {"DownArrow", Key::DownArrow},
      {"LeftArrow", Key::LeftArrow}, {"RightArrow", Key::RightArrow},
  };
  // Fails the build if an entry is dropped or added by accident.
  static_assert(std::size(codes) == 54);
  for (const auto& [name, key] : codes) EXPECT_EQ(engine::keyFromName(name), key) << name;
}

// GamepadButtons are stored as numbers in the asset; PadButton uses the same numbers.
TEST(InputNames, PadButtonsAreNumberedAsTheSettingsAsset) {
  const char* names[] = {"NotUse", "NorthButton", "SouthButton", "WestButton", "EastButton", "LeftShoulder",
                         "RightShoulder", "LeftTrigger", "RightTrigger", "DpadUpButton", "DpadDownButton",
                         "DpadLeftButton", "DpadRightButton", "LeftStickButton", "RightStickButton",
                         "StartButton", "SelectButton"};
  // A button added to the enum needs a name here before the test compiles again.
  static_assert(std::size(names) == engine::kPadButtonCount);
  for (int i = 0; i < engine::kPadButtonCount; ++i)
    EXPECT_EQ(static_cast<int>(engine::padButtonFromName(names[i])), i) << names[i];
}

// ---- steady frames allocate nothing ----

TEST(Input, SteadyFramesDoNotAllocate) {
  Input in;
  in.feedPadConnected("Pad");
  auto frame = [&](int f) {
    in.feedKey(Key::W, f % 2 == 0);
    in.feedMouseButton(0, f % 3 == 0);
    in.feedMouseDelta({1, 1});
    in.feedScroll({0, 1});
    in.feedMousePosition({float(f), 0});
    in.feedPadButton(PadButton::SouthButton, f % 2 == 1);
    in.feedPadAxis(PadAxis::LeftStickX, 0.5f);
    // Too long to be stored inside a std::string, so a temporary copy or a text buffer that gives
    // up its memory each frame would be counted.
    in.feedText("longer than the small-string buffer");
    // Ten fingers, each begins, moves a few frames and lifts, staggered.
    for (int id = 0; id < 10; ++id) {
      // A cycle of five frames, shifted by finger: age 0 begins, 1 to 3 move, 4 lifts. In frame 20
      // finger 3 has age 3 and moves, in frame 21 it lifts, and in frame 22 it begins again.
      // Touches are thus added and removed in every frame.
      int age = (f + id) % 5;
      TouchPhase phase = age == 0 ? TouchPhase::Began : age == 4 ? TouchPhase::Ended : TouchPhase::Moved;
      in.feedTouch(id, phase, {float(id * 10 + age), float(age)});
    }
    in.beginFrame();
    // Runs the queries as well, so an allocation made while reading would count too.
    bool sink = in.key(Key::W) || in.anyKeyDown() || in.touchCount() > 10 || !in.text().empty();
    (void)sink;
  };
  // Four full touch cycles let the buffers grow to their working size; the counter starts only
  // after that.
  for (int f = 0; f < 20; ++f) frame(f);  // warm-up
  testsupport::AllocationCounter counter;
  for (int f = 20; f < 220; ++f) frame(f);
  // Not one allocation over 200 frames.
  EXPECT_EQ(counter.count(), 0);
}

TEST(WorldInput, TheWorldKeepsOneInputAndPublishesItEachFrame) {
  engine::World world;
  Input& in = world.input();
  EXPECT_EQ(&world.input(), &in);
  in.feedKey(Key::W, true);
  // The frame publishes the feed exactly once. A second beginFrame inside it would already have
  // cleared the down edge checked below.
  world.frame(1.0f / 60.0f);
  EXPECT_TRUE(world.input().keyDown(Key::W));
  world.frame(1.0f / 60.0f);
  EXPECT_TRUE(world.input().key(Key::W));
  EXPECT_FALSE(world.input().keyDown(Key::W));
}

}  // namespace
