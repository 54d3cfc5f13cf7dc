#include "character/ProjectSettings.h"

namespace Brantwell::QFX::Scripts {

namespace {
template <class T>
const T& at(const std::vector<T>& list, int slot) {
  static const T none{};
  return slot >= 0 && slot < static_cast<int>(list.size()) ? list[static_cast<size_t>(slot)] : none;
}
}  // namespace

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
