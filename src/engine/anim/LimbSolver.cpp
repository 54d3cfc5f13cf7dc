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

void solveTwoBone(Transform& upper, Transform& middle, Transform& end, const Vector3& target, const Vector3* hint,
                  float hintWeight, const Vector3& bendAxis) {
  Vector3 a = upper.position(), b = middle.position(), c = end.position();
  float lab = (b - a).magnitude(), lbc = (c - b).magnitude();
  if (lab < 1e-6f || lbc < 1e-6f) return;
  Vector3 toTarget = target - a;
  float reach = mathf::clamp(toTarget.magnitude(), std::fabs(lab - lbc) + 1e-5f, lab + lbc);

  // 1. Open or close the middle joint so that the chain spans the distance to the target.
  Vector3 ba = a - b, bc = c - b;
  float current = angleBetweenRadians(ba, bc);
  float wanted = std::acos(mathf::clamp((lab * lab + lbc * lbc - reach * reach) / (2.0f * lab * lbc), -1.0f, 1.0f));
  Vector3 axis = Vector3::cross(ba, bc);
  if (axis.sqrMagnitude() < 1e-10f * lab * lab * lbc * lbc) axis = bendAxis;
  if (axis.sqrMagnitude() > 1e-12f && std::fabs(wanted - current) > 1e-6f)
    middle.setRotation(Quaternion::angleAxis((wanted - current) * kRad2Deg, axis.normalized()) * middle.rotation());

  // 2. Swing the whole limb about the upper joint onto the target.
  if (toTarget.sqrMagnitude() < 1e-12f) return;
  c = end.position();
  upper.setRotation(Quaternion::fromToRotation(c - a, toTarget) * upper.rotation());

  // 3. Twist about the line to the target so that the middle joint points at the hint.
  if (!hint || hintWeight <= 0.0f) return;
  Vector3 n = toTarget.normalized();
  Vector3 pb = Vector3::projectOnPlane(middle.position() - a, n);
  Vector3 ph = Vector3::projectOnPlane(*hint - a, n);
  if (pb.sqrMagnitude() < 1e-10f || ph.sqrMagnitude() < 1e-10f) return;
  float twist = Vector3::signedAngle(pb, ph, n) * mathf::clamp01(hintWeight);
  upper.setRotation(Quaternion::angleAxis(twist, n) * upper.rotation());
}

namespace {
// The turn that brings the head's forward onto point, limited to maxDegrees.
Quaternion headTurn(const Transform& head, const Vector3& point, float maxDegrees) {
  Vector3 to = point - head.position();
  if (to.sqrMagnitude() < 1e-10f) return Quaternion::identity();
  Quaternion full = Quaternion::fromToRotation(head.forward(), to);
  float angle = Quaternion::angle(Quaternion::identity(), full);
  if (angle > maxDegrees && angle > 1e-4f) full = Quaternion::slerp(Quaternion::identity(), full, maxDegrees / angle);
  return full;
}
void turnBy(Transform& t, const Quaternion& full, float fraction) {
  if (fraction <= 0.0f) return;
  t.setRotation(Quaternion::slerp(Quaternion::identity(), full, std::min(fraction, 1.0f)) * t.rotation());
}
}  // namespace

void lookAt(const LookAtBones& bones, const Vector3& point, float weight, float body, float head, float clamp) {
  if (!bones.head || weight <= 0.0f) return;
  weight = mathf::clamp01(weight);
  float maxDegrees = 180.0f * (1.0f - mathf::clamp01(clamp));
  int bodyCount = 0;
  for (Transform* t : bones.body)
    if (t) ++bodyCount;
  if (bodyCount > 0 && body > 0.0f) {
    // Each body bone takes an equal share of the body's part of the turn.
    Quaternion full = headTurn(*bones.head, point, maxDegrees);
    float share = mathf::clamp01(body) * weight / static_cast<float>(bodyCount);
    for (Transform* t : bones.body)
      if (t) turnBy(*t, full, share);
  }
  if (head > 0.0f) {
    Quaternion rest = headTurn(*bones.head, point, maxDegrees);
    float h = mathf::clamp01(head) * weight;
    if (bones.neck) {
      turnBy(*bones.neck, rest, h * 0.4f);
      rest = headTurn(*bones.head, point, maxDegrees);
      h = h * 0.6f / (1.0f - h * 0.4f + 1e-6f);
    }
    turnBy(*bones.head, rest, h);
  }
}

}  // namespace engine::ik
