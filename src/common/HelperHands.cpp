// The hands on a held weapon: elbow hints, the IK markers' parents, the hands' goals and the
// fingers' bends.
#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/Bones.h"
#include "engine/core/World.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts {

using engine::Bone;
using engine::Limb;
using engine::Node;

// The steps run in this order so that the goals in step 3 read each marker's world pose under the
// parent that step 2 has just given it.
void Helper::HandsIK(Controller& controller, WeaponController& weaponController, InventoryManager&, Node* LeftIKObject,
                     Node* RightIKObject, Node* leftParent, Node* rightParent, float value, bool pinObj) {
  engine::AnimController* anim = controller.anim.get();
  if (!anim) return;
  WeaponController& w = weaponController;

  // 1. Elbows.
  const int slot = w.settingsSlotIndex;
  // The slot is range-checked before it indexes the settings. With two entries, slots 0 and 1
  // pass, while -1 or 2 leaves the elbow hints untouched.
  const bool hasSettings = slot >= 0 && slot < static_cast<int>(w.CurrentWeaponInfo.size());
  if (w.CanUseElbowIK && hasSettings && !w.CurrentWeaponInfo[static_cast<size_t>(slot)].disableElbowIK) {
    anim->setIKHintWeight(engine::IKHint::LeftElbow, value);
    anim->setIKHintWeight(engine::IKHint::RightElbow, value);
    if (Node* left = w.IkObjects.LeftElbowObject.get())
      anim->setIKHintPosition(engine::IKHint::LeftElbow, left->transform().position());
    if (Node* right = w.IkObjects.RightElbowObject.get())
      anim->setIKHintPosition(engine::IKHint::RightElbow, right->transform().position());
  }

  // 2. Once the hands are placed the markers ride with the body: the left hand follows the right
  // on a two-handed weapon, except while a shotgun pumps.
  const bool placed = w.setHandsPositionsAim && w.setHandsPositionsObjectDetection && w.setHandsPositionsCrouch;
  // Outside third person the weapon counts as taken without asking the animator. In third person
  // the parameter must exist before it is read, and a controller that lacks it counts as not
  // taken.
  const bool taken = controller.TypeOfCamera != CharacterHelper::CameraType::ThirdPerson ||
                     (anim->hasParameter("HasWeaponTaken") && anim->getBool("HasWeaponTaken"));
  // While the weight is still below 1 the markers keep their present parents; at 0.6, for example,
  // only the hints and goals are written.
  if (placed && value >= 1 && taken) {
    if (RightIKObject) RightIKObject->setParent(rightParent);
    if (LeftIKObject) {
      // The layer count is tested first because the state is read from layer 1, which a
      // single-layer controller does not have.
      const bool pumping = w.isShotgun && anim->layerCount() > 1 && anim->currentState(1).isName("Attack");
      if (pinObj && w.numberOfUsedHands != 1 && !pumping) LeftIKObject->setParent(RightIKObject);
      else LeftIKObject->setParent(leftParent);
    }
  }

  // 3. Hands.
  if (value < 0) return;
  // A value of 0 passes the test above and is written, which takes the hands off their goals. A
  // missing marker still gets its limb's weights, but that limb's goal stays as it was.
  for (auto [limb, marker] : {std::pair{Limb::RightHand, RightIKObject}, std::pair{Limb::LeftHand, LeftIKObject}}) {
    anim->setIKPositionWeight(limb, value);
    anim->setIKRotationWeight(limb, value);
    if (marker) {
      anim->setIKPosition(limb, marker->transform().position());
      anim->setIKRotation(limb, marker->transform().rotation());
    }
  }
}

// The turn is multiplied on the right, so the axis is the bone's own. Calls add up: each starts
// from the local rotation the last one left, so two calls of 10 degrees about one axis bend the
// bone by 20. A bone the rig lacks is skipped.
void Helper::FingersRotation(engine::AnimController& anim, float angle, Bone finger, const engine::Vector3& axis) {
  engine::Transform* bone = anim.boneTransform(finger);
  if (!bone) return;
  const engine::Quaternion rotation = bone->localRotation() * engine::Quaternion::angleAxis(angle, axis);
  bone->setLocalRotation(rotation);
  anim.setBoneLocalRotation(finger, rotation);
}

namespace {

// A hand's fifteen finger bones back at this frame's animated pose, so the bends built on them
// in this pass are the same every frame, never piled on last frame's.
void restFingers(engine::AnimController& anim, bool right) {
  // Counts on the fifteen finger values of a hand being consecutive in the Bone enumeration,
  // starting at the first thumb bone.
  const Bone first = right ? Bone::RightThumb1 : Bone::LeftThumb1;
  for (int k = 0; k < 15; ++k) {
    const auto bone = static_cast<Bone>(static_cast<int>(first) + k);
    if (engine::Transform* t = anim.boneTransform(bone)) t->setLocalRotation(anim.animatedLocalRotation(bone));
  }
}

}  // namespace

// The fingers must be put back to rest before the three axis passes, since each pass bends on top
// of the one before. The X, Y, Z order matters too: turns about different axes give another pose
// when swapped.
void Helper::FingersRotate(const WeaponsHelper::WeaponInfo& i, engine::AnimController& anim, std::string_view type) {
  if (type == "Weapon") {
    restFingers(anim, true);
    restFingers(anim, false);
    RotateFingersByAxis("X", i.FingersLeftX, i.FingersRightX, i.ThumbLeftX, i.ThumbRightX, anim, "Weapon");
    RotateFingersByAxis("Y", i.FingersLeftY, i.FingersRightY, i.ThumbLeftY, i.ThumbRightY, anim, "Weapon");
    RotateFingersByAxis("Z", i.FingersLeftZ, i.FingersRightZ, i.ThumbLeftZ, i.ThumbRightZ, anim, "Weapon");
  } else if (type == "Grenade") {
    restFingers(anim, false);
    RotateFingersByAxis("X", i.FingersLeftX, 0, i.ThumbLeftX, 0, anim, "Grenade");
    RotateFingersByAxis("Y", i.FingersLeftY, 0, i.ThumbLeftY, 0, anim, "Grenade");
    RotateFingersByAxis("Z", i.FingersLeftZ, 0, i.ThumbLeftZ, 0, anim, "Grenade");
  } else if (type == "Null") {
    restFingers(anim, true);
    restFingers(anim, false);
    // Zero angles leave the rested pose unchanged, but the passes still hand it to the animator
    // through setBoneLocalRotation, which restFingers does not do. Any type but "Grenade" serves
    // here, as it takes in both hands.
    for (const char* axis : {"X", "Y", "Z"}) RotateFingersByAxis(axis, 0, 0, 0, 0, anim, "Reload");
  }
}

// One call turns each finger bone once about a single axis, with the thumb's angle kept apart from
// the other fingers'.
void Helper::RotateFingersByAxis(std::string_view axis, float leftAngle, float rightAngle, float leftThumbAngle,
                                 float rightThumbAngle, engine::AnimController& anim, std::string_view type) {
  const engine::Vector3 direction = axis == "X"   ? engine::Vector3::right()
                                    : axis == "Y" ? engine::Vector3::up()
                                    : axis == "Z" ? engine::Vector3::forward()
                                                  : engine::Vector3::zero();
  // Index, ring, middle and little fingers, then the thumb: three bones each, from the hand out.
  auto hand = [&](Bone index, Bone ring, Bone middle, Bone little, Bone thumb, float fingers, float thumbAngle) {
    // Adding k to a finger's first bone reaches its next two joints, so these must follow one
    // another in the enumeration.
    for (Bone first : {index, ring, middle, little})
      for (int k = 0; k < 3; ++k) FingersRotation(anim, fingers, static_cast<Bone>(static_cast<int>(first) + k), direction);
    for (int k = 0; k < 3; ++k) FingersRotation(anim, thumbAngle, static_cast<Bone>(static_cast<int>(thumb) + k), direction);
  };
  if (type != "Grenade")
    hand(Bone::RightIndex1, Bone::RightRing1, Bone::RightMiddle1, Bone::RightLittle1, Bone::RightThumb1, rightAngle,
         rightThumbAngle);
  hand(Bone::LeftIndex1, Bone::LeftRing1, Bone::LeftMiddle1, Bone::LeftLittle1, Bone::LeftThumb1, leftAngle,
       leftThumbAngle);
}

}  // namespace Brantwell::QFX::Scripts
