/*
 * Answers input questions by slot number: the settings supply the button bound to the slot, and
 * InputHelper reads its state. Nothing is stored between calls, so a rebound slot takes effect at
 * the next query.
 */
#include "weapons/WeaponInput.h"

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Brantwell::QFX::Scripts::WeaponInput {

bool keyPressed(const ProjectSettings& s, int slot) {
  return InputHelper::WasKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}
bool keyHeld(const ProjectSettings& s, int slot) {
  return InputHelper::IsKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}
bool keyReleased(const ProjectSettings& s, int slot) {
  return InputHelper::WasKeyboardOrMouseButtonRealised(s.KeyboardButton(slot));
}
bool padPressed(const ProjectSettings& s, int slot, const Controller* controller) {
  const auto& b = s.GamepadButton(slot);
  // The character chooses the overload, so a null one is never dereferenced.
  return controller ? InputHelper::WasGamepadButtonPressed(b, *controller) : InputHelper::WasGamepadButtonPressed(b);
}
bool padHeld(const ProjectSettings& s, int slot, const Controller* controller) {
  const auto& b = s.GamepadButton(slot);
  return controller ? InputHelper::IsGamepadButtonPressed(b, *controller) : InputHelper::IsGamepadButtonPressed(b);
}
// Releases take no character, so the conflict rule does not hold back the end of a press.
bool padReleased(const ProjectSettings& s, int slot) {
  return InputHelper::WasGamepadButtonRealised(s.GamepadButton(slot));
}
// The devices InputHelper reads: the current world's.
bool padConnected() { return engine::World::current().input().padConnected(); }

}  // namespace Brantwell::QFX::Scripts::WeaponInput
