// Raising and lowering the weapon, and setting up its hand poses when it is taken.
#include "character/Controller.h"
#include "character/IKHelper.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "weapons/CameraRig.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using WeaponsHelper::TypeOfAttack;

namespace {

bool boolParam(const engine::AnimController* anim, const char* name) {
  return anim && anim->hasParameter(name) && anim->getBool(name);
}

bool inState(const engine::AnimController* anim, int layer, const char* state) {
  return anim && layer < anim->layerCount() && anim->currentState(layer).isName(state);
}

}  // namespace

void WeaponController::SetIK() {
  if (CurrentWeaponInfo.empty()) return;
  if (settingsSlotIndex < 0 || settingsSlotIndex >= static_cast<int>(CurrentWeaponInfo.size())) settingsSlotIndex = 0;
  const auto& e = CurrentWeaponInfo[static_cast<size_t>(settingsSlotIndex)];
  // The hand markers are made and placed by the body IK, where a character rig provides them.
  IKHelper::CheckIK(CanUseElbowIK, CanUseIK, CanUseAimIK, CanUseWallIK, CanUseCrouchIK, e);
  if (Controller && Controller->isCrouch && CanUseCrouchIK && view() != CameraType::FirstPerson)
    ActiveCrouchHands = true;
  canUseValuesInAdjustment = true;
}

void WeaponController::Aim(bool instantly, bool /*notSendToMultiplayer*/, bool /*gamepadInput*/) {
  if (!hasAttack() || !Controller) return;
  auto* anim = ownerAnim();
  const auto& a = current();
  const CameraRig rig(Controller.get());

  // 1. refused while the weapon is busy
  if (Controller->isAlwaysTpAimEnabled || !activeAimMode || rig.occlusion() || isReloadEnabled) return;
  if (boolParam(anim, "Pause") || (anim && anim->hasParameter("HasWeaponTaken") && !anim->getBool("HasWeaponTaken")))
    return;
  for (int layer : {1, 2}) {
    if (inState(anim, layer, "Take Weapon")) return;
    if (isShotgun && inState(anim, layer, "Attack")) return;
  }

  // 2.
  if (isAimEnabled) aimIsActivatedByHoldingButton = false;

  // 3. a melee weapon in third person only moves the camera
  if (view() == CameraType::ThirdPerson && a.AttackType == TypeOfAttack::Melee) {
    if (WeaponsHelper::CanAim(isMultiplayerWeapon, *Controller)) rig.Aim();
    return;
  }

  // 4.
  if (!CanUseAimIK) {
    engine::Log::warning(
        "You don't set positions of character's hands for aiming. Open the Adjustment Scene [Tools -> QFX -> Adjust] "
        "to do that.");
    return;
  }

  // 5.
  if (!WeaponsHelper::CanAim(isMultiplayerWeapon, *Controller)) return;
  if (anim && anim->hasParameter("OnFloor") && !anim->getBool("OnFloor")) aimWhileJumping = true;
  const bool raising = !isAimEnabled;
  rig.Aim();
  if (!raising) {
    // Lowering returns the scatter of the fire mode in use, whatever changed while aimed.
    currentBulletsScatter = {a.bulletsScatterX, a.bulletsScatterY};
    aimTimeout = false;
    isAimEnabled = false;
    WeaponsHelper::ReplaceRunAnimation(*Controller, weaponAnimations.fpRun, 1, true, 1);
  } else {
    currentBulletsScatter = currentBulletsScatter / 3.0f;
    aimTimeout = false;
    isAimEnabled = true;
    if (switchToFpCamera && view() == CameraType::ThirdPerson && !Controller->emulateTDModeLikeTP && !instantly)
      rig.DeepAim();
    WeaponsHelper::ReplaceRunAnimation(*Controller, weaponAnimations.fpWalk, 1.5f,
                                       a.AttackType == TypeOfAttack::Bullets, 0);
  }
  if (!raising) aimWasSetBeforeAttack = false;

  // 6. the hands follow to the new pose where the rig has hand markers; without them there is
  // nothing to move and the pose counts as reached at once.
  if (!IkObjects.RightObject || DetectObject || !setHandsPositionsCrouch || !setHandsPositionsObjectDetection) return;
  setHandsPositionsAim = false;
  if (view() == CameraType::ThirdPerson) setCrouchHandsFirstly = false;
  if (IkObjects.LeftObject) IkObjects.LeftObject->setParent(IkObjects.RightObject.get());
  if (anim && anim->hasParameter("CanWalkWithWeapon")) anim->setBool("CanWalkWithWeapon", false);
  if (anim && !inState(anim, 1, "Take Weapon") && !inState(anim, 2, "Take Weapon")) {
    for (int layer : {1, 2})
      if (layer < anim->layerCount() && anim->hasState(layer, "Idle")) anim->crossFade("Idle", 0, layer);
  }
}

}  // namespace Brantwell::QFX::Scripts
