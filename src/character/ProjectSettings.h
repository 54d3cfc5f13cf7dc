#pragma once
// The project-wide input settings, loaded by name ("Input") from the resource registry: which
// key, mouse button or gamepad control each action uses, which actions are on, whether sprint,
// crouch and the inventory act while held or on each press, and how sticks behave.
//
// An action has an action number (its index in ButtonsActivityStatuses), a keyboard slot and a
// gamepad slot, and the numbers differ between the columns:
//
//   action                  action  keyboard  gamepad
//   Sprint                     0        0        0
//   Crouch                     1        1        1
//   Jump                       2        2        2
//   Attack                     3        3        3
//   Reload                     4        4        4
//   Aim                        5        5        5
//   Inventory screen           7        7        7
//   Pick up                    -        8        8
//   Drop weapon                9        9        9
//   Pause                     10       10       10
//   Change view               11       11       11
//   Move forward / backward    -     12 / 13   (stick slot 0)
//   Move right / left          -     14 / 15   (stick slot 0)
//   Next / previous weapon    16     16 / 17  14 / 15
//   Use health / ammo kit      -        -     12 / 13
//   Switch character          18       18       16
//   Change attack type        19       19       17
//   Vehicle interaction        -        -       18
//   Change movement type      20       21       19
//
// Stick slots: 0 moves the character, 1 turns the camera, 2 selects in the inventory wheel,
// 3 navigates menus. Keyboard slots 6 and 20 and gamepad slot 6 are not read.
#include <array>
#include <string>
#include <vector>

#include "character/InputHelper.h"
#include "common/Helper.h"
#include "engine/core/Component.h"
#include "engine/core/Resources.h"

namespace Brantwell::QFX::Scripts {

class ProjectSettings : public engine::Asset {
  BR_COMPONENT(ProjectSettings)
 public:
  static constexpr int kKeyboardSlots = 22;
  static constexpr int kGamepadSlots = 20;
  static constexpr int kStickSlots = 4;
  static constexpr int kActions = 21;

  // Keyboard slots by name, for readers that would otherwise write bare numbers.
  enum KeyboardSlot : int {
    kKeySprint = 0, kKeyCrouch = 1, kKeyJump = 2, kKeyAttack = 3, kKeyReload = 4, kKeyAim = 5,
    kKeyInventory = 7, kKeyPickUp = 8, kKeyDropWeapon = 9, kKeyPause = 10, kKeyChangeView = 11,
    kKeyForward = 12, kKeyBackward = 13, kKeyRight = 14, kKeyLeft = 15,
    kKeyNextWeapon = 16, kKeyPreviousWeapon = 17, kKeySwitchCharacter = 18, kKeyChangeAttackType = 19,
    kKeyChangeMovementType = 21,
  };
  enum GamepadSlot : int {
    kPadSprint = 0, kPadCrouch = 1, kPadJump = 2, kPadAttack = 3, kPadReload = 4, kPadAim = 5,
    kPadInventory = 7, kPadPickUp = 8, kPadDropWeapon = 9, kPadPause = 10, kPadChangeView = 11,
    kPadHealthKit = 12, kPadAmmoKit = 13, kPadNextWeapon = 14, kPadPreviousWeapon = 15,
    kPadSwitchCharacter = 16, kPadChangeAttackType = 17, kPadVehicleInteraction = 18, kPadChangeMovementType = 19,
  };
  enum StickSlot : int { kStickMove = 0, kStickCamera = 1, kStickInventory = 2, kStickMenu = 3 };
  enum Action : int {
    kActionSprint = 0, kActionCrouch = 1, kActionJump = 2, kActionAttack = 3, kActionReload = 4, kActionAim = 5,
    kActionInventory = 7, kActionDropWeapon = 9, kActionPause = 10, kActionChangeView = 11,
    kActionChangeWeapon = 16, kActionSwitchCharacter = 18, kActionChangeAttackType = 19,
    kActionChangeMovementType = 20,
  };

  // How the aim button acts: each press toggles, aim while held, or held on a gamepad and
  // toggled on keyboard or mouse.
  enum class AimButtonInteraction : int { Click = 0, Hold = 1, HoldOnGamepads = 2 };

  // Live controls, rebuilt from the chosen ones below by InputHelper.
  std::vector<InputHelper::ButtonControl> keyboardButtonsInVeloraInputSystem;
  std::vector<InputHelper::ButtonControl> gamepadButtonsInVeloraInputSystem;
  std::vector<InputHelper::StickControl> gamepadAxisControlsInVeloraInputSystem;

  std::array<InputHelper::GamepadSticks, kStickSlots> gamepadSticksInProjectSettings{};
  std::array<InputHelper::GamepadButtons, kGamepadSlots> gamepadButtonsInProjectSettings{};
  std::array<InputHelper::KeyboardCodes, kKeyboardSlots> keyboardButtonsInProjectSettings{};
  std::array<bool, kActions> ButtonsActivityStatuses = filled<kActions>(true);

  bool holdSprintButton = false;
  bool holdCrouchButton = false;
  bool holdInventoryButton = false;
  bool runWithJoystick = false;
  bool mobileDebug = false;
  float runJoystickRange = 0.7f;
  float CubesSize = 10.0f;
  Helper::CubeSolid CubeSolid = Helper::CubeSolid::Wire;
  AimButtonInteraction aimButtonInteraction = AimButtonInteraction::Click;
  // 0, 1: invert the movement stick's x, y; 2, 3: invert look x, y; 4 is not read.
  std::array<bool, 5> invertAxes{};

  // Tag names: a character's characterTag indexes the first list (footstep sets, hand settings).
  std::vector<std::string> characterTags{"Default"};
  std::vector<std::string> enemiesTags{"Default"};

  // An action is on when its number is in range and its status is true.
  bool ActionEnabled(int action) const {
    return action >= 0 && action < kActions && ButtonsActivityStatuses[static_cast<size_t>(action)];
  }
  // The live control of a slot; an empty control for a slot outside the built list (before the
  // controls are built, or a bad number), so a reader can never index past the end.
  const InputHelper::ButtonControl& KeyboardButton(int slot) const;
  const InputHelper::ButtonControl& GamepadButton(int slot) const;
  const InputHelper::StickControl& GamepadStick(int slot) const;

 private:
  template <size_t N>
  static std::array<bool, N> filled(bool v) {
    std::array<bool, N> a;
    a.fill(v);
    return a;
  }
};

}  // namespace Brantwell::QFX::Scripts
