#pragma once
// Planes and boxes for cameras, picking and culling (Ray is in math).
#include <array>

#include "engine/math/Math.h"

namespace engine {

// Points p with dot(normal, p) + distance == 0; the normal side is "inside" for frustum tests.
struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;

  Plane() = default;
  Plane(const Vector3& n, float d) : normal(n), distance(d) {}
  // The plane through point with the given normal (normalised here).
  static Plane fromNormalAndPoint(const Vector3& normal, const Vector3& point);
  // The plane through three points, normal by the left-hand winding a -> b -> c.
  static Plane fromPoints(const Vector3& a, const Vector3& b, const Vector3& c);

  float signedDistance(const Vector3& p) const { return Vector3::dot(normal, p) + distance; }
  // True when p is on the normal's side (strictly).
  bool getSide(const Vector3& p) const { return signedDistance(p) > 0.0f; }
  Vector3 closestPoint(const Vector3& p) const { return p - normal * signedDistance(p); }
  // Distance along the ray to the plane; false when parallel or behind the origin.
  bool raycast(const Ray& ray, float& enter) const;
};

// Axis-aligned box by centre and half size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  Bounds() = default;
  Bounds(const Vector3& c, const Vector3& size) : center(c), extents(size * 0.5f) {}
  static Bounds fromMinMax(const Vector3& min, const Vector3& max);

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  // Grows the box to take in the point (or the other box).
  void encapsulate(const Vector3& p);
  void encapsulate(const Bounds& b);
  void expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
  bool contains(const Vector3& p) const;
  bool intersects(const Bounds& b) const;
  // The box around this one after the matrix (a world-space box from a local one).
  Bounds transformed(const Matrix4x4& m) const;
};

// Left, right, bottom, top, near, far; normals point into the frustum.
using FrustumPlanes = std::array<Plane, 6>;
enum FrustumSide { kFrustumLeft = 0, kFrustumRight, kFrustumBottom, kFrustumTop, kFrustumNear, kFrustumFar };

// Planes of a view-projection matrix (clip z in [-1, 1]).
FrustumPlanes frustumPlanesOf(const Matrix4x4& viewProjection);
// Inside or on every plane (signed distance >= 0 to all six).
bool insideAllPlanes(const FrustumPlanes& planes, const Vector3& p);
// False only when the box lies wholly behind some plane (the usual conservative test).
bool boundsTouchPlanes(const FrustumPlanes& planes, const Bounds& b);

}  // namespace engine
