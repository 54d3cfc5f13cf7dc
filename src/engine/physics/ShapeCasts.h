#pragma once
// Inside the physics module only: rays and sweeps through Bullet's broadphase, with boxes,
// spheres and capsules worked out exactly. Bullet casts at every shape with its general convex
// cast, which lands within a few millimetres at many times the cost, and it tries every object
// whose broadphase leaf the cast crosses, even a leaf stretched far ahead of a moving object;
// here an object's own bounding box is tried first.
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// As btCollisionWorld::rayTest: every object the filter lets through, nearest or all by cb.
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to,
             btCollisionWorld::RayResultCallback& cb);

// As btCollisionWorld::convexSweepTest for a shape that moves without turning. A sphere is
// cast exactly at boxes, spheres and capsules; anything else goes to Bullet.
void castShape(btCollisionWorld& world, const btConvexShape& shape, const btTransform& from, const btTransform& to,
               btCollisionWorld::ConvexResultCallback& cb, float allowedPenetration = 0.0f);

}  // namespace engine::physics_detail
