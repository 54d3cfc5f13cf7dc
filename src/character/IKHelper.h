#pragma once
// State records of the body IK: the feet goals and the hands' poses. The IK passes fill them.
#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"

namespace Brantwell::QFX::Scripts::WeaponsHelper {
struct WeaponInfo;
}

namespace Brantwell::QFX::Scripts::IKHelper {

// Which hand pose the weapon IK editor shows.
enum class IkDebugMode : int { Norm = 0, Aim = 1, ObjectDetection = 2, Crouch = 3 };

struct FeetIKVariables {
  BR_RECORD(FeetIKVariables)
  engine::Quaternion RightFootIKRotation, LeftFootIKRotation;
  engine::Vector3 RightFootPosition, LeftFootPosition, LeftFootIKPosition, RightFootIKPosition;
  float LastRightFootPosition = 0, LastLeftFootPosition = 0, LastPelvisPosition = 0;
  float feetToIKPositionSpeed = 0.5f;
  float heightFromGroundRaycast = 1.15f;
  float raycastDownDistance = 1.5f;
  float pelvisOffset = 0;
};

struct HandsPositions {
  BR_RECORD(HandsPositions)
  engine::Vector2 startHandPosition, startHandRotation;
  engine::Vector2 desiredHandPosition, desiredHandRotation;
  engine::Vector2 currentHandPosition, currentHandRotation;
};

// Which pose sets of the entry exist: a pose counts when any of its four vectors is not zero,
// the elbows when either hint is.
void CheckIK(bool& CanUseElbowIK, bool& CanUseIK, bool& CanUseAimIK, bool& CanUseWallIK, bool& CanUseCrouchIK,
             const WeaponsHelper::WeaponInfo& weaponInfo);

}  // namespace Brantwell::QFX::Scripts::IKHelper
