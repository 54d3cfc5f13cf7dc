/*
 * Translates between bones and their names through one table indexed by the enum's value, and
 * lists the three bones of each limb.
 */
#include "engine/anim/Bones.h"

#include <array>

namespace engine {

namespace {
// The order must match enum Bone: LeftHand is 12 there and the name at index 12 here. A missing
// name would still compile and leave an empty view at the end.
constexpr std::array<std::string_view, kBoneCount> kNames = {
    "Hips",         "Spine",         "Chest",         "UpperChest",    "Neck",          "Head",
    "LeftShoulder", "RightShoulder", "LeftUpperArm",  "RightUpperArm", "LeftForearm",   "RightForearm",
    "LeftHand",     "RightHand",     "LeftUpperLeg",  "RightUpperLeg", "LeftLowerLeg",  "RightLowerLeg",
    "LeftFoot",     "RightFoot",     "LeftToes",      "RightToes",
    "LeftThumb1",   "LeftThumb2",    "LeftThumb3",    "LeftIndex1",    "LeftIndex2",    "LeftIndex3",
    "LeftMiddle1",  "LeftMiddle2",   "LeftMiddle3",   "LeftRing1",     "LeftRing2",     "LeftRing3",
    "LeftLittle1",  "LeftLittle2",   "LeftLittle3",
    "RightThumb1",  "RightThumb2",   "RightThumb3",   "RightIndex1",   "RightIndex2",   "RightIndex3",
    "RightMiddle1", "RightMiddle2",  "RightMiddle3",  "RightRing1",    "RightRing2",    "RightRing3",
    "RightLittle1", "RightLittle2",  "RightLittle3",
};
}  // namespace

std::string_view boneName(Bone b) {
  int i = static_cast<int>(b);
  // Bone::Count and other values outside the table give an empty view.
  return i >= 0 && i < kBoneCount ? kNames[i] : std::string_view{};
}

std::optional<Bone> boneFromName(std::string_view name) {
  // The match is exact, including case; "lefthand" finds nothing.
  for (int i = 0; i < kBoneCount; ++i)
    if (kNames[i] == name) return static_cast<Bone>(i);
  return std::nullopt;
}

LimbBones limbBones(Limb l) {
  switch (l) {
    case Limb::LeftFoot: return {Bone::LeftUpperLeg, Bone::LeftLowerLeg, Bone::LeftFoot};
    case Limb::RightFoot: return {Bone::RightUpperLeg, Bone::RightLowerLeg, Bone::RightFoot};
    case Limb::LeftHand: return {Bone::LeftUpperArm, Bone::LeftForearm, Bone::LeftHand};
    case Limb::RightHand: break;
  }
  // Outside the switch so that every path returns; a value that is no Limb also ends up here.
  return {Bone::RightUpperArm, Bone::RightForearm, Bone::RightHand};
}

}  // namespace engine
