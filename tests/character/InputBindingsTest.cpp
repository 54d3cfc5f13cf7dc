// The character's controls: slot tables built into live controls, the device queries and
// gamepads connected mid-run. The game's own binding is tested with the content.
#include <gtest/gtest.h>

#include <set>

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/input/Input.h"
#include "support/TestWorld.h"

namespace {

using Brantwell::QFX::Scripts::InputHelper;
using Brantwell::QFX::Scripts::ProjectSettings;
using engine::Key;
using engine::PadButton;
using K = InputHelper::KeyboardCodes;
using G = InputHelper::GamepadButtons;

// Shared base for the tests that run device input through a world. The usual path is: InputHelper
// turns the slots chosen in a ProjectSettings into live controls kept in that same object, device
// events are fed to the world's input, frames() makes them current, and the queries are read. The
// order matters, since a fed event shows only after the next frame. The plain TEST cases check the
// enum mappings and the defaults without a world.
class InputBindingsTest : public testing_support::WorldTest {
 protected:
  engine::Input& in() { return world.input(); }
  void key(Key k, bool down) { in().feedKey(k, down); }
  // A settings asset with a few slots chosen, the rest at a new asset's values.
  static std::shared_ptr<ProjectSettings> settings() {
    // Slots not set here stay at LeftMouseButton, NotUse or LeftStick, and the tests below read
    // several of those.
    auto s = std::make_shared<ProjectSettings>();
    s->keyboardButtonsInProjectSettings[ProjectSettings::kKeyJump] = K::Space;
    s->keyboardButtonsInProjectSettings[ProjectSettings::kKeyForward] = K::W;
    s->keyboardButtonsInProjectSettings[ProjectSettings::kKeyCrouch] = K::_1;
    s->gamepadButtonsInProjectSettings[ProjectSettings::kPadJump] = G::SouthButton;
    s->gamepadButtonsInProjectSettings[ProjectSettings::kPadPickUp] = G::SouthButton;
    s->gamepadSticksInProjectSettings[ProjectSettings::kStickCamera] = InputHelper::GamepadSticks::RightStick;
    return s;
  }
};

// The numbers are what a stored asset holds, so they may not shift when a key is added. Letters
// follow the rows of a QWERTY keyboard, not the alphabet: ten from Q at 3 end with P at 12, nine
// from A at 13 end with L at 21, seven from Z at 22 end with M at 28. Digits run from 1 at 29 to 9
// at 37, and 0 follows at 38.
TEST(InputHelperNames, KeyboardCodesKeepTheirStoredNumbersAndMapToDistinctKeys) {
  struct Case {
    int number;
    const char* name;
    Key key;
  } cases[] = {
      {0, "LeftMouseButton", Key::Mouse0}, {1, "RightMouseButton", Key::Mouse1}, {2, "MiddleMouseButton", Key::Mouse2},
      {3, "Q", Key::Q},           {12, "P", Key::P},           {13, "A", Key::A},
      {21, "L", Key::L},          {22, "Z", Key::Z},           {28, "M", Key::M},
      {29, "_1", Key::Alpha1},    {37, "_9", Key::Alpha9},     {38, "_0", Key::Alpha0},
      {39, "Space", Key::Space},  {40, "Backspace", Key::Backspace}, {41, "LeftShift", Key::LeftShift},
      {44, "RightCtrl", Key::RightControl}, {47, "Tab", Key::Tab}, {49, "Enter", Key::Return},
      {50, "UpArrow", Key::UpArrow}, {53, "RightArrow", Key::RightArrow},
  };
  for (const Case& c : cases) {
    auto code = static_cast<K>(c.number);
    EXPECT_EQ(InputHelper::KeyboardCodeName(code), c.name) << c.number;
    EXPECT_EQ(InputHelper::ToKey(code), c.key) << c.name;
  }
  // The table above only samples the codes. This pass covers the whole range: no code may be None,
  // and the set reaches the full count only if no two codes share a key.
  std::set<Key> keys;
  for (int i = 0; i < InputHelper::kKeyboardCodesCount; ++i) {
    Key k = InputHelper::ToKey(static_cast<K>(i));
    EXPECT_NE(k, Key::None) << InputHelper::KeyboardCodeName(static_cast<K>(i));
    keys.insert(k);
  }
  EXPECT_EQ(keys.size(), static_cast<size_t>(InputHelper::kKeyboardCodesCount));
  // 54 is the first number after RightArrow at 53. A number without a code gives None.
  EXPECT_EQ(InputHelper::ToKey(static_cast<K>(54)), Key::None);
}

TEST(InputHelperNames, GamepadButtonsMapToTheControlOfTheirName) {
  EXPECT_EQ(InputHelper::ToPadButton(G::NotUse), PadButton::None);
  // SelectButton is 16, so 17 lies just past the end and -1 just before the start; both give None.
  EXPECT_EQ(InputHelper::ToPadButton(static_cast<G>(17)), PadButton::None);
  EXPECT_EQ(InputHelper::ToPadButton(static_cast<G>(-1)), PadButton::None);
  for (int i = 1; i < InputHelper::kGamepadButtonsCount; ++i) {
    auto b = static_cast<G>(i);
    EXPECT_EQ(engine::padButtonName(InputHelper::ToPadButton(b)), InputHelper::GamepadButtonName(b)) << i;
  }
  EXPECT_EQ(InputHelper::GamepadButtonName(G::SouthButton), "SouthButton");
  EXPECT_EQ(InputHelper::GamepadButtonName(G::SelectButton), "SelectButton");
  EXPECT_EQ(static_cast<int>(G::SelectButton), 16);
}

TEST(ProjectSettingsDefaults, ANewAssetBindsTheLeftMouseButtonEverywhereAndNoGamepadControl) {
  ProjectSettings s;
  for (K k : s.keyboardButtonsInProjectSettings) EXPECT_EQ(k, K::LeftMouseButton);
  for (G g : s.gamepadButtonsInProjectSettings) EXPECT_EQ(g, G::NotUse);
  for (auto st : s.gamepadSticksInProjectSettings) EXPECT_EQ(st, InputHelper::GamepadSticks::LeftStick);
  for (bool on : s.ButtonsActivityStatuses) EXPECT_TRUE(on);
  for (bool inv : s.invertAxes) EXPECT_FALSE(inv);
  EXPECT_EQ(s.keyboardButtonsInProjectSettings.size(), 22u);
  EXPECT_EQ(s.gamepadButtonsInProjectSettings.size(), 20u);
  EXPECT_EQ(s.ButtonsActivityStatuses.size(), 21u);
  EXPECT_FLOAT_EQ(s.runJoystickRange, 0.7f);
  EXPECT_FLOAT_EQ(s.CubesSize, 10.0f);
  EXPECT_EQ(s.aimButtonInteraction, ProjectSettings::AimButtonInteraction::Click);
  EXPECT_FALSE(s.holdSprintButton || s.holdCrouchButton || s.holdInventoryButton || s.runWithJoystick || s.mobileDebug);
  // Nothing built yet: every slot reads as an empty control rather than past a list's end.
  EXPECT_TRUE(s.KeyboardButton(2).IsEmpty());
  EXPECT_TRUE(s.GamepadButton(-1).IsEmpty());
  EXPECT_TRUE(s.GamepadStick(99).IsPlaceholder());
  // The 21 statuses have the indices 0 to 20 and all hold true, so these two false answers come
  // from the range check alone.
  EXPECT_FALSE(s.ActionEnabled(21));
  EXPECT_FALSE(s.ActionEnabled(-1));
}

TEST_F(InputBindingsTest, KeyboardSlotsBecomeTheirKeysWithKeyboardAndMouse) {
  auto s = settings();
  InputHelper::InitializeKeyboardAndMouseButtons(*s);
  ASSERT_EQ(s->keyboardButtonsInVeloraInputSystem.size(), 22u);
  EXPECT_EQ(s->KeyboardButton(ProjectSettings::kKeyJump).Name(), "Space");
  EXPECT_EQ(s->KeyboardButton(ProjectSettings::kKeyCrouch).Name(), "Alpha1");
  EXPECT_EQ(s->KeyboardButton(0).Name(), "Mouse0");

  const auto& jump = s->KeyboardButton(ProjectSettings::kKeyJump);
  key(Key::Space, true);
  frames(1);
  // The three queries differ in time: the first is true only in the frame where the key goes down,
  // the second for as long as it is down, and the Realised one only in the frame where it comes
  // up.
  EXPECT_TRUE(InputHelper::WasKeyboardOrMouseButtonPressed(jump));
  EXPECT_TRUE(InputHelper::IsKeyboardOrMouseButtonPressed(jump));
  EXPECT_FALSE(InputHelper::WasKeyboardOrMouseButtonRealised(jump));
  frames(1);
  EXPECT_FALSE(InputHelper::WasKeyboardOrMouseButtonPressed(jump));
  EXPECT_TRUE(InputHelper::IsKeyboardOrMouseButtonPressed(jump));
  key(Key::Space, false);
  frames(1);
  EXPECT_TRUE(InputHelper::WasKeyboardOrMouseButtonRealised(jump));
  EXPECT_FALSE(InputHelper::IsKeyboardOrMouseButtonPressed(jump));

  // A tap shorter than a frame: down and up both show in the one frame.
  key(Key::Space, true);
  key(Key::Space, false);
  frames(1);
  EXPECT_TRUE(InputHelper::WasKeyboardOrMouseButtonPressed(jump));
  EXPECT_TRUE(InputHelper::WasKeyboardOrMouseButtonRealised(jump));
  // The key ended the frame up, so code that looks only at the held state would miss such a tap.
  EXPECT_FALSE(InputHelper::IsKeyboardOrMouseButtonPressed(jump));

  // Mouse buttons answer through the same slots.
  in().feedMouseButton(0, true);
  frames(1);
  EXPECT_TRUE(InputHelper::WasKeyboardOrMouseButtonPressed(s->KeyboardButton(3)));
}

TEST_F(InputBindingsTest, WithoutKeyboardOrMouseEveryKeyboardSlotIsAPlaceholderAndEveryQueryFalse) {
  // Each round takes away one device and leaves the other, so a single missing device is enough to
  // turn all 22 slots into placeholders, even those bound to the device that is present.
  for (bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard ? "mouse missing" : "keyboard missing");
    auto s = settings();
    in().setKeyboardPresent(keyboard);
    in().setMousePresent(!keyboard);
    InputHelper::InitializeKeyboardAndMouseButtons(*s);
    ASSERT_EQ(s->keyboardButtonsInVeloraInputSystem.size(), 22u);
    for (const auto& c : s->keyboardButtonsInVeloraInputSystem)
      EXPECT_EQ(c.source(), InputHelper::ButtonControl::Source::Placeholder);
    key(Key::Space, true);
    frames(1);
    EXPECT_FALSE(InputHelper::WasKeyboardOrMouseButtonPressed(s->KeyboardButton(ProjectSettings::kKeyJump)));
    EXPECT_FALSE(InputHelper::IsKeyboardOrMouseButtonPressed(s->KeyboardButton(ProjectSettings::kKeyJump)));
    // Lets the key go again so that the next round does not start with it held.
    key(Key::Space, false);
    frames(1);
  }

  // Controls built while both were there go quiet when one goes away.
  in().setKeyboardPresent(true);
  in().setMousePresent(true);
  auto s = settings();
  InputHelper::InitializeKeyboardAndMouseButtons(*s);
  in().setMousePresent(false);
  key(Key::Space, true);
  frames(1);
  // The control itself still reports the press. The helper's query also looks at whether both
  // devices are present at the time of asking, and that turns the answer false.
  EXPECT_TRUE(s->KeyboardButton(ProjectSettings::kKeyJump).WasPressedThisFrame());
  EXPECT_FALSE(InputHelper::WasKeyboardOrMouseButtonPressed(s->KeyboardButton(ProjectSettings::kKeyJump)));
}

TEST_F(InputBindingsTest, WithoutAGamepadEverySlotIsAPlaceholderThatNeverFires) {
  auto s = settings();
  InputHelper::InitializeGamepadButtons(*s);
  ASSERT_EQ(s->gamepadButtonsInVeloraInputSystem.size(), 20u);
  ASSERT_EQ(s->gamepadAxisControlsInVeloraInputSystem.size(), 4u);
  for (const auto& c : s->gamepadButtonsInVeloraInputSystem) EXPECT_EQ(c.source(), InputHelper::ButtonControl::Source::Placeholder);
  for (const auto& c : s->gamepadAxisControlsInVeloraInputSystem) EXPECT_TRUE(c.IsPlaceholder());
  // Building again does not grow the lists.
  InputHelper::InitializeGamepadButtons(*s);
  // Each build replaces the old entries. Appending would give 40 buttons and 8 axis controls, and
  // an index would still reach the stale first set.
  EXPECT_EQ(s->gamepadButtonsInVeloraInputSystem.size(), 20u);
  EXPECT_EQ(s->gamepadAxisControlsInVeloraInputSystem.size(), 4u);
}

TEST_F(InputBindingsTest, AGamepadConnectedMidRunIsBoundInTheSameFrame) {
  auto s = settings();
  InputHelper::InitializeKeyboardAndMouseButtons(*s);
  InputHelper::InitializeGamepadButtons(*s);
  // The returned object is what keeps the listener alive, so it has to be held for as long as new
  // pads should be bound.
  auto sub = InputHelper::SubscribeToDeviceChanges(in(), s);
  ASSERT_TRUE(sub.Active());

  // Plugged in and pressed before the same frame: the frame already sees a bound, pressed button.
  in().feedPadConnected("Test Pad");
  in().feedPadButton(PadButton::SouthButton, true);
  in().feedPadAxis(engine::PadAxis::RightStickX, 0.5f);
  frames(1);
  const auto& jump = s->GamepadButton(ProjectSettings::kPadJump);
  EXPECT_EQ(jump.Name(), "SouthButton");
  EXPECT_TRUE(InputHelper::WasGamepadButtonPressed(jump));
  EXPECT_TRUE(InputHelper::IsGamepadButtonPressed(jump));
  EXPECT_FLOAT_EQ(s->GamepadStick(ProjectSettings::kStickCamera).ReadValue().x, 0.5f);
  EXPECT_FLOAT_EQ(s->GamepadStick(ProjectSettings::kStickMove).ReadValue().x, 0.0f);
  // NotUse slots are empty entries, not placeholders; they never fire either.
  EXPECT_TRUE(s->GamepadButton(ProjectSettings::kPadSprint).IsEmpty());
  EXPECT_FALSE(InputHelper::WasGamepadButtonPressed(s->GamepadButton(ProjectSettings::kPadSprint)));
  // Keyboard slots are not rebuilt by a device change.
  EXPECT_EQ(s->KeyboardButton(ProjectSettings::kKeyJump).Name(), "Space");

  in().feedPadButton(PadButton::SouthButton, false);
  frames(1);
  EXPECT_TRUE(InputHelper::WasGamepadButtonRealised(jump));
  EXPECT_FALSE(InputHelper::IsGamepadButtonPressed(jump));

  // Unplugged: the controls stay bound but every query is false.
  in().feedPadButton(PadButton::SouthButton, true);
  // The press must be current before the pad goes, so that the false answers below come from the
  // disconnect and not from a button that was never down.
  frames(1);
  in().feedPadDisconnected();
  frames(1);
  EXPECT_FALSE(InputHelper::IsGamepadButtonPressed(jump));
  EXPECT_FALSE(InputHelper::WasGamepadButtonPressed(jump));

  // Once the subscription ends, a new pad no longer rebuilds anything.
  sub.Reset();
  // The slot's choice is changed so that a rebuild would be visible: it would turn the control's
  // name into NorthButton.
  s->gamepadButtonsInProjectSettings[ProjectSettings::kPadJump] = G::NorthButton;
  in().feedPadConnected("Second Pad");
  frames(1);
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadJump).Name(), "SouthButton");
}

TEST_F(InputBindingsTest, ACopiedSubscriptionListensToNothingAndAMovedOneKeepsListening) {
  auto s = settings();
  InputHelper::InitializeGamepadButtons(*s);
  auto sub = InputHelper::SubscribeToDeviceChanges(in(), s);
  // A copy does not join the listening, so a listener has one owner at a time.
  InputHelper::DeviceChangeSubscription copy(sub);
  EXPECT_FALSE(copy.Active());
  InputHelper::DeviceChangeSubscription moved(std::move(sub));
  EXPECT_TRUE(moved.Active());
  EXPECT_FALSE(sub.Active());  // NOLINT(bugprone-use-after-move): moved-from is empty by contract
  in().feedPadConnected("Pad");
  frames(1);
  // No other subscription is active at this point, so the change from placeholder to SouthButton
  // can only come from the moved one.
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadJump).Name(), "SouthButton");
}

// The rule, in order: a stick beyond 0.1 selects the gamepad, otherwise a moved mouse selects the
// mouse, otherwise the flag keeps its value. The stick limit applies to each axis on its own,
// since {0.1, 0.1} has a length of 0.141 and still counts as at rest.
TEST_F(InputBindingsTest, CheckGamepadFollowsTheLastDeviceMoved) {
  auto s = settings();
  struct Step {
    const char* what;
    bool pad;
    engine::Vector2 leftStick, rightStick, mouse;
    bool expected;
  } steps[] = {
      {"mouse moves, no pad", false, {}, {}, {3, 0}, false},
      {"pad connected, sticks at rest: unchanged", true, {}, {}, {}, false},
      {"left stick beyond 0.1", true, {0.2f, 0}, {}, {}, true},
      {"mouse barely moves: unchanged", true, {}, {}, {0.05f, 0.1f}, true},
      {"mouse moves", true, {}, {}, {0, -0.2f}, false},
      {"right stick beyond 0.1 wins over the mouse", true, {}, {0, -0.11f}, {5, 5}, true},
      {"stick exactly 0.1 is not beyond: the mouse", true, {0.1f, 0.1f}, {}, {1, 0}, false},
  };
  // Both live outside the loop: the steps marked unchanged expect the value left by the step
  // before, so their order cannot be changed freely.
  bool useGamepad = false;
  bool connected = false;
  for (const Step& st : steps) {
    if (st.pad && !connected) {
      in().feedPadConnected("Pad");
      connected = true;
    }
    in().feedPadAxis(engine::PadAxis::LeftStickX, st.leftStick.x);
    in().feedPadAxis(engine::PadAxis::LeftStickY, st.leftStick.y);
    in().feedPadAxis(engine::PadAxis::RightStickX, st.rightStick.x);
    in().feedPadAxis(engine::PadAxis::RightStickY, st.rightStick.y);
    in().feedMouseDelta(st.mouse);
    frames(1);
    InputHelper::InitializeGamepadButtons(*s);
    InputHelper::CheckGamepad(useGamepad, *s);
    EXPECT_EQ(useGamepad, st.expected) << st.what;
  }
}

TEST_F(InputBindingsTest, ControlsAreTheSameControlOnlyWhenTheyAreOnePhysicalControl) {
  using C = InputHelper::ButtonControl;
  EXPECT_TRUE(C::OfGamepad(PadButton::SouthButton).SameControl(C::OfGamepad(PadButton::SouthButton)));
  EXPECT_FALSE(C::OfGamepad(PadButton::SouthButton).SameControl(C::OfGamepad(PadButton::NorthButton)));
  EXPECT_TRUE(C::OfKey(Key::W).SameControl(C::OfKey(Key::W)));
  EXPECT_FALSE(C::OfKey(Key::W).SameControl(C::OfGamepad(PadButton::SouthButton)));
  // Placeholders and empty controls stand for no device, so two of them never match. Otherwise two
  // unbound slots would look like one shared button.
  EXPECT_FALSE(C::Placeholder().SameControl(C::Placeholder()));
  EXPECT_FALSE(C().SameControl(C()));
  EXPECT_TRUE(C::OfGamepad(PadButton::None).IsEmpty());
}

}  // namespace
