#include "character/IKHelper.h"

namespace Brantwell::QFX::Scripts::IKHelper {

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

}  // namespace Brantwell::QFX::Scripts::IKHelper
