// The character's side of the views: the view key and its guards, a view chosen by number, and
// the upper body that turns toward the camera's aim point.
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "common/Headings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Quaternion;
using engine::Vector3;
using engine::mathf::lerp;

namespace {

// Signed, in (-180, 180].
float signedAngle(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

float shortestTurn(float from, float to) { return signedAngle(to - from); }

}  // namespace

// ---- A: the view key ----

void Controller::ChangeCameraType() {
  const bool paused = isPause && !AdjustmentScene;
  const bool deepAim = CameraController && CameraController->isDeepAimEnabled;
  WeaponController* weapon = inventoryManager ? inventoryManager->WeaponController.get() : nullptr;
  const bool weaponBusy = weapon && (weapon->isReloadEnabled || !weapon->setHandsPositionsAim);
  if (paused || isJump || (anim && anim->getBool("Pause")) || weaponBusy || changeCameraTypeTimeout <= 1 || deepAim) return;

  const auto& p = CameraParameters;
  switch (TypeOfCamera) {
    case CameraType::TopDown:
      if (p.activeTP) CharacterHelper::SwitchCamera(TypeOfCamera, CameraType::ThirdPerson, *this);
      else if (p.activeFP) CharacterHelper::SwitchCamera(TypeOfCamera, CameraType::FirstPerson, *this);
      break;
    case CameraType::FirstPerson:
      if (p.activeTD) CharacterHelper::SwitchCamera(TypeOfCamera, CameraType::TopDown, *this);
      else if (p.activeTP) CharacterHelper::SwitchCamera(TypeOfCamera, CameraType::ThirdPerson, *this);
      break;
    case CameraType::ThirdPerson:
      if (p.activeFP) {
        // A third person that runs as a free top-down camera goes back to third person proper.
        CharacterHelper::SwitchCamera(TypeOfCamera,
                                      emulateTDModeLikeTP && p.activeTP ? CameraType::ThirdPerson : CameraType::FirstPerson,
                                      *this);
      } else if (p.activeTD) {
        if (weapon && weapon->isAimEnabled && (p.lockCamera || p.alwaysTDAim)) {
          // The aim goes first; the switch waits for the hands to come down.
          weapon->Aim(true, false, false);
          changeCameraRoutines_.push_back(startRoutine(ChangeCameraTimeout(CameraType::ThirdPerson)));
        } else {
          CharacterHelper::SwitchCamera(TypeOfCamera,
                                        emulateTDModeLikeTP ? CameraType::ThirdPerson : CameraType::TopDown, *this);
        }
      }
      break;
  }
  changeCameraTypeTimeout = 0;
}

void Controller::ChangeCameraType(int type) {
  if (type < 0 || type > 2) {
    engine::Log::error("ChangeCameraType: " + std::to_string(type) +
                       " is not a view (0 third person, 1 first person, 2 top-down).");
    return;
  }
  if (isPause && !AdjustmentScene) return;
  changeCameraTypeTimeout = 0;
  CharacterHelper::SwitchCamera(TypeOfCamera, static_cast<CameraType>(type), *this);
}

engine::Routine Controller::ChangeCameraTimeout(CameraType type) {
  co_await engine::WaitUntil([this] {
    WeaponController* weapon = inventoryManager ? inventoryManager->WeaponController.get() : nullptr;
    return !weapon || weapon->setHandsPositionsAim;
  });
  if (type == CameraType::TopDown && TypeOfCamera == CameraType::ThirdPerson && emulateTDModeLikeTP)
    type = CameraType::ThirdPerson;
  CharacterHelper::SwitchCamera(TypeOfCamera, type, *this);
  // Any other wait of the same kind has nothing left to do.
  auto others = std::move(changeCameraRoutines_);
  changeCameraRoutines_.clear();
  for (engine::RoutineId id : others) stopRoutine(id);
}

// ---- J: the upper body ----

void Controller::BodyLookAt(engine::Node* bodyLookAt) {
  if (!bodyLookAt || !DirectionObject || !BodyObjects.TopBody) return;
  const float dt = world().time().frameDelta;
  const auto& p = CameraParameters;
  const bool topDown = TypeOfCamera == CameraType::TopDown;

  // 1. The limits open while aiming and close otherwise.
  if (!isRemoteCharacter && anim) {
    const bool holdsWeapon = inventoryManager && inventoryManager->hasAnyWeapon;
    WeaponController* weapon = inventoryManager ? inventoryManager->WeaponController.get() : nullptr;
    const bool melee = weapon && weapon->hasAttack() && weapon->current().AttackType == WeaponsHelper::TypeOfAttack::Melee;
    const bool aiming = holdsWeapon && (topDown || ((anim->getBool("Aim") || isAlwaysTpAimEnabled) && !melee));
    static const CharacterHelper::StateNames kCrouchAims{"Crouch_Aim_Idle", "Crouch_Aim_Turn_90_L", "Crouch_Aim_Turn_90_R"};
    const engine::StateInfo base = anim->currentState(0);
    const bool upright = !isCrouch || anim->getBool("Aim") ||
                         (isAlwaysTpAimEnabled && !CharacterHelper::CrouchMovement(*anim)) || kCrouchAims.has(base);
    if (aiming && upright) {
      const float t = std::fabs(anim->getFloat("CameraAngle")) < 45 ? dt * 3 : dt;
      bodyRotationUpLimit_y = lerp(bodyRotationUpLimit_y, 60, t);
      bodyRotationDownLimit_y = lerp(bodyRotationDownLimit_y, -60, t);
      bodyRotationUpLimit_x = lerp(bodyRotationUpLimit_x, (topDown ? p.tdXLimitMax : p.fpXLimitMax) + 30, t);
      bodyRotationDownLimit_x = lerp(bodyRotationDownLimit_x, topDown ? p.tdXLimitMin : p.fpXLimitMin, t);
    } else {
      const float t = dt * (isCrouch && weapon ? 10.0f : 3.0f);
      bodyRotationUpLimit_y = lerp(bodyRotationUpLimit_y, 0, t);
      bodyRotationDownLimit_y = lerp(bodyRotationDownLimit_y, 0, t);
      bodyRotationUpLimit_x = lerp(bodyRotationUpLimit_x, 0, t);
      bodyRotationDownLimit_x = lerp(bodyRotationDownLimit_x, 0, t);
    }
  }

  // 2. From the aiming pivot to the point, within the limits.
  Vector3 pivot;
  Quaternion aim;
  DirectionObject->transform().worldPose(pivot, aim);
  const Vector3 direction = bodyLookAt->transform().position() - pivot;
  const engine::Vector2 angles = Helper::AngleBetween(direction, aim);
  const float yaw = engine::mathf::clamp(angles.y, bodyRotationDownLimit_y, bodyRotationUpLimit_y);
  const float pitch = engine::mathf::clamp(angles.x, bodyRotationDownLimit_x, bodyRotationUpLimit_x);
  bodyLimit = pitch != angles.x;

  // 3.
  if (AdjustmentScene) return;
  // The spine turns about the pivot by the yaw around world up, then by the pitch around the
  // pivot's right as the yaw left it (the pivot rides on the spine, so its right turns with it);
  // both turns keep the pivot where it is, so they make one turn and one placement.
  engine::Transform& spine = BodyObjects.TopBody->transform();
  const Quaternion yawTurn = Quaternion::angleAxis(-yaw, Vector3::up());
  Vector3 right = aim * Vector3::right();
  if (DirectionObject->transform().isChildOf(spine)) right = yawTurn * right;
  const Quaternion turn = Quaternion::angleAxis(-pitch, right) * yawTurn;
  Vector3 at;
  Quaternion rotation;
  spine.worldPose(at, rotation);
  spine.setPositionAndRotation(pivot + turn * (at - pivot), turn * rotation);
}

void Controller::TopBodyOffset() {
  if (!BodyObjects.TopBody) return;
  engine::Transform& spine = BodyObjects.TopBody->transform();
  const auto& o = CharacterOffset;
  if (AdjustmentScene) {
    spine.setEulerAngles({o.xRotationOffset, o.yRotationOffset, o.zRotationOffset});
    return;
  }
  spine.rotate(Vector3::right(), o.xRotationOffset, engine::Space::Self);
  spine.rotate(Vector3::up(), o.yRotationOffset, engine::Space::Self);
  spine.rotate(Vector3::forward(), o.zRotationOffset, engine::Space::Self);
}

void Controller::CharacterRotation() {
  if (DebugMode || !BodyObjects.TopBody) return;
  engine::Transform& spine = BodyObjects.TopBody->transform();
  // 1.
  const Vector3 local = spine.localEulerAngles();
  BodyLocalEulerAngles = {local.x > 180 ? local.x - 360 : local.x, local.y > 180 ? local.y - 360 : local.y, local.z};
  // 2. The turn from the body's yaw to the bone's (less its offset), from their headings.
  const Quaternion bone = spine.rotation();
  const Quaternion own = transform().rotation();
  const float d = signedAngle(Headings::turnBetween(Headings::headingOf(own), Headings::headingOf(bone)) -
                              CharacterOffset.yRotationOffset);
  // 3. In first person the body follows the view once it is more than 50 degrees off.
  bool turned = false;
  if (TypeOfCamera == CameraType::FirstPerson && std::fabs(d) > 50) {
    turned = true;
    const float excess = d > 50 ? d - 50 : d + 50;
    const Vector3 e = own.eulerAngles();
    RotationAngle = Quaternion::euler(e.x, e.y + excess, e.z);
    const float dt = world().time().frameDelta;
    // The factor is at least 1 for any ordinary frame: the body turns by the excess at once.
    transform().setRotation(Quaternion::slerp(transform().rotation(), RotationAngle, std::fabs(d) - 50 * dt));
  }
  // 4. (Unturned, the body's angles are the ones read above.)
  hipsAngleX = Headings::pitchOf(turned ? transform().rotation() : own);
  spineAngleX = Headings::pitchOf(turned ? spine.rotation() : bone) - CharacterOffset.xRotationOffset;
  middleAngleX = shortestTurn(hipsAngleX, spineAngleX);
}

}  // namespace Brantwell::QFX::Scripts
