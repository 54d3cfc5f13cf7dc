/*
 * Exposes two IK records to the engine by field name and works out which pose sets a weapon entry
 * carries. The descriptions only register members, while CheckIK reads a WeaponInfo and writes its
 * answers through five references. No state is kept between calls.
 */
#include "character/IKHelper.h"

#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts::IKHelper {

// The texts are separate from the members, so renaming a member leaves its registered name
// unchanged until the string is edited too.
BR_DESCRIBE_RECORD(FeetIKVariables) {
  d.field("RightFootIKRotation", &Self::RightFootIKRotation);
  d.field("LeftFootIKRotation", &Self::LeftFootIKRotation);
  d.field("RightFootPosition", &Self::RightFootPosition);
  d.field("LeftFootPosition", &Self::LeftFootPosition);
  d.field("LeftFootIKPosition", &Self::LeftFootIKPosition);
  d.field("RightFootIKPosition", &Self::RightFootIKPosition);
  d.field("LastRightFootPosition", &Self::LastRightFootPosition);
  d.field("LastLeftFootPosition", &Self::LastLeftFootPosition);
  d.field("LastPelvisPosition", &Self::LastPelvisPosition);
  d.field("feetToIKPositionSpeed", &Self::feetToIKPositionSpeed);
  d.field("heightFromGroundRaycast", &Self::heightFromGroundRaycast);
  d.field("raycastDownDistance", &Self::raycastDownDistance);
  d.field("pelvisOffset", &Self::pelvisOffset);
}

BR_DESCRIBE_RECORD(HandsPositions) {
  d.field("startHandPosition", &Self::startHandPosition);
  d.field("startHandRotation", &Self::startHandRotation);
  d.field("desiredHandPosition", &Self::desiredHandPosition);
  d.field("desiredHandRotation", &Self::desiredHandRotation);
  d.field("currentHandPosition", &Self::currentHandPosition);
  d.field("currentHandRotation", &Self::currentHandRotation);
}

using engine::Vector3;

// All five flags are overwritten on each call, whatever they held before. They share one type, so
// swapping two arguments still compiles and mixes up the pose sets.
void CheckIK(bool& CanUseElbowIK, bool& CanUseIK, bool& CanUseAimIK, bool& CanUseWallIK, bool& CanUseCrouchIK,
             const WeaponsHelper::WeaponInfo& e) {
  // Zero stands for "not set": an entry with only LeftAimRotation at (0, 90, 0) turns CanUseAimIK
  // on, while a pose stored as all zeros counts as absent.
  auto any = [](const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    return a != Vector3::zero() || b != Vector3::zero() || c != Vector3::zero() || d != Vector3::zero();
  };
  CanUseElbowIK = e.RightElbowPosition != Vector3::zero() || e.LeftElbowPosition != Vector3::zero();
  CanUseIK = any(e.RightHandPosition, e.RightHandRotation, e.LeftHandPosition, e.LeftHandRotation);
  CanUseCrouchIK = any(e.RightCrouchHandPosition, e.RightCrouchHandRotation, e.LeftCrouchHandPosition,
                       e.LeftCrouchHandRotation);
  CanUseAimIK = any(e.RightAimPosition, e.RightAimRotation, e.LeftAimPosition, e.LeftAimRotation);
  CanUseWallIK = any(e.RightHandWallPosition, e.RightHandWallRotation, e.LeftHandWallPosition, e.LeftHandWallRotation);
}

}  // namespace Brantwell::QFX::Scripts::IKHelper
