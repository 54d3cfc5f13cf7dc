// SDL events, pushed onto SDL's queue as the devices would, reach the input model. None of this
// needs a display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/input/Input.h"
#include "engine/platform/SdlInput.h"
#include "support/TestWorld.h"

namespace {

constexpr int kWidth = 640, kHeight = 360;

// Each test pushes raw SDL events, calls step() to hand them to the backend and run a frame, then
// asks the input model what it saw. The SDL queue is shared by the whole process, so setup and
// teardown both drain it.
class SdlInputTest : public testing_support::WorldTest {
 protected:
  // Window and pixel sizes are equal here, so mouse coordinates scale by 1 unless a test sets
  // another size. The pump discards start-up events, such as controllers already plugged in,
  // before the test begins.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(backend.start(error)) << error;
    backend.setWindowSize(kWidth, kHeight, kWidth, kHeight);
    pump();
  }
  // Handles are closed before their devices go. Detaching runs from the highest index down,
  // because removing a device shifts the indices above it. The last pump uses up the removal
  // events so that the next test doesn't receive them.
  void TearDown() override {
    for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
      if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    pump();
  }
  // Moves everything queued into the model and publishes it.
  void pump() {
    // Virtual buttons and axes turn into events only when SDL updates its joysticks, so this comes
    // before the polling.
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) backend.handle(e);
  }
  // The order matters: events are fed first, so a press pushed before step() is a new press in the
  // frame that has just run. One more step() makes it merely held.
  void step() {
    pump();
    frames(1);
  }
  // SDL copies the event, so callers may pass a local or push the same one twice. The result is 1
  // when queued, 0 when a filter dropped it and negative on error. A failed assertion leaves only
  // this helper, not the calling test.
  void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // Only the scancode is filled in and the layout-dependent key code stays 0, so a mapping that
  // relied on the layout would fail.
  void key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    push(e);
  }
  // Positions are fractions of the window from 0 to 1, with y growing downwards as SDL reports
  // them.
  void finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    push(e);
  }
  // A virtual controller with the standard layout; -1 when SDL cannot make one.
  int attachPad() {
    // No hats are asked for, so the d-pad arrives as ordinary buttons. The returned device index
    // is what detaching needs; setting buttons and axes needs the opened handle instead.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) return -1;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (j) joysticks.push_back(j);
    return index;
  }

  engine::Input& in() { return world.input(); }
  // The world belongs to the base fixture, so it is built before this member and destroyed after
  // it.
  engine::SdlInput backend{world.input()};
  std::vector<SDL_Joystick*> joysticks;
};

TEST_F(SdlInputTest, KeysArriveByPhysicalPosition) {
  struct Case {
    SDL_Scancode code;
    engine::Key key;
  } cases[] = {
      {SDL_SCANCODE_W, engine::Key::W},          {SDL_SCANCODE_1, engine::Key::Alpha1},
      {SDL_SCANCODE_0, engine::Key::Alpha0},     {SDL_SCANCODE_F5, engine::Key::F5},
      {SDL_SCANCODE_LSHIFT, engine::Key::LeftShift}, {SDL_SCANCODE_GRAVE, engine::Key::BackQuote},
      {SDL_SCANCODE_KP_7, engine::Key::Keypad7}, {SDL_SCANCODE_SPACE, engine::Key::Space},
      {SDL_SCANCODE_RETURN, engine::Key::Return}, {SDL_SCANCODE_LEFT, engine::Key::LeftArrow},
  };
  for (const Case& c : cases) {
    // Press and release get a frame each, since both edges are checked. The key is up again before
    // the next case starts.
    key(c.code, true);
    step();
    EXPECT_TRUE(in().keyDown(c.key)) << engine::keyName(c.key);
    EXPECT_TRUE(in().key(c.key)) << engine::keyName(c.key);
    key(c.code, false);
    step();
    EXPECT_TRUE(in().keyUp(c.key)) << engine::keyName(c.key);
    EXPECT_FALSE(in().key(c.key)) << engine::keyName(c.key);
  }
  // A key without a counterpart maps to None.
  EXPECT_EQ(engine::SdlInput::keyFromScancode(SDL_SCANCODE_APPLICATION), engine::Key::None);
}

TEST_F(SdlInputTest, KeyRepeatIsNotANewPress) {
  key(SDL_SCANCODE_A, true);
  step();
  // The operating system sends repeats as further key-down events; only the flag tells them apart
  // from a real press.
  key(SDL_SCANCODE_A, true, /*repeat=*/true);
  step();
  EXPECT_TRUE(in().key(engine::Key::A));
  EXPECT_FALSE(in().keyDown(engine::Key::A));
}

TEST_F(SdlInputTest, CapturedKeyboardReleasesHeldKeysAndTakesNoMore) {
  key(SDL_SCANCODE_D, true);
  step();
  ASSERT_TRUE(in().key(engine::Key::D));
  // D is still physically down and SDL sends no key-up for it, so the release has to come from the
  // capture itself. Otherwise the key would stay held for as long as the capture lasts.
  backend.setKeyboardCaptured(true);
  key(SDL_SCANCODE_E, true);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // SDL's text field is a fixed array of 32 bytes; this takes two, counting the terminator.
  std::strcpy(text.text.text, "e");
  push(text);
  step();
  EXPECT_FALSE(in().key(engine::Key::D));
  EXPECT_FALSE(in().key(engine::Key::E));
  EXPECT_EQ(in().text(), "");
  backend.setKeyboardCaptured(false);
  // The same text that was dropped during the capture now gets through, which shows that the flag
  // alone made the difference.
  push(text);
  step();
  EXPECT_EQ(in().text(), "e");
}

TEST_F(SdlInputTest, MouseInPixelsFromTheBottomLeft) {
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 50;
  move.motion.xrel = 4;
  move.motion.yrel = 3;
  push(move);
  push(move);
  step();
  // SDL counts rows from the top and the model from the bottom: 360 - 1 - 50 = 309. The top row 0
  // becomes 359, not 360.
  EXPECT_EQ(in().mousePosition(), engine::Vector2(100, kHeight - 1 - 50));
  // Deltas add up over the frame; moving the mouse up the screen is positive.
  EXPECT_EQ(in().mouseDelta(), engine::Vector2(8, -6));

  struct Case {
    Uint8 sdl;
    // The numbering differs from SDL's, where middle is 2 and right is 3; here right is 1 and
    // middle is 2.
    int button;
  } buttons[] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2}, {SDL_BUTTON_X1, 3}};
  for (const Case& c : buttons) {
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = c.sdl;
    b.button.x = 10;
    b.button.y = 20;
    push(b);
    step();
    EXPECT_TRUE(in().mouseButtonDown(c.button)) << c.button;
    b.type = SDL_MOUSEBUTTONUP;
    push(b);
    step();
    EXPECT_TRUE(in().mouseButtonUp(c.button)) << c.button;
  }

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The whole-number wheel field stays 0, so 1.5 can only come from the precise one.
  wheel.wheel.preciseY = 1.5f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  push(wheel);
  step();
  EXPECT_EQ(in().scrollDelta(), engine::Vector2(0, 1.5f));
}

TEST_F(SdlInputTest, MouseOnAHighDensityScreenCountsPixels) {
  // Two pixels per window unit. The scaling comes before the flip: y 0 becomes 720 - 1 - 0 = 719,
  // and x 100 becomes 200. Deltas are scaled as well, so 1 becomes 2.
  backend.setWindowSize(kWidth, kHeight, kWidth * 2, kHeight * 2);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 0;
  move.motion.xrel = 1;
  push(move);
  step();
  EXPECT_EQ(in().mousePosition(), engine::Vector2(200, kHeight * 2 - 1));
  EXPECT_EQ(in().mouseDelta(), engine::Vector2(2, 0));
}

TEST_F(SdlInputTest, TouchScreenMouseEchoesAreLeftToTheTouches) {
  SDL_Event b{};
  b.type = SDL_MOUSEBUTTONDOWN;
  // SDL marks mouse events it makes up from touches with this id. Taking them would count one tap
  // twice, as a touch and as a click.
  b.button.which = SDL_TOUCH_MOUSEID;
  b.button.button = SDL_BUTTON_LEFT;
  push(b);
  step();
  EXPECT_FALSE(in().mouseButton(0));
}

TEST_F(SdlInputTest, FingersBecomeTouchesWithPhases) {
  finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f);
  step();
  ASSERT_EQ(in().touchCount(), 1);
  EXPECT_EQ(in().touch(0).fingerId, 0);
  EXPECT_EQ(in().touch(0).phase, engine::TouchPhase::Began);
  // 0.25 * 640 = 160 and (1 - 0.5) * 360 = 180. Unlike the mouse, touches don't lose a pixel in
  // the flip, so a finger at y 0 lands on 360.
  EXPECT_EQ(in().touch(0).position, engine::Vector2(160, 180));

  // A new finger and a move of the old one share a frame, and each touch keeps its own phase.
  finger(SDL_FINGERDOWN, 99, 0.75f, 0.0f);
  finger(SDL_FINGERMOTION, 77, 0.5f, 0.5f);
  step();
  ASSERT_EQ(in().touchCount(), 2);
  EXPECT_EQ(in().touch(0).phase, engine::TouchPhase::Moved);
  EXPECT_EQ(in().touch(0).position, engine::Vector2(320, 180));
  EXPECT_EQ(in().touch(1).fingerId, 1);
  EXPECT_EQ(in().touch(1).position, engine::Vector2(480, 360));

  finger(SDL_FINGERUP, 77, 0.5f, 0.5f);
  step();
  // A lifted finger is still listed for one frame so that its end can be seen; the next step drops
  // it.
  EXPECT_EQ(in().touch(0).phase, engine::TouchPhase::Ended);
  step();
  ASSERT_EQ(in().touchCount(), 1);
  // The remaining finger moves down to index 0 but keeps its number 1, so index and fingerId must
  // not be mixed up.
  EXPECT_EQ(in().touch(0).fingerId, 1);

  // A new finger takes the lowest free number, as phones count them.
  finger(SDL_FINGERDOWN, 5, 0.1f, 0.1f);
  step();
  ASSERT_EQ(in().touchCount(), 2);
  // Touches are listed in order of arrival, not by number: the newcomer is second although its
  // number is 0.
  EXPECT_EQ(in().touch(1).fingerId, 0);

  // A finger lifted that never went down (it began before the window had focus) is ignored.
  finger(SDL_FINGERUP, 1234, 0.1f, 0.1f);
  step();
  EXPECT_EQ(in().touchCount(), 2);
}

TEST_F(SdlInputTest, ControllerHotPlugButtonsAndSticks) {
  std::vector<std::string> added;
  // Registered before the pad is attached, because the device is announced during the next step.
  in().addDeviceAddedListener([&](const std::string& name) { added.push_back(name); });
  int index = attachPad();
  if (index < 0) GTEST_SKIP() << "this SDL cannot make virtual controllers: " << SDL_GetError();
  step();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_TRUE(in().padConnected());
  EXPECT_EQ(backend.openControllers(), 1);
  SDL_Joystick* j = joysticks.back();

  struct ButtonCase {
    SDL_GameControllerButton sdl;
    engine::PadButton button;
  } buttons[] = {
      {SDL_CONTROLLER_BUTTON_A, engine::PadButton::SouthButton},
      {SDL_CONTROLLER_BUTTON_Y, engine::PadButton::NorthButton},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, engine::PadButton::LeftShoulder},
      {SDL_CONTROLLER_BUTTON_START, engine::PadButton::StartButton},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, engine::PadButton::DpadLeftButton},
  };
  for (const ButtonCase& c : buttons) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(j, c.sdl, 1), 0) << SDL_GetError();
    step();
    EXPECT_TRUE(in().padButtonDown(c.button)) << engine::padButtonName(c.button);
    SDL_JoystickSetVirtualButton(j, c.sdl, 0);
    step();
    EXPECT_TRUE(in().padButtonUp(c.button)) << engine::padButtonName(c.button);
  }

  // SDL's sticks grow downwards; ours forwards. The full negative range reads exactly -1.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  // SDL's range is lopsided, -32768 to 32767, yet both ends must read as exactly 1 in size.
  // Dividing by 32767 alone would give -1.00003 at the low end, and by 32768 only 0.99997 at the
  // high end.
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  step();
  EXPECT_FLOAT_EQ(in().padAxis(engine::PadAxis::LeftStickX), -1.0f);
  EXPECT_FLOAT_EQ(in().padAxis(engine::PadAxis::LeftStickY), 1.0f);
  // 16384 gives 0.5 or 0.50002 depending on the divisor, so the tolerance accepts either.
  EXPECT_NEAR(in().padAxis(engine::PadAxis::RightStickX), 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(in().padAxis(engine::PadAxis::RightTrigger), 1.0f);
  // The trigger is an analogue axis that also counts as a button once pulled.
  EXPECT_TRUE(in().padButton(engine::PadButton::RightTrigger));

  SDL_JoystickClose(j);
  // Taken off the list so that TearDown doesn't close the same handle again.
  joysticks.pop_back();
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
  step();
  EXPECT_FALSE(in().padConnected());
  EXPECT_EQ(backend.openControllers(), 0);
}

TEST_F(SdlInputTest, ControllerRemovedThatWasNeverOpenedChangesNothing) {
  // This pad goes straight into the model, past the backend, which therefore holds no handle for
  // it. A removal with an unknown id must not disconnect it.
  in().feedPadConnected("Console Gamepad");
  step();
  SDL_Event e{};
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  e.cdevice.which = 4242;
  push(e);
  step();
  EXPECT_TRUE(in().padConnected());
}

}  // namespace
