#include "content/settings/InputSettings.h"

#include "character/ProjectSettings.h"

namespace content {

using Brantwell::QFX::Scripts::InputHelper;
using Brantwell::QFX::Scripts::ProjectSettings;

std::shared_ptr<ProjectSettings> makeInputSettings() {
  using K = InputHelper::KeyboardCodes;
  using G = InputHelper::GamepadButtons;
  using S = InputHelper::GamepadSticks;
  auto s = std::make_shared<ProjectSettings>();

  // Keyboard and mouse: WASD to walk, the mouse to look, its buttons to attack and aim.
  auto& k = s->keyboardButtonsInProjectSettings;
  k[ProjectSettings::kKeySprint] = K::LeftShift;
  k[ProjectSettings::kKeyCrouch] = K::C;
  k[ProjectSettings::kKeyJump] = K::Space;
  k[ProjectSettings::kKeyAttack] = K::LeftMouseButton;
  k[ProjectSettings::kKeyReload] = K::R;
  k[ProjectSettings::kKeyAim] = K::RightMouseButton;
  k[6] = K::Backspace;  // not read; kept off the mouse so no slot doubles the attack button
  k[ProjectSettings::kKeyInventory] = K::Tab;
  k[ProjectSettings::kKeyPickUp] = K::F;
  k[ProjectSettings::kKeyDropWeapon] = K::G;
  k[ProjectSettings::kKeyPause] = K::Escape;
  k[ProjectSettings::kKeyChangeView] = K::V;
  k[ProjectSettings::kKeyForward] = K::W;
  k[ProjectSettings::kKeyBackward] = K::S;
  k[ProjectSettings::kKeyRight] = K::D;
  k[ProjectSettings::kKeyLeft] = K::A;
  k[ProjectSettings::kKeyNextWeapon] = K::E;
  k[ProjectSettings::kKeyPreviousWeapon] = K::Q;
  k[ProjectSettings::kKeySwitchCharacter] = K::_0;
  k[ProjectSettings::kKeyChangeAttackType] = K::B;
  k[20] = K::Backspace;  // not read
  k[ProjectSettings::kKeyChangeMovementType] = K::M;

  // Gamepad, named by compass position (South is the bottom face button). There are more actions
  // than buttons: pick-up shares the west button with reload, and the conflict rule gives it to
  // pick-up while an item is offered.
  auto& g = s->gamepadButtonsInProjectSettings;
  g[ProjectSettings::kPadSprint] = G::LeftStickButton;
  g[ProjectSettings::kPadCrouch] = G::EastButton;
  g[ProjectSettings::kPadJump] = G::SouthButton;
  g[ProjectSettings::kPadAttack] = G::RightTrigger;
  g[ProjectSettings::kPadReload] = G::WestButton;
  g[ProjectSettings::kPadAim] = G::LeftTrigger;
  g[ProjectSettings::kPadInventory] = G::SelectButton;
  g[ProjectSettings::kPadPickUp] = G::WestButton;
  g[ProjectSettings::kPadDropWeapon] = G::DpadDownButton;
  g[ProjectSettings::kPadPause] = G::StartButton;
  g[ProjectSettings::kPadChangeView] = G::RightStickButton;
  g[ProjectSettings::kPadHealthKit] = G::DpadLeftButton;
  g[ProjectSettings::kPadAmmoKit] = G::DpadRightButton;
  g[ProjectSettings::kPadNextWeapon] = G::RightShoulder;
  g[ProjectSettings::kPadPreviousWeapon] = G::LeftShoulder;
  g[ProjectSettings::kPadSwitchCharacter] = G::NotUse;
  g[ProjectSettings::kPadChangeAttackType] = G::DpadUpButton;
  g[ProjectSettings::kPadVehicleInteraction] = G::NotUse;  // this game has no vehicles
  g[ProjectSettings::kPadChangeMovementType] = G::NorthButton;

  auto& st = s->gamepadSticksInProjectSettings;
  st[ProjectSettings::kStickMove] = S::LeftStick;
  st[ProjectSettings::kStickCamera] = S::RightStick;
  st[ProjectSettings::kStickInventory] = S::RightStick;
  st[ProjectSettings::kStickMenu] = S::LeftStick;

  // Sprint while Shift is held; C toggles crouching; aim while the right button is held; the
  // inventory shows while Tab is held, and on a phone its button stops the level until pressed
  // again.
  s->holdSprintButton = true;
  s->holdCrouchButton = false;
  s->holdInventoryButton = true;
  s->aimButtonInteraction = ProjectSettings::AimButtonInteraction::Hold;
  s->runWithJoystick = false;
  s->runJoystickRange = 0.7f;
  return s;
}

namespace {
[[maybe_unused]] const bool registered = [] {
  engine::Resources::registerAsset("Input", [] { return std::shared_ptr<engine::Asset>(makeInputSettings()); });
  return true;
}();
}  // namespace

}  // namespace content
