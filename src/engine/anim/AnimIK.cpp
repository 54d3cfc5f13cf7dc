// An animation controller's IK pass: goals, hints, look-at and bone overrides, solved once a
// frame on the humanoid rig.
#include "engine/anim/AnimController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/LimbSolver.h"

namespace engine {

// ---- IK ----
void AnimController::setIKPosition(Limb l, const Vector3& p) {
  // Takes effect only together with a position weight above zero. Both are cleared at the start of
  // runIK, so they have to be set from an onIK callback in the same pass.
  Goal& g = goals_[static_cast<int>(l)];
  g.position = p;
  g.positionSet = true;
}
void AnimController::setIKRotation(Limb l, const Quaternion& r) {
  Goal& g = goals_[static_cast<int>(l)];
  // Kept at unit length because solveIK feeds it to slerp.
  g.rotation = r.normalized();
  g.rotationSet = true;
}
void AnimController::setIKPositionWeight(Limb l, float w) { goals_[static_cast<int>(l)].positionWeight = mathf::clamp01(w); }
void AnimController::setIKRotationWeight(Limb l, float w) { goals_[static_cast<int>(l)].rotationWeight = mathf::clamp01(w); }
// Until a goal is placed in this pass, the answer is where the end bone is now, so a callback can
// read it, shift it and set it back. Without such a bone, the last stored value is returned.
Vector3 AnimController::ikPosition(Limb l) const {
  const Goal& g = goals_[static_cast<int>(l)];
  if (g.positionSet) return g.position;
  Transform* e = boneTransform(limbBones(l).end);
  return e ? e->position() : g.position;
}
Quaternion AnimController::ikRotation(Limb l) const {
  const Goal& g = goals_[static_cast<int>(l)];
  if (g.rotationSet) return g.rotation;
  Transform* e = boneTransform(limbBones(l).end);
  return e ? e->rotation() : g.rotation;
}
float AnimController::ikPositionWeight(Limb l) const { return goals_[static_cast<int>(l)].positionWeight; }
float AnimController::ikRotationWeight(Limb l) const { return goals_[static_cast<int>(l)].rotationWeight; }
void AnimController::setIKHintPosition(IKHint j, const Vector3& p) {
  Hint& h = hints_[static_cast<int>(j)];
  h.position = p;
  h.positionSet = true;
}
void AnimController::setIKHintWeight(IKHint j, float w) { hints_[static_cast<int>(j)].weight = mathf::clamp01(w); }
Vector3 AnimController::ikHintPosition(IKHint j) const {
  const Hint& h = hints_[static_cast<int>(j)];
  if (h.positionSet) return h.position;
  // Hints and limbs share their numbering: hint i belongs to limb i here and in solveIK, so the
  // two enums must keep the same order.
  Transform* m = boneTransform(limbBones(static_cast<Limb>(static_cast<int>(j))).middle);
  return m ? m->position() : h.position;
}
float AnimController::ikHintWeight(IKHint j) const { return hints_[static_cast<int>(j)].weight; }
void AnimController::setLookAtPosition(const Vector3& p) { lookAtPoint_ = p; }
void AnimController::setLookAtWeight(float weight, float body, float head, float eyes, float clamp) {
  lookAtWeight_ = mathf::clamp01(weight);
  lookAtBody_ = mathf::clamp01(body);
  lookAtHead_ = mathf::clamp01(head);
  lookAtEyes_ = mathf::clamp01(eyes);
  lookAtClamp_ = mathf::clamp01(clamp);
}
// Holds one entry per bone, so a second call in the same pass replaces the first. The list is
// emptied when the next pass starts.
void AnimController::setBoneLocalRotation(Bone b, const Quaternion& q) {
  for (auto& [bone, rot] : boneOverrides_)
    if (bone == static_cast<int>(b)) {
      rot = q;
      return;
    }
  boneOverrides_.emplace_back(static_cast<int>(b), q);
}

// Weights and set flags go back to zero while the stored positions and rotations stay, as the
// flags alone decide whether they count. Goals therefore last one pass and must be given again
// each frame.
void AnimController::resetGoals() {
  for (int i = 0; i < kLimbCount; ++i) {
    Goal& g = goals_[i];
    g.positionWeight = g.rotationWeight = 0.0f;
    g.positionSet = g.rotationSet = false;
    hints_[i].weight = 0.0f;
    hints_[i].positionSet = false;
  }
  lookAtWeight_ = 0.0f;
  boneOverrides_.clear();
}

// The order matters: old goals are cleared, components then place new ones through onIK, and only
// after that is the rig solved. With no layer asking for IK, none of this happens.
void AnimController::runIK() {
  if (!graph_ || !bound_ || !isActiveAndEnabled()) return;
  // One pass a frame, however many layers ask for it: a bend that multiplies a bone's current
  // rotation must not be applied once per layer. It carries the first asking layer's index.
  int layer = -1;
  for (int l = 0; l < layerCount() && layer < 0; ++l)
    if (graph_->layer(l).ikPass) layer = l;
  if (layer < 0) return;
  resetGoals();
  const auto& comps = node().components();
  // An index with the size read on each turn, not an iterator, so the loop stays valid if a
  // callback makes the list grow.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (c == this || node().isRemoved(c) || !c->isActiveAndEnabled() || !c->started()) continue;
    guarded(*c, "onIK", [&] { c->onIK(layer); });
  }
  // Callbacks run on any rig, but goals and bone overrides are applied only to a humanoid one.
  if (isHuman()) solveIK();
}

// Prefers the rotation held in the bone's animation slot over the one on its transform, which IK
// or an override may have changed. A bone with no slot uses its transform, and one with neither
// gives identity.
Quaternion AnimController::animatedLocalRotation(Bone b) const {
  auto i = static_cast<size_t>(b);
  if (i < boneSlot_.size() && boneSlot_[i] >= 0) return slots_[static_cast<size_t>(boneSlot_[i])].rot;
  const Transform* t = boneTransform(b);
  return t ? t->localRotation() : Quaternion::identity();
}

// Works from the trunk outwards. Look-at goes first because turning the spine carries the arms
// along, and limb goals solved before it would be pulled off target. Bone overrides come last and
// so replace whatever the earlier steps left on those bones.
void AnimController::solveIK() {
  if (lookAtWeight_ > 0.0f) {
    ik::LookAtBones b;
    b.body[0] = boneTransform(Bone::Spine);
    b.body[1] = boneTransform(Bone::Chest);
    b.body[2] = boneTransform(Bone::UpperChest);
    b.neck = boneTransform(Bone::Neck);
    b.head = boneTransform(Bone::Head);
    ik::lookAt(b, lookAtPoint_, lookAtWeight_, lookAtBody_, lookAtHead_, lookAtClamp_);
  }
  Vector3 right = transform().right();
  for (int i = 0; i < kLimbCount; ++i) {
    const Goal& g = goals_[i];
    if (g.positionWeight <= 0.0f && g.rotationWeight <= 0.0f) continue;
    Limb limb = static_cast<Limb>(i);
    LimbBones lb = limbBones(limb);
    Transform *u = boneTransform(lb.upper), *m = boneTransform(lb.middle), *e = boneTransform(lb.end);
    // A limb needs all three bones; a rig lacking one skips that limb and goes on to the rest.
    if (!u || !m || !e) continue;
    // A goal never placed in this pass is where the bone already is: nothing to solve.
    bool solved = false;
    Quaternion middleWorld;
    if (g.positionWeight > 0.0f && g.positionSet) {
      // A partial weight moves the target, not the solved pose: with the bone at x = 0, the goal
      // at x = 8 and weight 0.25, the solver reaches for x = 2. The start is the bone's place
      // after look-at.
      Vector3 target = g.positionWeight >= 1.0f ? g.position : Vector3::lerp(e->position(), g.position, g.positionWeight);
      const Hint& h = hints_[i];
      bool hinted = h.weight > 0.0f && h.positionSet;
      // Knees open backwards, elbows forwards: about the body's right axis, opposite ways.
      bool leg = limb == Limb::LeftFoot || limb == Limb::RightFoot;
      ik::solveTwoBone(*u, *m, *e, target, hinted ? &h.position : nullptr, h.weight, leg ? -right : right, &middleWorld);
      solved = true;
    }
    if (g.rotationWeight > 0.0f && g.rotationSet) {
      // Right after a solve, the end bone's world rotation is built from the middle rotation the
      // solver handed back. That holds only if the middle bone is its direct parent; otherwise, or
      // when no position was solved, the transform's own world rotation is used.
      if (solved && e->parent() == m) {
        Quaternion endWorld = middleWorld * e->localRotation();
        // The blend is done in world space, then the inverse of the parent's rotation turns it
        // back into a local one. At weight 1 the end bone's world rotation is exactly the goal's.
        e->setLocalRotation(Quaternion::inverse(middleWorld) * Quaternion::slerp(endWorld, g.rotation, g.rotationWeight));
      } else {
        e->setRotation(Quaternion::slerp(e->rotation(), g.rotation, g.rotationWeight));
      }
    }
  }
  // Applied in full, with no weight. Overriding a bone higher up a limb also moves the hand or
  // foot below it away from a goal solved above.
  for (const auto& [bone, rot] : boneOverrides_)
    if (Transform* t = boneTransform(static_cast<Bone>(bone))) t->setLocalRotation(rot);
}


}  // namespace engine
