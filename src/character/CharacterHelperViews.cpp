// Changing the view: what leaving one view and applying another does to the character (its
// animation flags and layers, capsule, limits and weapon pose), and the top-down modes.
#include "camera/CameraController.h"
#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/physics/CharacterMover.h"
#include "inventory/InventoryManager.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

using engine::Vector3;

namespace {

void setLayers(engine::AnimController* anim, float fpUpper, float tpUpper) {
  if (!anim) return;
  anim->setLayerWeight(1, fpUpper);
  anim->setLayerWeight(2, tpUpper);
  anim->setLayerWeight(3, 0);
}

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

void standUp(Controller& c) {
  if (c.isCrouch) c.DeactivateCrouch();
}

}  // namespace

void SwitchCamera(CameraType curType, CameraType newType, Controller& controller) {
  // 1.
  if ((curType == CameraType::FirstPerson || curType == CameraType::TopDown) && newType == CameraType::ThirdPerson)
    MovementInAllDirectionsStatus(controller);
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
  if (!controller.AdjustmentScene && newType == CameraType::TopDown && !p.alwaysTDAim && !p.lockCamera) {
    newType = CameraType::ThirdPerson;
    controller.emulateTDModeLikeTP = true;
    if (controller.anim) controller.anim->setBool("Movement in All Directions", false);
  }
  // 4.
  ResetAnimations(controller, newType);
  ChangeCameraType(curType, newType, controller);
}

void ChangeCameraType(CameraType curType, CameraType newType, Controller& controller) {
  Controller& c = controller;
  engine::AnimController* anim = c.anim.get();
  CameraController* rig = c.CameraController.get();
  const auto& p = c.CameraParameters;

  // 1. (With a weapon in hand, the weapon re-places its hands here.)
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
        rig->maxMouseAbsolute = p.fpXLimitMax + c.middleAngleX;
        rig->minMouseAbsolute = c.middleAngleX + p.fpXLimitMin;
        if (engine::Node* spine = c.BodyObjects.TopBody.get()) {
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
      // Without a weapon nothing aims.
      if (rig) rig->isCameraAimEnabled = false;
      setLayers(anim, 1, 0);
      c.currentAnimatorLayer = 1;
      if (c.isCrouch) {
        c.defaultCharacterCenter += c.CrouchHeight;
        capsuleToDefault(c);
      }
    }
  } else {
    // 4.1
    if (c.emulateTDModeLikeTP) {
      c.isAlwaysTpAimEnabled = false;
    } else {
      c.isAlwaysTpAimEnabled = p.alwaysTPAimMode;
      if (c.isAlwaysTpAimEnabled) {
        if (anim) anim->setBool("Movement in All Directions", true);
        if (rig) rig->isCameraAimEnabled = true;
        standUp(c);
      }
    }
    // 4.2
    c.TypeOfCamera = CameraType::ThirdPerson;
    // 4.3 (A held weapon keeps or drops its aiming pose here.)
    // 4.4 Without a weapon the upper-body layer is always on.
    if (rig) rig->setCameraType = false;
    setLayers(anim, 0, 1);
    c.currentAnimatorLayer = 2;
    setViewFlags(anim, true, false, false);
    // 4.6
    if (curType == CameraType::FirstPerson) SetFPCamera(c);
  }

  // 5. (The UI manager's on-screen buttons and the inventory's crosshair follow the view, once
  // they exist.)
  if (c.AdjustmentScene) {
    c.transform().setPosition(Vector3::zero());
    c.transform().setEulerAngles(Vector3::zero());
    if (engine::Node* spine = c.BodyObjects.TopBody.get()) spine->transform().setEulerAngles(Vector3::zero());
    if (rig) rig->mouseX = rig->mouseY = 0;
  }
  if (rig) rig->Reset();
}

void ResetCameraParameters(CameraType curType, CameraType newType, Controller& controller) {
  ChangeCameraType(curType, newType, controller);
}

void ResetAnimations(Controller& controller, CameraType) {
  if (!controller.inventoryManager || !controller.inventoryManager->hasAnyWeapon) return;
  // (The weapon's own animations for the view are set here once weapons are held.)
  if (engine::AnimController* anim = controller.anim.get()) {
    anim->crossFade("Idle", 0, 1);
    anim->crossFade("Idle", 0, 2);
    anim->setBool("CanWalkWithWeapon", false);
  }
}

void SetFPCamera(Controller& controller) {
  if (!controller.isCrouch) return;
  controller.defaultCharacterCenter -= controller.CrouchHeight;
  capsuleToDefault(controller);
}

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
