#include "engine/anim/LimbSolver.h"

#include <algorithm>
#include <cmath>

namespace engine::ik {

namespace {
float angleBetweenRadians(const Vector3& a, const Vector3& b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-12f) return 0.0f;
  return std::acos(mathf::clamp(Vector3::dot(a, b) / d, -1.0f, 1.0f));
}
}  // namespace

namespace {
struct WorldPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale{1, 1, 1};
};
// Position, rotation and scale in one walk up the tree.
WorldPose worldPose(const Transform& t) {
  WorldPose w{t.localPosition(), t.localRotation(), t.localScale()};
  for (const Transform* a = t.parent(); a; a = a->parent()) {
    w.position = a->localRotation() * Vector3::scale(a->localScale(), w.position) + a->localPosition();
    w.rotation = a->localRotation() * w.rotation;
    w.scale = Vector3::scale(a->localScale(), w.scale);
  }
  return w;
}
// The pose of a child from its parent's, without walking the tree again.
WorldPose childPose(const WorldPose& parent, const Transform& child) {
  return {parent.position + parent.rotation * Vector3::scale(parent.scale, child.localPosition()),
          parent.rotation * child.localRotation(), Vector3::scale(parent.scale, child.localScale())};
}
WorldPose poseBelow(const WorldPose& parentPose, const Transform& parent, const Transform& child) {
  return child.parent() == &parent ? childPose(parentPose, child) : worldPose(child);
}
Quaternion parentRotation(const Transform& t) {
  const Transform* p = t.parent();
  return p ? worldPose(*p).rotation : Quaternion::identity();
}
}  // namespace

void solveTwoBone(Transform& upper, Transform& middle, Transform& end, const Vector3& target, const Vector3* hint,
                  float hintWeight, const Vector3& bendAxis, Quaternion* middleWorldRotation) {
  // The limb is solved on world poses read once; each turn is then written as a local rotation.
  WorldPose u = worldPose(upper);
  WorldPose m = poseBelow(u, upper, middle);
  Vector3 a = u.position, b = m.position, c = poseBelow(m, middle, end).position;
  Quaternion upperParent = (u.rotation * Quaternion::inverse(upper.localRotation())).normalized();
  Quaternion middleParent = middle.parent() == &upper ? u.rotation : parentRotation(middle);
  auto finish = [&] {
    if (middleWorldRotation) *middleWorldRotation = m.rotation;
  };
  float lab = (b - a).magnitude(), lbc = (c - b).magnitude();
  if (lab < 1e-6f || lbc < 1e-6f) return finish();
  Vector3 toTarget = target - a;
  float reach = mathf::clamp(toTarget.magnitude(), std::fabs(lab - lbc) + 1e-5f, lab + lbc);

  // 1. Open or close the middle joint so that the chain spans the distance to the target.
  Vector3 ba = a - b, bc = c - b;
  float current = angleBetweenRadians(ba, bc);
  float wanted = std::acos(mathf::clamp((lab * lab + lbc * lbc - reach * reach) / (2.0f * lab * lbc), -1.0f, 1.0f));
  Vector3 axis = Vector3::cross(ba, bc);
  if (axis.sqrMagnitude() < 1e-10f * lab * lab * lbc * lbc) axis = bendAxis;
  if (axis.sqrMagnitude() > 1e-12f && std::fabs(wanted - current) > 1e-6f) {
    Quaternion bend = Quaternion::angleAxis((wanted - current) * kRad2Deg, axis.normalized());
    m.rotation = (bend * m.rotation).normalized();
    middle.setLocalRotation(Quaternion::inverse(middleParent) * m.rotation);
    c = b + bend * bc;
  }

  // 2. Swing the whole limb about the upper joint onto the target.
  if (toTarget.sqrMagnitude() < 1e-12f) return finish();
  Quaternion swing = Quaternion::fromToRotation(c - a, toTarget);
  u.rotation = (swing * u.rotation).normalized();
  m.rotation = (swing * m.rotation).normalized();
  b = a + swing * (b - a);

  // 3. Twist about the line to the target so that the middle joint points at the hint.
  if (hint && hintWeight > 0.0f) {
    Vector3 n = toTarget.normalized();
    Vector3 pb = Vector3::projectOnPlane(b - a, n);
    Vector3 ph = Vector3::projectOnPlane(*hint - a, n);
    if (pb.sqrMagnitude() > 1e-10f && ph.sqrMagnitude() > 1e-10f) {
      Quaternion twist = Quaternion::angleAxis(Vector3::signedAngle(pb, ph, n) * mathf::clamp01(hintWeight), n);
      u.rotation = (twist * u.rotation).normalized();
      m.rotation = (twist * m.rotation).normalized();
    }
  }
  upper.setLocalRotation(Quaternion::inverse(upperParent) * u.rotation);
  finish();
}

namespace {
// The turn that brings the head's forward onto point, limited to maxDegrees.
Quaternion headTurn(const WorldPose& head, const Vector3& point, float maxDegrees) {
  Vector3 to = point - head.position;
  if (to.sqrMagnitude() < 1e-10f) return Quaternion::identity();
  Quaternion full = Quaternion::fromToRotation(head.rotation * Vector3::forward(), to);
  float angle = Quaternion::angle(Quaternion::identity(), full);
  if (angle > maxDegrees && angle > 1e-4f) full = Quaternion::slerp(Quaternion::identity(), full, maxDegrees / angle);
  return full;
}
// Turns t, whose pose is w, by a fraction of full about its own position; the head below it
// turns along, and so does w.
void turnBy(Transform& t, WorldPose& w, const Quaternion& full, float fraction, WorldPose& head) {
  if (fraction <= 0.0f) return;
  Quaternion q = Quaternion::slerp(Quaternion::identity(), full, std::min(fraction, 1.0f));
  Quaternion parent = w.rotation * Quaternion::inverse(t.localRotation());
  w.rotation = (q * w.rotation).normalized();
  t.setLocalRotation(Quaternion::inverse(parent) * w.rotation);
  head.position = w.position + q * (head.position - w.position);
  head.rotation = (q * head.rotation).normalized();
}
}  // namespace

void lookAt(const LookAtBones& bones, const Vector3& point, float weight, float body, float head, float clamp) {
  if (!bones.head || weight <= 0.0f) return;
  weight = mathf::clamp01(weight);
  float maxDegrees = 180.0f * (1.0f - mathf::clamp01(clamp));
  // The bones from the spine to the head, each the child of the one before in our rigs; their
  // poses are followed down the chain as they turn rather than looked up again.
  Transform* chain[5];
  int n = 0;
  for (Transform* t : bones.body)
    if (t) chain[n++] = t;
  int bodyCount = n;
  if (bones.neck) chain[n++] = bones.neck;
  chain[n++] = bones.head;
  WorldPose poses[5];
  poses[0] = worldPose(*chain[0]);
  for (int i = 1; i < n; ++i) poses[i] = poseBelow(poses[i - 1], *chain[i - 1], *chain[i]);
  WorldPose h = poses[n - 1];
  auto turn = [&](int i, const Quaternion& full, float fraction) {
    if (fraction <= 0.0f) return;
    turnBy(*chain[i], poses[i], full, fraction, h);
    for (int j = i + 1; j < n; ++j) poses[j] = poseBelow(poses[j - 1], *chain[j - 1], *chain[j]);
    h = poses[n - 1];
  };
  if (bodyCount > 0 && body > 0.0f) {
    // Each body bone takes an equal share of the body's part of the turn.
    Quaternion full = headTurn(h, point, maxDegrees);
    float share = mathf::clamp01(body) * weight / static_cast<float>(bodyCount);
    for (int i = 0; i < bodyCount; ++i) turn(i, full, share);
  }
  if (head > 0.0f) {
    float amount = mathf::clamp01(head) * weight;
    if (bones.neck) {
      turn(n - 2, headTurn(h, point, maxDegrees), amount * 0.4f);
      amount = amount * 0.6f / (1.0f - amount * 0.4f + 1e-6f);
    }
    turn(n - 1, headTurn(h, point, maxDegrees), amount);
  }
}

}  // namespace engine::ik
