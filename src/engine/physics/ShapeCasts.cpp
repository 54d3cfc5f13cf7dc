#include "engine/physics/ShapeCasts.h"

#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

// Doubles inside: a ray of a hundred metres at a ball of a few centimetres loses nothing.
struct D3 {
  double x = 0, y = 0, z = 0;
  double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 toD(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 toF(const D3& v) { return btVector3(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)); }

// A cast in a shape's own frame: from p along d, for t from 0 to tMax (fractions of the cast).
struct LocalCast {
  D3 p, d;
  double tMax;
};

struct LocalHit {
  double t = 0;
  D3 normal;  // outward, unit
  D3 point;   // on the shape's surface
};

// Where the cast enters the box |x_i| <= h_i; nothing when it starts inside or on it.
bool castBox(const LocalCast& c, const D3& h, LocalHit& out) {
  double enter = 0, exit = c.tMax;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(c.d[i]) < 1e-15) {
      if (std::fabs(c.p[i]) > h[i]) return false;
      continue;
    }
    const double inv = 1.0 / c.d[i];
    double t0 = (-h[i] - c.p[i]) * inv, t1 = (h[i] - c.p[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      axis = i;
    }
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  if (axis < 0) return false;
  out.t = enter;
  out.normal = {};
  out.normal[axis] = c.d[axis] > 0 ? -1.0 : 1.0;
  out.point = c.p + c.d * enter;
  return true;
}

// Where the cast enters the ball of radius r about the origin; nothing from inside it.
bool castBall(const LocalCast& c, double r, LocalHit& out) {
  const double a = dot(c.d, c.d), b = dot(c.p, c.d);
  if (a < 1e-30 || b >= 0 || dot(c.p, c.p) <= r * r) return false;
  // Through the closest approach, which stays exact far from the ball.
  const D3 across = c.p - c.d * (b / a);
  const double disc = r * r - dot(across, across);
  if (disc < 0) return false;
  const double t = std::max(0.0, (-b - std::sqrt(disc * a)) / a);
  if (t > c.tMax) return false;
  out.t = t;
  out.point = c.p + c.d * t;
  out.normal = out.point * (1.0 / r);
  return true;
}

// The capsule around the segment from -hh to hh on the given axis; nothing from inside it.
// The capsule is its side and its two balls: the cast enters it where it first enters one.
bool castCapsule(const LocalCast& c, int axis, double hh, double r, LocalHit& out) {
  D3 onAxis;
  onAxis[axis] = std::clamp(c.p[axis], -hh, hh);
  const D3 off = c.p - onAxis;
  if (dot(off, off) <= r * r) return false;
  bool found = false;
  D3 pp = c.p, dp = c.d;
  pp[axis] = dp[axis] = 0;
  const double a = dot(dp, dp), b = dot(pp, dp);
  if (a > 1e-30 && b < 0 && dot(pp, pp) > r * r) {
    const D3 across = pp - dp * (b / a);
    const double disc = r * r - dot(across, across);
    if (disc >= 0) {
      const double t = std::max(0.0, (-b - std::sqrt(disc * a)) / a);
      const double along = c.p[axis] + c.d[axis] * t;
      if (t <= c.tMax && std::fabs(along) <= hh) {
        out.t = t;
        out.point = c.p + c.d * t;
        out.normal = (pp + dp * t) * (1.0 / r);
        found = true;
      }
    }
  }
  for (double end : {-hh, hh}) {
    D3 centre;
    centre[axis] = end;
    LocalHit h;
    if (castBall({c.p - centre, c.d, found ? out.t : c.tMax}, r, h) && (!found || h.t < out.t)) {
      out = h;
      out.point = h.point + centre;
      found = true;
    }
  }
  return found;
}

// A ball of radius r cast at the box |x_i| <= h_i: the cast of its centre at the box grown by
// r with rounded edges, which is three boxes grown along one axis each and twelve capsules
// along the edges. The reported point is on the box itself.
bool castBallAtBox(const LocalCast& c, const D3& h, double r, LocalHit& out) {
  D3 outside;
  for (int i = 0; i < 3; ++i) outside[i] = std::max(0.0, std::fabs(c.p[i]) - h[i]);
  if (dot(outside, outside) <= r * r) return false;
  const D3 grown{h.x + r, h.y + r, h.z + r};
  LocalHit first;
  bool startsInGrown = std::fabs(c.p.x) <= grown.x && std::fabs(c.p.y) <= grown.y && std::fabs(c.p.z) <= grown.z;
  if (!startsInGrown) {
    if (!castBox(c, grown, first)) return false;
    int beyond = 0;
    for (int i = 0; i < 3; ++i) beyond += std::fabs(first.point[i]) > h[i] ? 1 : 0;
    if (beyond <= 1) {  // on a face
      out.t = first.t;
      out.normal = first.normal;
      out.point = first.point - first.normal * r;
      return true;
    }
  }
  // By an edge or a corner: the nearest of the parts.
  bool found = false;
  double best = c.tMax;
  auto take = [&](const LocalHit& hit) {
    if (found && hit.t >= best) return;
    found = true;
    best = hit.t;
    out.t = hit.t;
  };
  for (int k = 0; k < 3; ++k) {
    D3 slab = h;
    slab[k] += r;
    LocalHit hit;
    if (castBox({c.p, c.d, best}, slab, hit)) take(hit);
  }
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    for (double si : {-1.0, 1.0})
      for (double sj : {-1.0, 1.0}) {
        D3 centre;
        centre[i] = si * h[i];
        centre[j] = sj * h[j];
        LocalHit hit;
        if (castCapsule({c.p - centre, c.d, best}, k, h[k], r, hit)) take(hit);
      }
  }
  if (!found) return false;
  const D3 at = c.p + c.d * out.t;
  D3 onBox;
  for (int i = 0; i < 3; ++i) onBox[i] = std::clamp(at[i], -h[i], h[i]);
  D3 n = at - onBox;
  const double len = std::sqrt(dot(n, n));
  out.normal = len > 1e-9 ? n * (1.0 / len) : D3{};
  out.point = onBox;
  return true;
}

enum class Cast { Miss, Hit, General };

// A cast of a point (radius 0) or a ball at one convex shape placed at w.
Cast castAtConvex(const btCollisionShape& shape, const btTransform& w, const btVector3& from, const btVector3& to, double radius,
                  double tMax, LocalHit& out, btVector3& worldNormal, btVector3& worldPoint) {
  const btMatrix3x3& basis = w.getBasis();
  const btVector3 pLocal = (from - w.getOrigin()) * basis;  // the transpose turns back
  const btVector3 dLocal = (to - from) * basis;
  const LocalCast c{toD(pLocal), toD(dLocal), tMax};
  bool hit = false;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const auto& box = static_cast<const btBoxShape&>(shape);
      if (radius <= 0) {
        hit = castBox(c, toD(box.getHalfExtentsWithMargin()), out);
        break;
      }
      // Bullet's sweeps see a box as its inner box grown by its margin, edges rounded: so do we.
      const double margin = box.getMargin();
      hit = castBallAtBox(c, toD(box.getHalfExtentsWithoutMargin()), radius + margin, out);
      if (hit) out.point = out.point + out.normal * margin;
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const double r = static_cast<const btSphereShape&>(shape).getRadius();
      hit = castBall(c, r + radius, out);
      if (hit) out.point = out.normal * r;
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      const double r = cap.getRadius();
      hit = castCapsule(c, cap.getUpAxis(), cap.getHalfHeight(), r + radius, out);
      if (hit) out.point = out.point - out.normal * radius;
      break;
    }
    default:
      return Cast::General;
  }
  if (!hit) return Cast::Miss;
  worldNormal = basis * toF(out.normal);
  worldPoint = w * toF(out.point);
  return Cast::Hit;
}

// Whether a shape's axis (a column of its world basis) stands along the world's up closely
// enough for the exact capsule casts.
bool upright(const btVector3& axis) { return std::fabs(axis.y()) >= 1.0 - 1e-6; }

// An upright capsule (its caps' centres hh above and below its centre, radius r) cast without
// turning: a ball of radius r cast at the shape grown by the capsule's axis. That is a box again
// for a box standing on one of its axes, and a longer upright capsule for a sphere or an upright
// capsule; anything else goes to Bullet. Unlike a ball's cast, a start already touching the
// shape while moving into it stops there (as Bullet's cast stops a character mover).
Cast castCapsuleAtConvex(const btCollisionShape& shape, const btTransform& w, const btVector3& from, const btVector3& to,
                         double r, double hh, double tMax, LocalHit& out, btVector3& worldNormal, btVector3& worldPoint) {
  const btMatrix3x3& basis = w.getBasis();
  // The grown shape is cast at in its own frame, a box's or one along the world's axes.
  LocalCast c;
  D3 grown;             // the grown box's half extents
  int axis = -1;        // the box's axis along the world's up, or -1 for the capsule
  double capsuleHalf = 0, capsuleRadius = 0, targetRadius = 0, targetHalf = 0;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      for (int k = 0; k < 3 && axis < 0; ++k)
        if (upright(basis.getColumn(k))) axis = k;
      if (axis < 0) return Cast::General;
      const auto& box = static_cast<const btBoxShape&>(shape);
      grown = toD(box.getHalfExtentsWithoutMargin());
      grown[axis] += hh;
      capsuleRadius = r + box.getMargin();
      c = {toD((from - w.getOrigin()) * basis), toD((to - from) * basis), tMax};
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE:
    case CAPSULE_SHAPE_PROXYTYPE: {
      if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        targetRadius = static_cast<const btSphereShape&>(shape).getRadius();
      } else {
        const auto& cap = static_cast<const btCapsuleShape&>(shape);
        if (!upright(basis.getColumn(cap.getUpAxis()))) return Cast::General;
        targetRadius = cap.getRadius();
        targetHalf = cap.getHalfHeight();
      }
      capsuleHalf = hh + targetHalf;
      capsuleRadius = r + targetRadius;
      c = {toD(from - w.getOrigin()), toD(to - from), tMax};
      break;
    }
    default:
      return Cast::General;
  }

  // Already touching where it starts: a hit there when moving in, none when moving out.
  D3 nearest;
  if (axis >= 0) {
    for (int i = 0; i < 3; ++i) nearest[i] = std::clamp(c.p[i], -grown[i], grown[i]);
  } else {
    nearest.y = std::clamp(c.p.y, -capsuleHalf, capsuleHalf);
  }
  const D3 off = c.p - nearest;
  const double offLength = std::sqrt(dot(off, off));
  bool hit = false;
  if (offLength <= capsuleRadius) {
    D3 n;
    if (offLength > 1e-9) {
      n = off * (1.0 / offLength);
    } else if (axis >= 0) {
      // The centre inside the box itself: out through the nearest face.
      int best = 0;
      for (int i = 1; i < 3; ++i)
        if (grown[i] - std::fabs(c.p[i]) < grown[best] - std::fabs(c.p[best])) best = i;
      n[best] = c.p[best] < 0 ? -1.0 : 1.0;
    } else {
      const double dl = std::sqrt(dot(c.d, c.d));
      if (dl < 1e-12) return Cast::Miss;
      n = c.d * (-1.0 / dl);
    }
    if (dot(n, c.d) >= 0) return Cast::Miss;
    out.t = 0;
    out.normal = n;
    hit = true;
  } else if (axis >= 0) {
    hit = castBallAtBox(c, grown, capsuleRadius, out);
  } else {
    hit = castCapsule(c, 1, capsuleHalf, capsuleRadius, out);
  }
  if (!hit) return Cast::Miss;

  // Where the capsule touches: the middle of the stretch its axis shares with the shape's along
  // the up axis (a side against a wall touches along a line), pushed out to the surface.
  const D3 centre = c.p + c.d * out.t;
  const int up = axis >= 0 ? axis : 1;
  const double shapeHalf = axis >= 0 ? grown[axis] - hh : targetHalf;
  const double lo = std::max(-shapeHalf, centre[up] - hh), hi = std::min(shapeHalf, centre[up] + hh);
  D3 point;
  if (axis >= 0) {
    for (int i = 0; i < 3; ++i) point[i] = std::clamp(centre[i] - out.normal[i] * capsuleRadius, -grown[i], grown[i]);
    point[up] = lo <= hi ? 0.5 * (lo + hi) : std::clamp(centre[up], -shapeHalf, shapeHalf);
    point = point + out.normal * (capsuleRadius - r);
    worldNormal = basis * toF(out.normal);
    worldPoint = w * toF(point);
  } else {
    point.y = lo <= hi ? 0.5 * (lo + hi) : std::clamp(centre.y, -shapeHalf, shapeHalf);
    point = point + out.normal * targetRadius;
    worldNormal = toF(out.normal);
    worldPoint = w.getOrigin() + toF(point);
  }
  return Cast::Hit;
}

// Whether castCapsuleAtConvex works out every part of an exact compound placed at w.
bool capsuleExactParts(const btCollisionShape& s, const btTransform& w) {
  const auto& c = static_cast<const btCompoundShape&>(s);
  for (int i = 0; i < c.getNumChildShapes(); ++i) {
    const btCollisionShape& part = *c.getChildShape(i);
    const btMatrix3x3 basis = w.getBasis() * c.getChildTransform(i).getBasis();
    if (part.getShapeType() == BOX_SHAPE_PROXYTYPE) {
      bool standing = false;
      for (int k = 0; k < 3; ++k) standing = standing || upright(basis.getColumn(k));
      if (!standing) return false;
    } else if (part.getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
      if (!upright(basis.getColumn(static_cast<const btCapsuleShape&>(part).getUpAxis()))) return false;
    }
  }
  return true;
}

bool exactShape(const btCollisionShape& s) {
  const int t = s.getShapeType();
  return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
}

// Compounds whose every part is worked out exactly are cast part by part, as Bullet does.
bool exactCompound(const btCollisionShape& s) {
  if (s.getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  const auto& c = static_cast<const btCompoundShape&>(s);
  for (int i = 0; i < c.getNumChildShapes(); ++i)
    if (!exactShape(*c.getChildShape(i))) return false;
  return true;
}

}  // namespace

CastWalk::CastWalk(const btVector3& a, const btVector3& b) : from(a), to(b) {
  btVector3 dir = b - a;
  dir.normalize();
  for (int i = 0; i < 3; ++i) {
    m_rayDirectionInverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
    m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
  }
  m_lambda_max = dir.dot(b - a);
}

// A dynamic body's box is refreshed only when the next step begins, so it is not trusted.
bool CastWalk::reaches(const btBroadphaseProxy& proxy, float fractionLeft) const {
  if (!static_cast<const btCollisionObject*>(proxy.m_clientObject)->isStaticOrKinematicObject()) return true;
  const btVector3 bounds[2] = {proxy.m_aabbMin - boundsHigh, proxy.m_aabbMax - boundsLow};
  btScalar tmin;
  return btRayAabb2(from, m_rayDirectionInverse, m_signs, bounds, tmin, 0.0f, m_lambda_max * fractionLeft);
}

RayWalk::RayWalk(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& c)
    : CastWalk(a, b), cb(c) {}

bool RayWalk::process(const btBroadphaseProxy* proxy) {
  if (cb.m_closestHitFraction == 0.0f) return false;
  auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
  if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
  if (!reaches(*proxy, cb.m_closestHitFraction)) return true;
  const btCollisionShape& s = *o->getCollisionShape();
  const btTransform& w = o->getWorldTransform();
  if (exactShape(s)) {
    cast(o, s, w, -1);
  } else if (exactCompound(s)) {
    const auto& c = static_cast<const btCompoundShape&>(s);
    for (int i = 0; i < c.getNumChildShapes(); ++i) cast(o, *c.getChildShape(i), w * c.getChildTransform(i), i);
  } else {
    // (Most rays meet only shapes worked out above: the transforms are made when needed.)
    const btTransform fromT(btMatrix3x3::getIdentity(), from), toT(btMatrix3x3::getIdentity(), to);
    btCollisionWorld::rayTestSingle(fromT, toT, o, &s, w, cb);
  }
  return true;
}

void RayWalk::cast(const btCollisionObject* o, const btCollisionShape& s, const btTransform& w, int child) {
  LocalHit h;
  btVector3 n, point;
  if (castAtConvex(s, w, from, to, 0.0, cb.m_closestHitFraction, h, n, point) != Cast::Hit) return;
  const auto t = static_cast<float>(h.t);
  if (!(t < cb.m_closestHitFraction)) return;
  btCollisionWorld::LocalShapeInfo part{-1, child};
  btCollisionWorld::LocalRayResult r(o, child >= 0 ? &part : nullptr, n, t);
  cb.addSingleResult(r, true);
}

namespace {

struct SweepWalk : CastWalk {
  const btConvexShape& shape;
  btCollisionWorld::ConvexResultCallback& cb;
  btTransform fromT, toT;
  float allowedPenetration;
  double ball = -1;     // the radius when the cast shape is a ball or an upright capsule
  double capsule = -1;  // half the distance between an upright capsule's caps' centres
  SweepWalk(const btConvexShape& sh, const btTransform& a, const btTransform& b, btCollisionWorld::ConvexResultCallback& c,
            float allowed)
      : CastWalk(a.getOrigin(), b.getOrigin()), shape(sh), cb(c), fromT(a), toT(b), allowedPenetration(allowed) {
    btTransform turn(a.getRotation());
    shape.getAabb(turn, boundsLow, boundsHigh);
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) ball = static_cast<const btSphereShape&>(shape).getRadius();
    if (shape.getShapeType() == CAPSULE_SHAPE_PROXYTYPE && allowed == 0.0f) {
      const auto& cap = static_cast<const btCapsuleShape&>(shape);
      if (upright(a.getBasis().getColumn(cap.getUpAxis()))) {
        ball = cap.getRadius();
        capsule = cap.getHalfHeight();
      }
    }
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0.0f) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(o->getBroadphaseHandle())) return true;
    if (!reaches(*proxy, cb.m_closestHitFraction)) return true;
    const btCollisionShape& s = *o->getCollisionShape();
    const btTransform& w = o->getWorldTransform();
    if (ball > 0 && exactShape(s)) {
      cast(o, s, w, -1);
    } else if (ball > 0 && exactCompound(s) && (capsule < 0 || capsuleExactParts(s, w))) {
      const auto& c = static_cast<const btCompoundShape&>(s);
      for (int i = 0; i < c.getNumChildShapes(); ++i) cast(o, *c.getChildShape(i), w * c.getChildTransform(i), i);
    } else {
      general(o, s, w);
    }
    return true;
  }

  void general(const btCollisionObject* o, const btCollisionShape& s, const btTransform& w) {
    btCollisionWorld::objectQuerySingle(&shape, fromT, toT, const_cast<btCollisionObject*>(o), &s, w, cb, allowedPenetration);
  }

  void cast(const btCollisionObject* o, const btCollisionShape& s, const btTransform& w, int child) {
    LocalHit h;
    btVector3 n, point;
    const Cast got = capsule >= 0 ? castCapsuleAtConvex(s, w, from, to, ball, capsule, cb.m_closestHitFraction, h, n, point)
                                  : castAtConvex(s, w, from, to, ball, cb.m_closestHitFraction, h, n, point);
    if (got == Cast::General) {
      if (child < 0) general(o, s, w);  // (a compound's parts were all checked first)
      return;
    }
    if (got != Cast::Hit) return;
    const auto t = static_cast<float>(h.t);
    if (!(t < cb.m_closestHitFraction) || n.length2() < 1e-4f) return;
    btCollisionWorld::LocalShapeInfo part{-1, child};
    btCollisionWorld::LocalConvexResult r(o, child >= 0 ? &part : nullptr, n, point, t);
    cb.addSingleResult(r, true);
  }
};

}  // namespace

namespace {
// Whether the cast reaches a leaf's box, as the broadphase's walk tests it.
bool reachesLeaf(const CastWalk& walk, const btDbvtVolume& v) {
  const btVector3 bounds[2] = {v.Mins() - walk.boundsHigh, v.Maxs() - walk.boundsLow};
  btScalar tmin = 1.0f;
  return btRayAabb2(walk.from, walk.m_rayDirectionInverse, walk.m_signs, bounds, tmin, 0.0f, walk.m_lambda_max);
}

// The objects whose leaf the cast reaches, as the broadphase's walk finds them.
void walkOver(std::span<const btCollisionObject* const> objects, CastWalk& walk) {
  for (const btCollisionObject* o : objects) {
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || !reachesLeaf(walk, proxy->leaf->volume)) continue;
    if (!walk.process(proxy)) return;
  }
}
}  // namespace

void castRayOver(std::span<const btCollisionObject* const> objects, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb) {
  RayWalk walk(from, to, cb);
  walkOver(objects, walk);
}

void castShapeOver(std::span<const btCollisionObject* const> objects, const btConvexShape& shape, const btTransform& from,
                   const btTransform& to, btCollisionWorld::ConvexResultCallback& cb, float allowedPenetration) {
  SweepWalk walk(shape, from, to, cb, allowedPenetration);
  walkOver(objects, walk);
}

void LeafList::take(const btDbvtBroadphase& broadphase, std::uint64_t changes, std::uint64_t comings,
                    btAlignedObjectArray<const btDbvtNode*>& stack) {
  volumes.clear();
  proxies.clear();
  objects.clear();
  tags.clear();
  for (const btDbvt& set : broadphase.m_sets) {
    if (!set.m_root) continue;
    // Depth first, the second child first: as Bullet's walks go.
    stack.resize(0);
    stack.push_back(set.m_root);
    while (stack.size() > 0) {
      const btDbvtNode* n = stack[stack.size() - 1];
      stack.pop_back();
      if (n->isinternal()) {
        stack.push_back(n->childs[0]);
        stack.push_back(n->childs[1]);
      } else {
        const auto* proxy = static_cast<const btDbvtProxy*>(n->data);
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        volumes.push_back(n->volume);
        proxies.push_back(proxy);
        objects.push_back(object);
        tags.push_back(tagOf(object));
      }
    }
  }
  at = changes;
  comingsAt = comings;
}

void LeafList::refresh(std::uint64_t changes) {
  for (size_t i = 0; i < proxies.size(); ++i) volumes[i] = proxies[i]->leaf->volume;
  at = changes;
}

void LeafList::moved(const btBroadphaseProxy* proxy, std::uint64_t before, std::uint64_t now) {
  if (at != before || now != before + 1 || !proxy) return;
  for (size_t i = 0; i < proxies.size(); ++i)
    if (proxies[i] == proxy) {
      volumes[i] = proxies[i]->leaf->volume;
      at = now;
      return;
    }
}

bool leafAccepted(const LeafList& leaves, size_t i, const QueryFilter& f) {
  // QueryFilter::acceptObject's first tests, from the list; the callbacks make the rest.
  const ObjectTag* t = leaves.tags[i];
  return t && leaves.objects[i] != f.ignore && (t->layerBits & f.mask) && (f.triggers || !t->trigger);
}

namespace {
// The leaves whose box the cast reaches, in the list's order, as the trees' walk finds them.
void walkLeaves(const LeafList& leaves, const QueryFilter& f, CastWalk& walk) {
  const size_t n = leaves.proxies.size();
  for (size_t i = 0; i < n; ++i) {
    if (!leafAccepted(leaves, i, f) || !reachesLeaf(walk, leaves.volumes[i])) continue;
    if (!walk.process(leaves.proxies[i])) return;
  }
}
}  // namespace

void castRay(const LeafList& leaves, const QueryFilter& f, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb) {
  RayWalk walk(from, to, cb);
  walkLeaves(leaves, f, walk);
}

void castShape(const LeafList& leaves, const QueryFilter& f, const btConvexShape& shape, const btTransform& from,
               const btTransform& to, btCollisionWorld::ConvexResultCallback& cb, float allowedPenetration) {
  SweepWalk walk(shape, from, to, cb, allowedPenetration);
  walkLeaves(leaves, f, walk);
}

}  // namespace engine::physics_detail
