/*
 * Plane, box and view frustum maths for picking and culling. Boxes are stored as centre and half
 * size, and the operations that grow or compare them go through their corners. Frustum planes are
 * taken from a clip matrix with inward normals, and the two tests at the end depend on that
 * direction.
 */
#include "engine/render/Geometry.h"

#include <algorithm>

namespace engine {

Plane Plane::fromNormalAndPoint(const Vector3& normal, const Vector3& point) {
  Vector3 n = normal.normalized();
  // The offset makes dot(n, p) + d zero at the point: normal (0, 2, 0) through (0, 3, 0) gives n =
  // (0, 1, 0) and d = -3.
  return {n, -Vector3::dot(n, point)};
}

Plane Plane::fromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
  // Swapping b and c flips the normal.
  return fromNormalAndPoint(Vector3::cross(b - a, c - a), a);
}

bool Plane::raycast(const Ray& ray, float& enter) const {
  float denom = Vector3::dot(ray.direction, normal);
  float num = -signedDistance(ray.origin);
  // A ray parallel to the plane has no single crossing, and dividing would blow up.
  if (std::fabs(denom) < 1e-8f) {
    enter = 0;
    return false;
  }
  enter = num / denom;
  // From height 5 straight down onto the ground, -5 / -1 gives 5. A plane behind the origin leaves
  // a negative enter and returns false, as does a ray starting on the plane.
  return enter > 0.0f;
}

// Expects mn to be no greater than mx on each axis, or the extents turn negative.
Bounds Bounds::fromMinMax(const Vector3& mn, const Vector3& mx) {
  Bounds b;
  b.center = (mn + mx) * 0.5f;
  b.extents = (mx - mn) * 0.5f;
  return b;
}

void Bounds::encapsulate(const Vector3& p) {
  *this = fromMinMax(Vector3::min(min(), p), Vector3::max(max(), p));
}

void Bounds::encapsulate(const Bounds& b) {
  *this = fromMinMax(Vector3::min(min(), b.min()), Vector3::max(max(), b.max()));
}

bool Bounds::contains(const Vector3& p) const {
  Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes that merely touch count as intersecting.
bool Bounds::intersects(const Bounds& b) const {
  Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
  return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z && hi.z >= blo.z;
}

Bounds Bounds::transformed(const Matrix4x4& m) const {
  // The new half size is the absolute matrix applied to the old one: exact for boxes.
  Bounds out;
  // Translation moves the centre alone; the extents use just the 3x3 part. A quarter turn about z
  // makes half size (2, 1, 1) into (1, 2, 1).
  out.center = m.multiplyPoint3x4(center);
  for (int r = 0; r < 3; ++r)
    out.extents[r] = std::fabs(m.at(r, 0)) * extents.x + std::fabs(m.at(r, 1)) * extents.y +
                     std::fabs(m.at(r, 2)) * extents.z;
  return out;
}

FrustumPlanes frustumPlanesOf(const Matrix4x4& m) {
  // Rows of the clip matrix combined (Gribb and Hartmann); normals point inwards.
  auto row = [&](int r) { return Vector4(m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)); };
  Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // A point is in view when -w <= x <= w, so r3 + r0 and r3 - r0 must both be non-negative on it;
  // y and z work alike.
  Vector4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  FrustumPlanes out;
  for (int i = 0; i < 6; ++i) {
    Vector3 n = raw[i].xyz();
    float len = n.magnitude();
    if (len <= 0.0f) len = 1.0f;
    // Dividing the offset too keeps signed distances in world units.
    out[static_cast<size_t>(i)] = Plane(n / len, raw[i].w / len);
  }
  return out;
}

bool insideAllPlanes(const FrustumPlanes& planes, const Vector3& p) {
  return std::all_of(planes.begin(), planes.end(), [&](const Plane& pl) { return pl.signedDistance(p) >= 0.0f; });
}

bool boundsTouchPlanes(const FrustumPlanes& planes, const Bounds& b) {
  for (const Plane& pl : planes) {
    // The box corner furthest along the normal; if even that is behind, the box is out.
    Vector3 far = b.center + Vector3(pl.normal.x >= 0 ? b.extents.x : -b.extents.x,
                                     pl.normal.y >= 0 ? b.extents.y : -b.extents.y,
                                     pl.normal.z >= 0 ? b.extents.z : -b.extents.z);
    if (pl.signedDistance(far) < 0.0f) return false;
  }
  // A false is certain, but a box outside near a frustum corner can still reach this line.
  return true;
}

}  // namespace engine
