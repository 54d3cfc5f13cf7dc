#include "weapons/WeaponInput.h"

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "inventory/InventoryManager.h"

namespace Brantwell::QFX::Scripts::WeaponInput {

namespace {

// One physical gamepad control must not do two things at once. This game has no vehicles, so
// only the pick-up button can be claimed twice.
bool resolveInputConflict(const ProjectSettings& s, const InputHelper::ButtonControl& b, const InventoryManager* inv) {
  if (b.SameControl(s.GamepadButton(ProjectSettings::kPadPickUp))) return !(inv && inv->enablePickUpTooltip);
  return true;
}

}  // namespace

bool keyPressed(const ProjectSettings& s, int slot) {
  return InputHelper::WasKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}
bool keyHeld(const ProjectSettings& s, int slot) {
  return InputHelper::IsKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}
bool keyReleased(const ProjectSettings& s, int slot) {
  return InputHelper::WasKeyboardOrMouseButtonRealised(s.KeyboardButton(slot));
}
bool padPressed(const ProjectSettings& s, int slot, const InventoryManager* inventory) {
  const auto& b = s.GamepadButton(slot);
  return InputHelper::WasGamepadButtonPressed(b) && resolveInputConflict(s, b, inventory);
}
bool padHeld(const ProjectSettings& s, int slot, const InventoryManager* inventory) {
  const auto& b = s.GamepadButton(slot);
  return InputHelper::IsGamepadButtonPressed(b) && resolveInputConflict(s, b, inventory);
}
bool padReleased(const ProjectSettings& s, int slot) {
  return InputHelper::WasGamepadButtonRealised(s.GamepadButton(slot));
}

}  // namespace Brantwell::QFX::Scripts::WeaponInput
