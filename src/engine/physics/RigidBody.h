#pragma once
// A rigid body: makes its node (and the colliders on it and its children) move under forces,
// gravity and contacts. Kinematic bodies are moved by code and push dynamic ones.
#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

namespace physics_detail {
struct BodyState;
struct Impl;
}  // namespace physics_detail

class RigidBody : public Component {
  BR_COMPONENT(RigidBody)
 public:
  RigidBody() = default;
  // Copies take the settings and the velocities, never the place in the physics world.
  RigidBody(const RigidBody& o);
  ~RigidBody() override;

  float mass = 1.0f;
  // Slows the body down: the fraction of speed lost per second is about drag × speed.
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  BodyConstraints constraints = BodyConstraints::None;
  // Sweeps fast bodies between steps so they cannot pass through thin walls.
  bool continuousCollision = true;
  // The body touches nothing of this subtree: no contacts, no pushes, no trigger events (the
  // bones of a ragdoll and the capsule of their own character).
  Ref<Node> ignoreCollisionsWith;

  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  // Degrees per second, about the world axes.
  Vector3 angularVelocity() const;
  void setAngularVelocity(Vector3 degreesPerSecond);

  void addForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(const Vector3& force, const Vector3& worldPoint, ForceMode mode = ForceMode::Force);
  // Force and Impulse take newton-metres (and newton-metre-seconds); VelocityChange and
  // Acceleration take degrees per second (and per second squared), like angularVelocity.
  void addTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // Pushes the body away from position with force falling off linearly to zero at radius
  // (radius 0: no fall-off). upwardsModifier lowers the explosion's centre, so the push lifts.
  void addExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // Moves a kinematic body (or teleports a dynamic one) and its node.
  void movePosition(const Vector3& position);
  void moveRotation(const Quaternion& rotation);

  Vector3 worldCenterOfMass() const;
  // Velocity of the body's material at a world point (spin included).
  Vector3 pointVelocity(const Vector3& worldPoint) const;

  void sleep();
  void wakeUp();
  bool isSleeping() const;
  bool inPhysics() const { return state_ != nullptr; }

  void onEnable() override;
  void onDisable() override;

  // By name: "Sleep", "WakeUp".
  void Sleep() { sleep(); }
  void WakeUp() { wakeUp(); }

 private:
  friend struct physics_detail::Impl;
  friend class PhysicsWorld;
  physics_detail::BodyState* state_ = nullptr;
  // Kept while the body is outside the physics world and handed over when it joins.
  Vector3 velocity_, angularVelocity_;
  Vector3 pendingForce_, pendingTorque_;
  bool sleepRequested_ = false;
};

}  // namespace engine
