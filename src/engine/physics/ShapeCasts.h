#pragma once
// Inside the physics module only: rays and sweeps through Bullet's broadphase, with boxes,
// spheres and capsules worked out exactly. Bullet casts at every shape with its general convex
// cast, which lands within a few millimetres at many times the cost, and it tries every object
// whose broadphase leaf the cast crosses, even a leaf stretched far ahead of a moving object;
// here an object's own bounding box is tried first.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <span>
#include <vector>

namespace engine::physics_detail {

struct ObjectTag;
struct QueryFilter;

// Every leaf of a tree broadphase in the order a walk of its trees meets them (the first tree,
// then the second), with its box. Taken once, it serves every query until the broadphase
// changes: a scan of a short array instead of a walk through nodes scattered in memory, with
// the same leaves tried in the same order.
struct LeafList {
  std::vector<btDbvtVolume> volumes;
  std::vector<const btDbvtProxy*> proxies;
  std::vector<const btCollisionObject*> objects;
  std::vector<const ObjectTag*> tags;  // (each object's tag lives as long as its leaf)
  std::uint64_t at = ~std::uint64_t{0};  // the broadphase's change count when taken
  std::uint64_t comingsAt = ~std::uint64_t{0};  // and its count of leaves that came or went
  void take(const btDbvtBroadphase& broadphase, std::uint64_t changes, std::uint64_t comings,
            btAlignedObjectArray<const btDbvtNode*>& stack);
  // The same leaves with their boxes as they are now (none came or went since the list was
  // taken, so it holds every leaf still; a walk of the trees might meet them in another order,
  // which only matters between two hits at exactly the same distance).
  void refresh(std::uint64_t changes);
  // The one change since it was taken (before) moved this proxy's leaf: its new box is taken,
  // and the list serves again, when that was indeed the only change.
  void moved(const btBroadphaseProxy* proxy, std::uint64_t before, std::uint64_t now);
};

// Whether the query's filter lets the leaf's object through (what the callbacks below ask).
bool leafAccepted(const LeafList& leaves, size_t i, const QueryFilter& f);

// As btCollisionWorld::rayTest: every object the filter lets through, nearest or all by cb
// (whose own test of an object is f's).
void castRay(const LeafList& leaves, const QueryFilter& f, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb);

// The broadphase walk of a cast, set up as Bullet sets up its own.
struct CastWalk : btBroadphaseRayCallback {
  btVector3 from, to;
  btVector3 boundsLow{0, 0, 0}, boundsHigh{0, 0, 0};  // the cast shape's box about its centre
  CastWalk(const btVector3& a, const btVector3& b);
  // The object's own box against what is left of the cast (its leaf may be far larger).
  bool reaches(const btBroadphaseProxy& proxy, float fractionLeft) const;
};

// One ray's walk: process() tries an object (filter, own box, shape), so several rays can share
// one walk of the broadphase (a fan of short rays from one point).
struct RayWalk : CastWalk {
  btCollisionWorld::RayResultCallback& cb;
  RayWalk(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& c);
  bool process(const btBroadphaseProxy* proxy) override;

 private:
  void cast(const btCollisionObject* o, const btCollisionShape& s, const btTransform& w, int child);
};

// As btCollisionWorld::convexSweepTest for a shape that moves without turning. A sphere is
// cast exactly at boxes, spheres and capsules; anything else goes to Bullet.
void castShape(const LeafList& leaves, const QueryFilter& f, const btConvexShape& shape, const btTransform& from,
               const btTransform& to, btCollisionWorld::ConvexResultCallback& cb, float allowedPenetration = 0.0f);

// As castRay and castShape over the given objects only, in their order, each tried when the
// cast reaches its broadphase leaf: several casts in one small region (the character mover's)
// share one walk of the broadphase that gathered them. The objects must be those of a walk over
// a box holding every cast, filtered as the callback would filter them.
void castRayOver(std::span<const btCollisionObject* const> objects, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb);
void castShapeOver(std::span<const btCollisionObject* const> objects, const btConvexShape& shape, const btTransform& from,
                   const btTransform& to, btCollisionWorld::ConvexResultCallback& cb, float allowedPenetration = 0.0f);

}  // namespace engine::physics_detail
