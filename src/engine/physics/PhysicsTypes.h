#pragma once
// Small value types shared by the physics API: hits, contacts, force modes, query options.
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Collider;
class RigidBody;
class Node;
class Transform;

// Whether a query reports trigger colliders. UseGlobal follows PhysicsWorld::queriesHitTriggers.
enum class QueryTriggers { UseGlobal = 0, Ignore = 1, Collide = 2 };

// How addForce and addTorque read their vector.
enum class ForceMode {
  Force = 0,           // newtons, spread over the step
  Impulse = 1,         // newton-seconds, at once
  VelocityChange = 2,  // metres per second, at once, whatever the mass
  Acceleration = 3,    // metres per second squared, spread over the step, whatever the mass
};

namespace layermask {
constexpr int kAll = -1;
// Everything but layer 2 ("Ignore Raycast"): what queries hit unless told otherwise.
constexpr int kDefaultQuery = ~(1 << 2);
}  // namespace layermask

// A hit may be kept across frames (a weapon's aim, a remembered ground point): it holds
// references, which read null once the collider or body is gone.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Ref<Collider> collider;
  Ref<RigidBody> body;
  // Triangle of a mesh collider that was hit, else -1.
  int triangleIndex = -1;

  // The rigid body's node when the collider belongs to one, else the collider's own node.
  Node* node() const;
  Transform* transform() const;
};

struct ContactPoint {
  Vector3 point;
  // Points away from the other collider, towards this one.
  Vector3 normal;
  // Negative while the two overlap.
  float separation = 0.0f;
};

// One touching pair as seen from one side of it.
struct Contact {
  static constexpr int kMaxPoints = 4;
  Collider* thisCollider = nullptr;
  Collider* collider = nullptr;  // the other one
  RigidBody* body = nullptr;     // the other one's body, if any
  // How fast the other side approached this one (its velocity minus ours) before the step.
  Vector3 relativeVelocity;
  // Total impulse the solver applied in the step, along the contact normal.
  Vector3 impulse;
  int pointCount = 0;
  ContactPoint points[kMaxPoints];

  Node* node() const;  // the other side's node (its body's node when it has one)
};

// What a character move touched.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
inline CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
  return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
inline CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
inline bool any(CollisionFlags f, CollisionFlags bits) { return (static_cast<int>(f) & static_cast<int>(bits)) != 0; }

// Axes a rigid body may not move or turn along (world axes).
enum class BodyConstraints : int {
  None = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};
inline BodyConstraints operator|(BodyConstraints a, BodyConstraints b) {
  return static_cast<BodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
inline bool any(BodyConstraints f, BodyConstraints bits) { return (static_cast<int>(f) & static_cast<int>(bits)) != 0; }

}  // namespace engine
