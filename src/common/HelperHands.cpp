// The hands on a held weapon: elbow hints, the IK markers' parents and the hands' goals.
#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using engine::Limb;
using engine::Node;

void Helper::HandsIK(Controller& controller, WeaponController& weaponController, InventoryManager&, Node* LeftIKObject,
                     Node* RightIKObject, Node* leftParent, Node* rightParent, float value, bool pinObj) {
  engine::AnimController* anim = controller.anim.get();
  if (!anim) return;
  WeaponController& w = weaponController;

  // 1. Elbows.
  const int slot = w.settingsSlotIndex;
  const bool hasSettings = slot >= 0 && slot < static_cast<int>(w.CurrentWeaponInfo.size());
  if (w.CanUseElbowIK && hasSettings && !w.CurrentWeaponInfo[static_cast<size_t>(slot)].disableElbowIK) {
    anim->setIKHintWeight(engine::Joint::LeftElbow, value);
    anim->setIKHintWeight(engine::Joint::RightElbow, value);
    if (Node* left = w.IkObjects.LeftElbowObject.get())
      anim->setIKHintPosition(engine::Joint::LeftElbow, left->transform().position());
    if (Node* right = w.IkObjects.RightElbowObject.get())
      anim->setIKHintPosition(engine::Joint::RightElbow, right->transform().position());
  }

  // 2. Once the hands are placed the markers ride with the body: the left hand follows the right
  // on a two-handed weapon, except while a shotgun pumps.
  const bool placed = w.setHandsPositionsAim && w.setHandsPositionsObjectDetection && w.setHandsPositionsCrouch;
  const bool taken = controller.TypeOfCamera != CharacterHelper::CameraType::ThirdPerson ||
                     (anim->hasParameter("HasWeaponTaken") && anim->getBool("HasWeaponTaken"));
  if (placed && value >= 1 && taken) {
    if (RightIKObject) RightIKObject->setParent(rightParent);
    if (LeftIKObject) {
      const bool pumping = w.isShotgun && anim->layerCount() > 1 && anim->currentState(1).isName("Attack");
      if (pinObj && w.numberOfUsedHands != 1 && !pumping) LeftIKObject->setParent(RightIKObject);
      else LeftIKObject->setParent(leftParent);
    }
  }

  // 3. Hands.
  if (value < 0) return;
  for (auto [limb, marker] : {std::pair{Limb::RightHand, RightIKObject}, std::pair{Limb::LeftHand, LeftIKObject}}) {
    anim->setIKPositionWeight(limb, value);
    anim->setIKRotationWeight(limb, value);
    if (marker) {
      anim->setIKPosition(limb, marker->transform().position());
      anim->setIKRotation(limb, marker->transform().rotation());
    }
  }
}

}  // namespace Brantwell::QFX::Scripts
