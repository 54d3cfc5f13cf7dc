// Input events as text, as recordings keep them, and the tap that sees every feed.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"

namespace {

using namespace engine;

// Each entry gives kind, code, state, value and text in that order, and leaves the fields its kind
// does not use at zero or empty. The strings hold quotes, a line break and non-ASCII letters,
// which the text form has to escape or carry through.
TEST(InputEventText, EveryKindReadsBackAsTheSameEvent) {
  const InputEvent events[] = {
      {InputEvent::Kind::Key, static_cast<int>(Key::Mouse1), 1, {}, {}},
      {InputEvent::Kind::MousePosition, 0, 0, {0.1f, 719.99f}, {}},
      {InputEvent::Kind::MouseDelta, 0, 0, {-3.3333333f, 1e-7f}, {}},
      {InputEvent::Kind::Scroll, 0, 0, {0, -1}, {}},
      {InputEvent::Kind::Touch, 3, static_cast<int>(TouchPhase::Moved), {100.5f, 200.25f}, {}},
      {InputEvent::Kind::PadConnected, 0, 0, {}, "Xbox \"Elite\" pad"},
      {InputEvent::Kind::PadDisconnected, 0, 0, {}, {}},
      {InputEvent::Kind::PadButton, static_cast<int>(PadButton::RightShoulder), 0, {}, {}},
      {InputEvent::Kind::PadAxis, static_cast<int>(PadAxis::LeftTrigger), 0, {0.37500001f, 0}, {}},
      {InputEvent::Kind::Text, 0, 0, {}, "中文 and\nnew line"},
  };
  for (const InputEvent& e : events) {
    InputEvent back;
    std::string why;
    ASSERT_TRUE(InputEvent::parse(e.toText(), back, why)) << e.toText() << ": " << why;
    EXPECT_EQ(back.kind, e.kind) << e.toText();
    EXPECT_EQ(back.code, e.code) << e.toText();
    EXPECT_EQ(back.state, e.state) << e.toText();
    // Compares the bits, not the values, so a replay gets exactly the recorded floats. Printing
    // -3.3333333f or 1e-7f with too few digits would fail here.
    EXPECT_EQ(std::memcmp(&back.value, &e.value, sizeof e.value), 0) << e.toText();
    EXPECT_EQ(back.text, e.text) << e.toText();
  }
}

TEST(InputEventText, TheTapSeesEveryFeedOnceAndAReplayedEventActsTheSame) {
  Input live, copy;
  std::vector<InputEvent> seen;
  live.setTap([&](const InputEvent& e) { seen.push_back(e); });
  live.feedMouseButton(0, true);
  live.feedPadConnected("Pad");
  live.feedPadAxis(PadAxis::RightTrigger, 0.8f);
  live.feedTouch(0, TouchPhase::Began, {5, 6});
  live.feedText("x");
  // Five feeds give five events. Pulling the trigger axis to 0.8 also presses the trigger button,
  // but that follow-on press is not reported as an event of its own.
  ASSERT_EQ(seen.size(), 5u);
  // The events are applied before beginFrame, just as the live feeds were, and the copy works out
  // the trigger button again from the axis.
  for (const InputEvent& e : seen) e.applyTo(copy);
  live.beginFrame();
  copy.beginFrame();
  EXPECT_TRUE(copy.mouseButtonDown(0));
  EXPECT_TRUE(copy.padButtonDown(PadButton::RightTrigger));
  EXPECT_EQ(copy.touchCount(), 1);
  EXPECT_EQ(copy.text(), "x");
  EXPECT_EQ(copy.padAxis(PadAxis::RightTrigger), live.padAxis(PadAxis::RightTrigger));
}

}  // namespace
