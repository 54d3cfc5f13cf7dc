// The game's own "Input" settings: the playable desktop layout and the gamepad's one shared button.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/input/Input.h"
#include "support/TestWorld.h"

namespace {

using Brantwell::QFX::Scripts::InputHelper;
using Brantwell::QFX::Scripts::ProjectSettings;

// The fixture loads the "Input" asset and initializes its keyboard and gamepad controls, which the
// tests then read back slot by slot.
class DefaultBindingTest : public testing_support::WorldTest {
 protected:
  // This is SetUp and not a constructor because ASSERT_NE returns from the function on failure,
  // which a constructor does not allow. A fatal failure here also keeps the test body from running
  // on a null s.
  void SetUp() override {
    s = world.resources().load<ProjectSettings>("Input");
    ASSERT_NE(s, nullptr) << "the content registers the \"Input\" asset";
    InputHelper::InitializeKeyboardAndMouseButtons(*s);
    // No pad is connected yet, so the gamepad entries come out as placeholders. A test that needs
    // real pad controls connects a pad and calls this again.
    InputHelper::InitializeGamepadButtons(*s);
  }
  engine::Input& in() { return world.input(); }
  std::shared_ptr<ProjectSettings> s;
};

TEST_F(DefaultBindingTest, IsThePlayableDesktopLayout) {
  // Pairs a slot number with the control name expected there. Slots 12 to 15 are the movement keys
  // and are given as plain numbers.
  struct Slot {
    int slot;
    const char* key;
  } slots[] = {
      {ProjectSettings::kKeySprint, "LeftShift"}, {ProjectSettings::kKeyCrouch, "C"},
      {ProjectSettings::kKeyJump, "Space"},       {ProjectSettings::kKeyAttack, "Mouse0"},
      {ProjectSettings::kKeyReload, "R"},         {ProjectSettings::kKeyAim, "Mouse1"},
      {ProjectSettings::kKeyInventory, "Tab"},    {ProjectSettings::kKeyPickUp, "F"},
      {ProjectSettings::kKeyDropWeapon, "G"},     {ProjectSettings::kKeyPause, "Escape"},
      {ProjectSettings::kKeyChangeView, "V"},     {12, "W"}, {13, "S"}, {14, "D"}, {15, "A"},
      {ProjectSettings::kKeyNextWeapon, "E"},     {ProjectSettings::kKeyPreviousWeapon, "Q"},
      {ProjectSettings::kKeyChangeAttackType, "B"}, {ProjectSettings::kKeyChangeMovementType, "M"},
  };
  for (const Slot& sl : slots) EXPECT_EQ(s->KeyboardButton(sl.slot).Name(), sl.key) << "keyboard slot " << sl.slot;
  EXPECT_TRUE(s->holdSprintButton);
  EXPECT_FALSE(s->holdCrouchButton);
  EXPECT_TRUE(s->holdInventoryButton) << "the inventory shows while its key or button holds it open";
  for (int a = 0; a < ProjectSettings::kActions; ++a) EXPECT_TRUE(s->ActionEnabled(a)) << a;

  // No key does two things: every slot the game reads has its own key.
  const int unread[] = {6, 20};
  // insert() returns false in second when the name is already in the set, so a key bound to two
  // slots fails at the later slot.
  std::set<std::string> used;
  for (int slot = 0; slot < ProjectSettings::kKeyboardSlots; ++slot) {
    // Slots 6 and 20 are left out because the game does not read them, so a key repeated there
    // would not clash.
    if (std::find(std::begin(unread), std::end(unread), slot) != std::end(unread)) continue;
    EXPECT_TRUE(used.insert(std::string(s->KeyboardButton(slot).Name())).second) << "keyboard slot " << slot;
  }
}

TEST_F(DefaultBindingTest, GamepadSharesOnlyPickUpWithReload) {
  // The order matters: connect the pad, run a frame, then initialize again. SetUp did its pass
  // without a pad, and its placeholders have no real button names to check.
  in().feedPadConnected("Pad");
  frames(1);
  InputHelper::InitializeGamepadButtons(*s);
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadJump).Name(), "SouthButton");
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadAttack).Name(), "RightTrigger");
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadAim).Name(), "LeftTrigger");
  EXPECT_EQ(s->GamepadButton(ProjectSettings::kPadChangeView).Name(), "RightStickButton");
  EXPECT_EQ(s->GamepadStick(ProjectSettings::kStickMove).Name(), "LeftStick");
  EXPECT_EQ(s->GamepadStick(ProjectSettings::kStickCamera).Name(), "RightStick");
  std::set<std::string> used;
  for (int slot = 0; slot < ProjectSettings::kGamepadSlots; ++slot) {
    const auto& c = s->GamepadButton(slot);
    // Unused slots are empty and would collide with one another by name. Pick-up is skipped
    // because it shares its button on purpose, which is checked after the loop.
    if (c.IsEmpty() || slot == ProjectSettings::kPadPickUp) continue;
    EXPECT_TRUE(used.insert(std::string(c.Name())).second) << "gamepad slot " << slot;
  }
  // If pick-up or reload is moved to another button, the other must move with it.
  EXPECT_TRUE(s->GamepadButton(ProjectSettings::kPadPickUp).SameControl(s->GamepadButton(ProjectSettings::kPadReload)));
}

TEST_F(DefaultBindingTest, TheLiveControlsReadAsNamesAndCannotBeSetByHand) {
  const engine::TypeInfo& t = ProjectSettings::staticType();
  const engine::FieldInfo* pad = t.findField("gamepadButtonsInVeloraInputSystem");
  const engine::FieldInfo* keys = t.findField("keyboardButtonsInVeloraInputSystem");
  const engine::FieldInfo* sticks = t.findField("gamepadAxisControlsInVeloraInputSystem");
  // The three fields are found by their described names, and a renamed field gives null. The test
  // stops here before using such a pointer.
  ASSERT_TRUE(pad && keys && sticks);
  // rfind with position 0 can match only at the start of the text, so a result of 0 means "begins
  // with this prefix".
  EXPECT_EQ(pad->getAt(s.get()).rfind("[placeholder, placeholder,", 0), 0u) << pad->getAt(s.get());
  EXPECT_EQ(keys->getAt(s.get()).rfind("[LeftShift, C, Space, Mouse0, R, Mouse1,", 0), 0u) << keys->getAt(s.get());
  in().feedPadConnected("Pad");
  frames(1);
  // The same field now reads differently: initializing with a pad present replaces the
  // placeholders with control names and "none".
  InputHelper::InitializeGamepadButtons(*s);
  EXPECT_EQ(sticks->getAt(s.get()), "[LeftStick, RightStick, RightStick, LeftStick]");
  EXPECT_NE(pad->getAt(s.get()).find("SouthButton"), std::string::npos);
  EXPECT_NE(pad->getAt(s.get()).find("none"), std::string::npos) << "NotUse slots are empty entries";
  // The text form is for reading. Setting it must report failure, so a list of names cannot
  // replace the live controls.
  EXPECT_FALSE(keys->setAt(s.get(), "[W]"));
}

}  // namespace
