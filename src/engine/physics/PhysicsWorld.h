#pragma once
// The physics world of one engine world: steps rigid bodies inside each fixed step, tells
// components about trigger overlaps and contacts, and answers ray, sweep and overlap queries.
// Bullet does the work; nothing of it shows here.
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/RigidBody.h"

class btDiscreteDynamicsWorld;

namespace engine {

namespace physics_detail {
struct Impl;
}

class PhysicsWorld : public WorldService {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // ---- settings ----
  Vector3 gravity() const;
  void setGravity(const Vector3& g);
  // Whether queries with QueryTriggers::UseGlobal report triggers (default true).
  bool queriesHitTriggers = true;
  // The 32 x 32 layer matrix: colliders on two layers touch only when their entry is set
  // (every entry is set at first). It filters contacts, triggers and the character mover.
  void setLayerCollision(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;
  // The layers that collide with the given one, as a mask.
  int collisionMask(int layer) const;

  // ---- ray casts (direction need not be unit length; distances are in metres) ----
  bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = kInfinity,
               int layerMask = layermask::kDefaultQuery, QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, int layerMask = layermask::kDefaultQuery,
               QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
               int layerMask = layermask::kDefaultQuery, QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Every collider on the ray, nearest first, one hit per collider.
  std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = kInfinity, int layerMask = layermask::kDefaultQuery,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Like raycastAll into the caller's buffer: the nearest hits that fit; returns how many.
  // Allocates nothing once warm.
  int raycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                      int layerMask = layermask::kDefaultQuery, QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Nearest hit on the segment from start to end.
  bool lineCast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask = layermask::kDefaultQuery,
                QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool lineCast(const Vector3& start, const Vector3& end, int layerMask = layermask::kDefaultQuery,
                QueryTriggers triggers = QueryTriggers::UseGlobal);
  // The nearest hit distance over the segments from start to each end (each measured along its
  // own segment), or -1 when none hits: what lineCast to each end would find, from one walk of
  // the broadphase for the whole fan (a camera's near-plane corners seen from the head).
  float nearestLineCast(const Vector3& start, std::span<const Vector3> ends, int layerMask = layermask::kDefaultQuery,
                        QueryTriggers triggers = QueryTriggers::UseGlobal);

  // ---- sweeps: a sphere or capsule moved along a direction. Colliders the shape already
  // overlaps where it starts are not reported. hit.distance is how far the shape travelled. ----
  bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                  float maxDistance = kInfinity, int layerMask = layermask::kDefaultQuery,
                  QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool sphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                  int layerMask = layermask::kDefaultQuery, QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<RaycastHit> sphereCastAll(const Ray& ray, float radius, float maxDistance = kInfinity,
                                        int layerMask = layermask::kDefaultQuery,
                                        QueryTriggers triggers = QueryTriggers::UseGlobal);
  int sphereCastNonAlloc(const Ray& ray, float radius, std::span<RaycastHit> results, float maxDistance = kInfinity,
                         int layerMask = layermask::kDefaultQuery, QueryTriggers triggers = QueryTriggers::UseGlobal);
  // point1 and point2 are the centres of the capsule's two caps.
  bool capsuleCast(const Vector3& point1, const Vector3& point2, float radius, const Vector3& direction,
                   RaycastHit& hit, float maxDistance = kInfinity, int layerMask = layermask::kDefaultQuery,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);

  // ---- overlaps: colliders touching or inside the shape ----
  std::vector<Collider*> overlapSphere(const Vector3& center, float radius, int layerMask = layermask::kAll,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  int overlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results,
                            int layerMask = layermask::kAll, QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::vector<Collider*> overlapBox(const Vector3& center, const Vector3& halfExtents,
                                    const Quaternion& orientation = Quaternion::identity(),
                                    int layerMask = layermask::kAll, QueryTriggers triggers = QueryTriggers::UseGlobal);
  int overlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, std::span<Collider*> results,
                         const Quaternion& orientation = Quaternion::identity(), int layerMask = layermask::kAll,
                         QueryTriggers triggers = QueryTriggers::UseGlobal);
  bool checkSphere(const Vector3& center, float radius, int layerMask = layermask::kDefaultQuery,
                   QueryTriggers triggers = QueryTriggers::UseGlobal);

  // The point of the collider nearest to point (point itself when inside).
  Vector3 closestPoint(const Collider& collider, const Vector3& point);

  // ---- stepping ----
  // Pushes poses of objects moved by code into the physics world. The world does this at the
  // start of every fixed step; queries between steps see colliders where the last step (or
  // this call) left them.
  void syncTransforms();
  // One step of dt seconds: sync, simulate, write poses back, notify. World::frame calls it
  // inside every fixed step.
  void step(float dt);

  // Counts, for tests and the console.
  int colliderCount() const;
  int bodyCount() const;
  // The Bullet world underneath, for benchmarks that compare against it.
  btDiscreteDynamicsWorld* bulletWorld();

  physics_detail::Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<physics_detail::Impl> impl_;
  int hook_ = 0;
  World& world_;
};

// The live world's physics.
inline PhysicsWorld& physics() { return World::current().service<PhysicsWorld>(); }

}  // namespace engine
