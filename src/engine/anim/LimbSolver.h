#pragma once
// Inverse kinematics on live transforms: the two-bone limb solver and the look-at that turns the
// spine and the head towards a point.
#include "engine/core/Node.h"

namespace engine::ik {

// Rotates upper and middle so that end reaches target. Out of reach, the limb straightens and
// points at the target; too close, it folds as far as its bones allow. With a hint, the middle
// joint (elbow, knee) turns towards the hint by hintWeight. bendAxis is used when the limb is
// straight and so has no bend plane of its own: a positive turn about it opens the joint.
// middleWorldRotation, when given, receives the middle bone's new world rotation.
void solveTwoBone(Transform& upper, Transform& middle, Transform& end, const Vector3& target, const Vector3* hint,
                  float hintWeight, const Vector3& bendAxis, Quaternion* middleWorldRotation = nullptr);

struct LookAtBones {
  Transform* body[3] = {nullptr, nullptr, nullptr};  // spine, chest, upper chest; missing ones are null
  Transform* neck = nullptr;
  Transform* head = nullptr;
};

// Turns the body bones (sharing body x weight) and then the neck and head (head x weight) so the
// head's forward axis turns towards point; clamp limits the turn (0 free, 0.5 up to 90 degrees).
void lookAt(const LookAtBones& bones, const Vector3& point, float weight, float body, float head, float clamp);

}  // namespace engine::ik
