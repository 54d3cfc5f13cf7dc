// What the character does with input each frame: the posture and view actions, and where the
// movement input comes from (touch stick, gamepad stick or the movement keys).
#include <cmath>

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts {

using engine::Vector3;
using PS = ProjectSettings;

namespace {

bool phoneControls(const engine::World& w, const ProjectSettings& s) {
  return w.platform() == engine::Platform::Phone || s.mobileDebug;
}

// The gamepad forms carry the conflict rule: a shared control serves pick-up (or a vehicle's
// prompt) rather than its other action while that is on offer.
bool padPressed(const ProjectSettings& s, int slot, const Controller& c) {
  return InputHelper::WasGamepadButtonPressed(s.GamepadButton(slot), c);
}

bool padHeld(const ProjectSettings& s, int slot, const Controller& c) {
  return InputHelper::IsGamepadButtonPressed(s.GamepadButton(slot), c);
}

bool keyPressed(const ProjectSettings& s, int slot) {
  return InputHelper::WasKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}

bool keyHeld(const ProjectSettings& s, int slot) {
  return InputHelper::IsKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
}

}  // namespace

void Controller::BindControls() {
  if (!projectSettings) return;
  InputHelper::InitializeKeyboardAndMouseButtons(*projectSettings);
  InputHelper::InitializeGamepadButtons(*projectSettings);
  deviceChanges_ = InputHelper::SubscribeToDeviceChanges(world().input(), projectSettings);
}

// ---- the action dispatch ----

void Controller::CharacterActions() {
  if (!projectSettings) return;
  const ProjectSettings& s = *projectSettings;
  if (s.ActionEnabled(PS::kActionChangeView) &&
      (keyPressed(s, PS::kKeyChangeView) || padPressed(s, PS::kPadChangeView, *this)))
    ChangeCameraType();
  if (s.ActionEnabled(PS::kActionChangeMovementType) &&
      (keyPressed(s, PS::kKeyChangeMovementType) || padPressed(s, PS::kPadChangeMovementType, *this)))
    ChangeMovementType();
  if (s.ActionEnabled(PS::kActionJump) && (keyPressed(s, PS::kKeyJump) || padPressed(s, PS::kPadJump, *this))) Jump();

  // On phones the on-screen buttons act instead.
  if (phoneControls(world(), s)) return;

  if (s.holdSprintButton) {
    if (!s.ActionEnabled(PS::kActionSprint)) Sprint(false, "press");
    else if (keyHeld(s, PS::kKeySprint)) Sprint(true, "press");
    else Sprint(padHeld(s, PS::kPadSprint, *this), "press");
  } else if (s.ActionEnabled(PS::kActionSprint) &&
             (keyPressed(s, PS::kKeySprint) || padPressed(s, PS::kPadSprint, *this))) {
    Sprint(true, "click");
  }

  if (s.holdCrouchButton) {
    const bool held = keyHeld(s, PS::kKeyCrouch) || padHeld(s, PS::kPadCrouch, *this);
    if (!s.ActionEnabled(PS::kActionCrouch)) {
      if (isCrouch && crouchTimeOut) Crouch(false, "press");
    } else if (held && !isCrouch) {
      // A crouch the character cannot take (in the air, in top-down) would otherwise restart the
      // timeout every frame the button stays down; it restarts once per refusal.
      if (!crouchRefusalTimed_) {
        if (isSprint) Sprint(false, "press");
        Crouch(true, "press");
        crouchTimeOut = false;
        startRoutine(CrouchTimeout());
        crouchRefusalTimed_ = !isCrouch;
      }
    } else if (!held) {
      crouchRefusalTimed_ = false;
      if (isCrouch && crouchTimeOut) Crouch(false, "press");
    }
  } else if (s.ActionEnabled(PS::kActionCrouch) &&
             (keyPressed(s, PS::kKeyCrouch) || padPressed(s, PS::kPadCrouch, *this)) && crouchTimeOut) {
    if (isSprint) Sprint(false, "press");
    Crouch(true, "click");
    crouchTimeOut = false;
    startRoutine(CrouchTimeout());
  }
}

// ---- D3: the movement input source ----

void Controller::ReadMovementInput() {
  if (!projectSettings) return;
  const ProjectSettings& s = *projectSettings;
  if (phoneControls(world(), s)) {
    // The movement stick of the UI manager drives the character on phones; it stays hidden
    // (and still) under the inventory screen, as the phone's buttons do.
    const bool screenOpen = inventoryManager && inventoryManager->inventoryIsOpened;
    if (screenOpen) MobileMoveStickDirection = {};
    else if (UIManager)
      InputHelper::CheckMobileJoystick(UIManager->MoveStick(), touchId, MobileTouchjPointA, MobileTouchjPointB,
                                       MobileMoveStickDirection, *this);
    directionVector = {MobileMoveStickDirection.x, 0, MobileMoveStickDirection.y};
    return;
  }
  const engine::Vector2 stick = world().input().padConnected() ? s.GamepadStick(PS::kStickMove).ReadValue()
                                                               : engine::Vector2{};
  if (std::fabs(stick.x) > 0.1f || std::fabs(stick.y) > 0.1f) {
    directionVector = {s.invertAxes[0] ? -stick.x : stick.x, 0, s.invertAxes[1] ? -stick.y : stick.y};
    if (!anim->getBool("Move")) anim->setBool("MoveButtonHasPressed", true);
    hasMoveButtonPressed = true;
    if (s.runWithJoystick && !isCrouch) {
      changeSprintStateTimeout = 0;
      isSprint = stick.magnitude() > s.runJoystickRange;
      anim->setBool("Sprint", isSprint);
    }
    return;
  }
  InputHelper::ProcessMoveButton(*this, PS::kKeyForward, Vector3::forward());
  InputHelper::ProcessMoveButton(*this, PS::kKeyBackward, Vector3::back());
  InputHelper::ProcessMoveButton(*this, PS::kKeyLeft, Vector3::left());
  InputHelper::ProcessMoveButton(*this, PS::kKeyRight, Vector3::right());
}

}  // namespace Brantwell::QFX::Scripts
