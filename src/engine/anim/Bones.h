#pragma once
// The humanoid bone set, and the limbs and elbow and knee hints that the IK pass drives. A rig maps each bone
// to a node; clips that name these bones play on any rig that maps them.
#include <optional>
#include <string_view>

namespace engine {

enum class Bone : int {
  Hips,
  Spine,
  Chest,
  UpperChest,
  Neck,
  Head,
  LeftShoulder,
  RightShoulder,
  LeftUpperArm,
  RightUpperArm,
  LeftForearm,
  RightForearm,
  LeftHand,
  RightHand,
  LeftUpperLeg,
  RightUpperLeg,
  LeftLowerLeg,
  RightLowerLeg,
  LeftFoot,
  RightFoot,
  LeftToes,
  RightToes,
  // Fingers: 1 is the bone nearest the hand, 3 the tip.
  LeftThumb1, LeftThumb2, LeftThumb3,
  LeftIndex1, LeftIndex2, LeftIndex3,
  LeftMiddle1, LeftMiddle2, LeftMiddle3,
  LeftRing1, LeftRing2, LeftRing3,
  LeftLittle1, LeftLittle2, LeftLittle3,
  RightThumb1, RightThumb2, RightThumb3,
  RightIndex1, RightIndex2, RightIndex3,
  RightMiddle1, RightMiddle2, RightMiddle3,
  RightRing1, RightRing2, RightRing3,
  RightLittle1, RightLittle2, RightLittle3,
  Count
};
constexpr int kBoneCount = static_cast<int>(Bone::Count);

// The bone's name, which is also the node name a built-in rig uses ("LeftHand").
std::string_view boneName(Bone b);
std::optional<Bone> boneFromName(std::string_view name);

// Ends of the two-bone chains: the hand or foot goal, and the elbow or knee hint (a name of its
// own, apart from the physics joints).
enum class Limb : int { LeftFoot, RightFoot, LeftHand, RightHand };
enum class IKHint : int { LeftKnee, RightKnee, LeftElbow, RightElbow };
constexpr int kLimbCount = 4;

struct LimbBones {
  Bone upper, middle, end;
};
// Upper bone, middle bone and end bone of a limb (its hint bends the middle one).
LimbBones limbBones(Limb l);
inline IKHint limbHint(Limb l) { return static_cast<IKHint>(static_cast<int>(l)); }

}  // namespace engine
