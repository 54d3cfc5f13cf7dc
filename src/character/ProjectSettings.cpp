/*
 * Describes the input settings' fields by name and gives bounds-checked reads of the live control
 * lists. The three slot readers share one lookup, so they treat a bad slot alike.
 */
#include "character/ProjectSettings.h"

namespace Brantwell::QFX::Scripts {

namespace {
template <class T>
const T& at(const std::vector<T>& list, int slot) {
  // One empty value per control type, static so that the returned reference stays valid after the
  // call. With 22 entries, slot 21 gives the last one, while 22 and -1 both give this. The sign is
  // tested before the cast, as -1 would turn into a huge index.
  static const T none{};
  return slot >= 0 && slot < static_cast<int>(list.size()) ? list[static_cast<size_t>(slot)] : none;
}
}  // namespace

BR_DESCRIBE(ProjectSettings) {
  // The live controls read as names; they are rebuilt from the chosen ones, not set.
  d.field("keyboardButtonsInVeloraInputSystem", &Self::keyboardButtonsInVeloraInputSystem);
  d.field("gamepadButtonsInVeloraInputSystem", &Self::gamepadButtonsInVeloraInputSystem);
  d.field("gamepadAxisControlsInVeloraInputSystem", &Self::gamepadAxisControlsInVeloraInputSystem);
  d.field("gamepadSticksInProjectSettings", &Self::gamepadSticksInProjectSettings);
  d.field("gamepadButtonsInProjectSettings", &Self::gamepadButtonsInProjectSettings);
  d.field("keyboardButtonsInProjectSettings", &Self::keyboardButtonsInProjectSettings);
  d.field("ButtonsActivityStatuses", &Self::ButtonsActivityStatuses);
  d.field("holdSprintButton", &Self::holdSprintButton);
  d.field("holdCrouchButton", &Self::holdCrouchButton);
  d.field("holdInventoryButton", &Self::holdInventoryButton);
  d.field("runWithJoystick", &Self::runWithJoystick);
  d.field("mobileDebug", &Self::mobileDebug);
  d.field("runJoystickRange", &Self::runJoystickRange);
  d.field("CubesSize", &Self::CubesSize);
  d.field("CubeSolid", &Self::CubeSolid);
  d.field("aimButtonInteraction", &Self::aimButtonInteraction);
  d.field("invertAxes", &Self::invertAxes);
  d.field("characterTags", &Self::characterTags);
  d.field("enemiesTags", &Self::enemiesTags);
}

// The reference points into the live list, so read it afresh rather than keep it: a rebuild that
// reallocates or clears the list leaves it dangling.
const InputHelper::ButtonControl& ProjectSettings::KeyboardButton(int slot) const {
  return at(keyboardButtonsInVeloraInputSystem, slot);
}

const InputHelper::ButtonControl& ProjectSettings::GamepadButton(int slot) const {
  return at(gamepadButtonsInVeloraInputSystem, slot);
}

const InputHelper::StickControl& ProjectSettings::GamepadStick(int slot) const {
  return at(gamepadAxisControlsInVeloraInputSystem, slot);
}

}  // namespace Brantwell::QFX::Scripts
