// Changing the view: what leaving one view and applying another does to the character (its
// animation flags and layers, capsule, limits and weapon pose), and the top-down modes.
#include "camera/CameraController.h"
#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/physics/CharacterMover.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponsHelper.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

using engine::Vector3;

namespace {

// Callers keep layers 1 and 2 apart: first person passes 1 and 0, top-down 0 and 1, third person 0
// and an arms weight that may itself be 0. Layer 3 is zeroed on each call, so a blend left there
// does not survive a view change.
void setLayers(engine::AnimController* anim, float fpUpper, float tpUpper) {
  if (!anim) return;
  anim->setLayerWeight(1, fpUpper);
  anim->setLayerWeight(2, tpUpper);
  anim->setLayerWeight(3, 0);
}

// Callers pass exactly one true, so the animation graph sees one view at a time. A top-down view
// emulated through third person raises TPS, not TDS.
void setViewFlags(engine::AnimController* anim, bool tps, bool fps, bool tds) {
  if (!anim) return;
  anim->setBool("TPS", tps);
  anim->setBool("FPS", fps);
  anim->setBool("TDS", tds);
}

// The capsule's centre at its target height now, not over the next frames.
void capsuleToDefault(Controller& c) {
  if (!c.characterMover) return;
  Vector3 centre = c.characterMover->center;
  c.characterMover->center = {centre.x, c.defaultCharacterCenter, centre.z};
}

// The crouch test keeps DeactivateCrouch from running on a character that is already upright.
void standUp(Controller& c) {
  if (c.isCrouch) c.DeactivateCrouch();
}

WeaponController* weaponOf(const Controller& c) {
  return c.inventoryManager ? c.inventoryManager->WeaponController.get() : nullptr;
}

// The weapon's hand settings for the current slot.
const WeaponsHelper::WeaponInfo* handSettings(const WeaponController& w) {
  // The range test runs on the signed index, before the cast to size_t, so -1 gives null instead
  // of a huge index. ikOffInPosture reads null as "IK is not switched off".
  const int i = w.settingsSlotIndex;
  if (i < 0 || i >= static_cast<int>(w.CurrentWeaponInfo.size())) return nullptr;
  return &w.CurrentWeaponInfo[static_cast<size_t>(i)];
}

// The hand IK of this posture is switched off by the weapon's settings.
bool ikOffInPosture(const Controller& c, const WeaponController& w) {
  const WeaponsHelper::WeaponInfo* info = handSettings(w);
  if (!info) return false;
  return c.isCrouch ? info->disableIkInCrouchState : info->disableIkInNormalState;
}

}  // namespace

// Sorts out which views are really being left and entered, then resets the animations and applies
// the new view. Both calls at the end get newType after step 3 may have changed it, so a free
// top-down view is treated as third person throughout.
void SwitchCamera(CameraType curType, CameraType newType, Controller& controller) {
  // 1.
  if ((curType == CameraType::FirstPerson || curType == CameraType::TopDown) && newType == CameraType::ThirdPerson)
    MovementInAllDirectionsStatus(controller);
  // An emulated top-down view is stored as ThirdPerson, so curType is turned back into TopDown
  // before the comparison in step 2. Without this, going from emulated top-down to real third
  // person would look like no change and return early.
  if (curType == CameraType::ThirdPerson && controller.emulateTDModeLikeTP) {
    controller.emulateTDModeLikeTP = false;
    MovementInAllDirectionsStatus(controller);
    curType = CameraType::TopDown;
  }
  // 2.
  if (curType == newType) return;
  // 3. A top-down view that neither aims all the time nor locks the camera is run as a free
  // camera by the third-person paths.
  const auto& p = controller.CameraParameters;
  // This has to follow the equality test. Going from ThirdPerson to a free TopDown becomes
  // ThirdPerson to ThirdPerson here, which step 2 would have dropped. The adjustment scene is
  // exempt and gets the real top-down view.
  if (!controller.AdjustmentScene && newType == CameraType::TopDown && !p.alwaysTDAim && !p.lockCamera) {
    newType = CameraType::ThirdPerson;
    controller.emulateTDModeLikeTP = true;
    if (controller.anim) controller.anim->setBool("Movement in All Directions", false);
  }
  // 4.
  ResetAnimations(controller, newType);
  ChangeCameraType(curType, newType, controller);
}

// Applies newType without asking whether it differs from curType; Controller::InitializeParameters
// relies on that by passing the same type twice. If activeTD or activeFP is off for the requested
// view, its branch leaves TypeOfCamera alone, yet PreviousTypeOfCamera and step 5 still take
// effect. Third person has no such test.
void ChangeCameraType(CameraType curType, CameraType newType, Controller& controller) {
  Controller& c = controller;
  engine::AnimController* anim = c.anim.get();
  CameraController* rig = c.CameraController.get();
  const auto& p = c.CameraParameters;

  WeaponController* weapon = weaponOf(c);
  // 1. The weapon places its hands afresh in the new view.
  if (weapon) weapon->setHandsPositionsAim = weapon->setHandsPositionsCrouch = weapon->setHandsPositionsObjectDetection = true;
  // Written before the branches because step 4.3 reads it to tell whether an aiming top-down view
  // is being left.
  c.PreviousTypeOfCamera = curType;

  if (newType == CameraType::TopDown) {
    // 2.
    if (p.activeTD) {
      standUp(c);
      c.TypeOfCamera = CameraType::TopDown;
      c.isAlwaysTpAimEnabled = false;
      if (rig) rig->setCameraType = false;
      setViewFlags(anim, false, false, true);
      if (anim) anim->setBool("Movement in All Directions", false);
      setLayers(anim, 0, 1);
      c.currentAnimatorLayer = 2;
      if (curType == CameraType::FirstPerson) {
        if (rig && rig->BodyLookAt) rig->BodyLookAt->transform().setPosition(c.transform().position());
        SetFPCamera(c);
      }
    }
  } else if (newType == CameraType::FirstPerson) {
    // 3.
    if (p.activeFP) {
      c.TypeOfCamera = CameraType::FirstPerson;
      c.isAlwaysTpAimEnabled = false;
      if (rig) {
        // The look limits are relative to middleAngleX. With a middle of 10 and limits of -60 and
        // 60, the range is -50 to 70. Controller::InitializeParameters uses the same sum, so
        // change both together.
        rig->maxMouseAbsolute = p.fpXLimitMax + c.middleAngleX;
        rig->minMouseAbsolute = c.middleAngleX + p.fpXLimitMin;
        if (engine::Node* spine = c.BodyObjects.TopBody.get()) {
          // The look starts from the spine's present angles less the character's own offsets. The
          // mouse totals are zeroed below, so movement gathered in the previous view is not added
          // on top.
          const Vector3 e = spine->transform().eulerAngles();
          const auto& o = c.CharacterOffset;
          rig->targetDirection = {e.x - o.xRotationOffset, e.y - o.yRotationOffset};
        }
        rig->_mouseAbsolute = engine::Vector2::zero();
        rig->_smoothMouse = engine::Vector2::zero();
        rig->setCameraType = false;
      }
      setViewFlags(anim, false, true, false);
      if (anim) {
        anim->setBool("HasWeaponTaken", false);
        anim->setBool("Movement in All Directions", false);
        anim->play("Walk", 0);
      }
      // The camera aim survives only if a weapon is present and still aiming; with no weapon it is
      // cleared.
      if (rig && !(weapon && weapon->isAimEnabled)) rig->isCameraAimEnabled = false;
      setLayers(anim, 1, 0);
      c.currentAnimatorLayer = 1;
      if (c.isCrouch) {
        // A crouching character's capsule centre goes up by CrouchHeight for first person, and
        // SetFPCamera takes the same amount off on leaving. With a centre of 1.0 and a
        // CrouchHeight of 0.5, it is 1.5 in first person and 1.0 again afterwards. The two must
        // stay equal and paired.
        c.defaultCharacterCenter += c.CrouchHeight;
        capsuleToDefault(c);
      }
    }
  } else {
    // 4.1
    if (c.emulateTDModeLikeTP) {
      c.isAlwaysTpAimEnabled = false;
    } else {
      // With constant aiming the camera holds the aim, so the weapon's own aim flag is cleared and
      // the character stands up.
      c.isAlwaysTpAimEnabled = p.alwaysTPAimMode;
      if (c.isAlwaysTpAimEnabled) {
        if (anim) anim->setBool("Movement in All Directions", true);
        if (rig) rig->isCameraAimEnabled = true;
        if (weapon) weapon->isAimEnabled = false;
        standUp(c);
      }
    }
    // 4.2
    c.TypeOfCamera = CameraType::ThirdPerson;
    // 4.3 The weapon keeps its pose where this view can hold it; otherwise its aim goes.
    // (Its IK markers are re-placed either way by the body IK, where the rig has them.)
    if (weapon) {
      const bool fromAimingTopDown = c.PreviousTypeOfCamera == CameraType::TopDown && (p.lockCamera || p.alwaysTDAim);
      // A weapon with switchToFpCamera loses its aim in plain third person, but may keep it in
      // emulated top-down if the posture's IK is on. Constant aiming keeps the pose whatever the
      // IK settings say, unless an aiming top-down view was just left.
      const bool keeps = !fromAimingTopDown &&
                         (c.isAlwaysTpAimEnabled || ((!weapon->switchToFpCamera || c.emulateTDModeLikeTP) && !ikOffInPosture(c, *weapon)));
      if (!keeps) {
        weapon->isAimEnabled = false;
        if (rig && rig->isCameraAimEnabled) rig->Aim();
      }
    }
    // 4.4 The weapon's upper-body layer, where its hands can hold it.
    if (rig) rig->setCameraType = false;
    float arms = 1;
    if (weapon) {
      // Melee is tested first, so it gives 0 even under constant aiming. Otherwise constant aiming
      // gives 1 even where the posture's IK is off, and no weapon at all leaves 1. hasAttack
      // guards the call to current().
      const bool melee = weapon->hasAttack() && weapon->current().AttackType == WeaponsHelper::TypeOfAttack::Melee;
      if (melee) arms = 0;
      else if (c.isAlwaysTpAimEnabled) arms = 1;
      else arms = ikOffInPosture(c, *weapon) ? 0.0f : 1.0f;
    }
    setLayers(anim, 0, arms);
    c.currentAnimatorLayer = 2;
    setViewFlags(anim, true, false, false);
    // 4.5 A deep aim under way gives up its switch until the hands are back.
    if (weapon && weapon->switchToFpCamera && weapon->isAimEnabled && rig && rig->isDeepAimEnabled) {
      // The two flags change together: wasSetSwitchToFP records that the switch was on before it
      // was taken away here.
      weapon->switchToFpCamera = false;
      weapon->wasSetSwitchToFP = true;
    }
    // 4.6 (A crouching armed character takes its weapon's crouch hand pose with the body IK.)
    if (curType == CameraType::FirstPerson) SetFPCamera(c);
  }

  // 5.
  if (InventoryManager* inventory = c.inventoryManager.get())
    UIHelper::ManageUIButtons(c, *inventory, c.UIManager.get(), c.CharacterSync.object() != nullptr);
  // The adjustment scene wants a fixed pose, so character, spine and mouse angles return to zero
  // before the rig is reset below.
  if (c.AdjustmentScene) {
    c.transform().setPosition(Vector3::zero());
    c.transform().setEulerAngles(Vector3::zero());
    if (engine::Node* spine = c.BodyObjects.TopBody.get()) spine->transform().setEulerAngles(Vector3::zero());
    if (rig) rig->mouseX = rig->mouseY = 0;
  }
  if (c.inventoryManager) c.inventoryManager->SetCrosshair();
  if (rig) rig->Reset();
}

// Skips everything SwitchCamera decides first: no early return for equal types, no top-down
// emulation and no animation reset.
void ResetCameraParameters(CameraType curType, CameraType newType, Controller& controller) {
  ChangeCameraType(curType, newType, controller);
}

// Without a weapon nothing is touched, not even the layers. SwitchCamera calls this before
// TypeOfCamera changes, which is why the coming view is passed in as an argument.
void ResetAnimations(Controller& controller, CameraType cameraType) {
  InventoryManager* inventory = controller.inventoryManager.get();
  if (!inventory || !inventory->hasAnyWeapon) return;
  if (WeaponController* weapon = inventory->WeaponController.get()) {
    inventory->SetWeaponAnimations(false, cameraType);
    if (weapon->isAimEnabled && weapon->hasAttack())
      WeaponsHelper::ReplaceRunAnimation(controller, weapon->weaponAnimations.fpWalk, 1.5f,
                                         weapon->current().AttackType == WeaponsHelper::TypeOfAttack::Bullets, 0);
    if (!controller.AdjustmentScene)
      WeaponsHelper::SetHandsSettingsSlot(weapon->settingsSlotIndex, controller.characterTag, static_cast<int>(cameraType),
                                          *weapon);
    weapon->StartWalkWithWeapon();
  }
  if (engine::AnimController* anim = controller.anim.get()) {
    anim->crossFade("Idle", 0, 1);
    anim->crossFade("Idle", 0, 2);
    anim->setBool("CanWalkWithWeapon", false);
  }
}

// Moves the capsule rather than a camera: it undoes the crouch shift made on entering first
// person, and does nothing for a standing character.
void SetFPCamera(Controller& controller) {
  if (!controller.isCrouch) return;
  controller.defaultCharacterCenter -= controller.CrouchHeight;
  capsuleToDefault(controller);
}

// Each call moves one step round four modes: free, always aiming, locked, locked and looking at
// the cursor, then free again. alwaysTDAim stays true while locked, so the lockCamera tests must
// come first. Only fields change here; no view is applied.
void ChangeTDMode(Controller& controller) {
  auto& p = controller.CameraParameters;
  if (p.lockCamera && p.lookAtCursor) {
    controller.emulateTDModeLikeTP = true;
    p.alwaysTDAim = false;
    p.lockCamera = false;
    controller.TypeOfCamera = CameraType::ThirdPerson;
  } else if (p.lockCamera) {
    p.lookAtCursor = true;
  } else if (p.alwaysTDAim) {
    p.lockCamera = true;
    p.lookAtCursor = false;
  } else {
    controller.emulateTDModeLikeTP = false;
    controller.TypeOfCamera = CameraType::TopDown;
    p.alwaysTDAim = true;
  }
}

}  // namespace Brantwell::QFX::Scripts::CharacterHelper
