/*
 * Each call here takes one of two paths, chosen by state_. While it is null, velocities, forces
 * and sleep requests are kept in the component's own members; once onEnable has had the body added
 * to the physics world, calls go straight to the Bullet body. Spin is in degrees on this side and
 * in radians in Bullet, so it is converted at each crossing. Pushes and velocity changes leave a
 * kinematic body in the physics world alone.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using namespace physics_detail;

BR_DESCRIBE(RigidBody) {
  d.field("mass", &RigidBody::mass);
  d.field("drag", &RigidBody::drag);
  d.field("angularDrag", &RigidBody::angularDrag);
  d.field("useGravity", &RigidBody::useGravity);
  d.field("isKinematic", &RigidBody::isKinematic);
  d.field("constraints", &RigidBody::constraints);
  d.field("continuousCollision", &RigidBody::continuousCollision);
  d.field("ignoreCollisionsWith", &RigidBody::ignoreCollisionsWith);
  // Both velocities go through their accessors, which choose between the stored member and the
  // live Bullet body.
  d.property("velocity", &RigidBody::velocity, &RigidBody::setVelocity);
  d.property("angularVelocity", &RigidBody::angularVelocity, &RigidBody::setAngularVelocity);
  d.method("Sleep", &RigidBody::Sleep);
  d.method("WakeUp", &RigidBody::WakeUp);
}

// Reads the velocities through the getters, so a copy of a moving body starts with its current
// speed. state_, the pending forces and the sleep request keep their defaults.
RigidBody::RigidBody(const RigidBody& o)
    : Component(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      constraints(o.constraints),
      continuousCollision(o.continuousCollision),
      ignoreCollisionsWith(o.ignoreCollisionsWith),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()) {}

RigidBody::~RigidBody() {
  // A body that already left has a null state_ and needs no removal. The world is checked before
  // world() is used, since a component can be destroyed after it.
  if (state_ && World::exists())
    if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeBody(*this);
}

void RigidBody::onEnable() { world().service<PhysicsWorld>().impl().addBody(*this); }

void RigidBody::onDisable() {
  if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeBody(*this);
}

namespace {
// The floor keeps the impulse division finite: an impulse of 2 on a mass of 0 gives a speed of
// 20000, not infinity.
float massOf(const RigidBody& b) { return std::max(1e-4f, b.mass); }
}  // namespace

Vector3 RigidBody::velocity() const { return state_ ? fromBt(state_->rigid->getLinearVelocity()) : velocity_; }

void RigidBody::setVelocity(Vector3 v) {
  if (!state_) {
    velocity_ = v;
    return;
  }
  if (isKinematic) return;  // a kinematic body's speed comes from how code moves it
  state_->rigid->setLinearVelocity(toBt(v));
  // Bullet does not move a sleeping body, so it has to be woken for the new velocity to show.
  state_->rigid->activate(true);
}

Vector3 RigidBody::angularVelocity() const {
  if (!state_) return angularVelocity_;
  DynamicsWorld::resolveAngular(*state_);
  return fromBt(state_->rigid->getAngularVelocity()) * kRad2Deg;
}

void RigidBody::setAngularVelocity(Vector3 v) {
  if (!state_) {
    angularVelocity_ = v;
    return;
  }
  if (isKinematic) return;
  state_->rigid->setAngularVelocity(toBt(v * kDeg2Rad));
  state_->rigid->activate(true);
}

// Outside the physics world, lasting pushes add up as newtons in pendingForce_, while instant ones
// change velocity_ at once. With mass 2, an acceleration of 3 adds 6 to the pending force, and an
// impulse of 6 adds 3 to the speed.
void RigidBody::addForce(const Vector3& f, ForceMode mode) {
  if (isKinematic) return;
  if (!state_) {
    switch (mode) {
      case ForceMode::Force: pendingForce_ += f; break;
      case ForceMode::Acceleration: pendingForce_ += f * massOf(*this); break;
      case ForceMode::Impulse: velocity_ += f / massOf(*this); break;
      case ForceMode::VelocityChange: velocity_ += f; break;
    }
    return;
  }
  btRigidBody& r = *state_->rigid;
  r.activate(true);
  switch (mode) {
    case ForceMode::Force: r.applyCentralForce(toBt(f)); break;
    case ForceMode::Acceleration: r.applyCentralForce(toBt(f * massOf(*this))); break;
    case ForceMode::Impulse: r.applyCentralImpulse(toBt(f)); break;
    // Setting a velocity bypasses the linear factor that Bullet applies to forces and impulses
    // itself, so it is multiplied in here to keep locked axes still.
    case ForceMode::VelocityChange: r.setLinearVelocity(r.getLinearVelocity() + toBt(f) * r.getLinearFactor()); break;
  }
}

void RigidBody::addForceAtPosition(const Vector3& f, const Vector3& p, ForceMode mode) {
  if (isKinematic) return;
  if (!state_) {
    addForce(f, mode);
    return;
  }
  btRigidBody& r = *state_->rigid;
  r.activate(true);
  // Bullet wants the lever arm from the centre of mass, along world axes, not the world point.
  btVector3 rel = toBt(p) - r.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: r.applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: r.applyForce(toBt(f * massOf(*this)), rel); break;
    case ForceMode::Impulse: r.applyImpulse(toBt(f), rel); break;
    // applyImpulse divides by the mass, so multiplying first leaves f as the speed change, and the
    // lever arm still adds spin.
    case ForceMode::VelocityChange: r.applyImpulse(toBt(f * massOf(*this)), rel); break;
  }
}

void RigidBody::addTorque(const Vector3& t, ForceMode mode) {
  if (isKinematic) return;
  if (!state_) {
    if (mode == ForceMode::VelocityChange)
      angularVelocity_ += t;
    else
      pendingTorque_ += t;
    return;
  }
  btRigidBody& r = *state_->rigid;
  r.activate(true);
  switch (mode) {
    case ForceMode::Force: r.applyTorque(toBt(t)); break;
    case ForceMode::Impulse: r.applyTorqueImpulse(toBt(t)); break;
    case ForceMode::VelocityChange:
      r.setAngularVelocity(r.getAngularVelocity() + toBt(t * kDeg2Rad) * r.getAngularFactor());
      break;
    case ForceMode::Acceleration: {
      // Torque is inertia times angular acceleration, but Bullet keeps only the inverse inertia,
      // so it is inverted back. A zero determinant, as when the body cannot turn about some axis,
      // has no inverse and the call adds nothing.
      btMatrix3x3 inv = r.getInvInertiaTensorWorld();
      if (inv.determinant() != 0) r.applyTorque(inv.inverse() * toBt(t * kDeg2Rad));
      break;
    }
  }
}

void RigidBody::addExplosionForce(float force, const Vector3& position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (isKinematic) return;
  Vector3 com = worldCenterOfMass();
  float dist = Vector3::distance(com, position);
  if (radius > 0 && dist > radius) return;
  // With force 100, radius 10 and a distance of 4, the push is 60. The distance runs to the real
  // position; the lowered centre affects only the direction.
  float falloff = radius > 0 ? 1.0f - dist / radius : 1.0f;
  // Lowering the centre tips the push upwards, which is what makes explosions lift things.
  Vector3 dir = com - (position - Vector3::up() * upwardsModifier);
  // A body centred on the lowered point has no direction to be pushed in, so it goes straight up.
  dir = dir.sqrMagnitude() > 1e-10f ? dir.normalized() : Vector3::up();
  addForce(dir * (force * falloff), mode);
}

// The next step picks the new pose up: kinematic bodies sweep there (pushing what is in the
// way), dynamic ones are put there.
void RigidBody::movePosition(const Vector3& p) { transform().setPosition(p); }
void RigidBody::moveRotation(const Quaternion& r) { transform().setRotation(r); }

Vector3 RigidBody::worldCenterOfMass() const {
  // Uses the node's pose, not Bullet's, so a move made since the last step already counts. The
  // offset is rotated but not scaled.
  if (state_) return transform().position() + transform().rotation() * state_->com;
  return transform().position();
}

Vector3 RigidBody::pointVelocity(const Vector3& p) const {
  // Linear velocity plus spin crossed with the arm: at 180 degrees per second, a point 2 m from
  // the axis gains about 6.28 m/s.
  if (!state_) return velocity_ + Vector3::cross(angularVelocity_ * kDeg2Rad, p - transform().position());
  DynamicsWorld::resolveAngular(*state_);
  btRigidBody& r = *state_->rigid;
  return fromBt(r.getVelocityInLocalPoint(toBt(p) - r.getCenterOfMassPosition()));
}

void RigidBody::sleep() {
  if (!state_) {
    sleepRequested_ = true;
    return;
  }
  if (isKinematic) return;
  btRigidBody& r = *state_->rigid;
  // Speeds are cleared first, or the body would resume its old motion on waking.
  r.setLinearVelocity(btVector3(0, 0, 0));
  r.setAngularVelocity(btVector3(0, 0, 0));
  r.setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  // Dropping the request matters before joining: a body told to sleep and then to wake no longer
  // counts as sleeping.
  sleepRequested_ = false;
  if (state_) state_->rigid->activate(true);
}

bool RigidBody::isSleeping() const {
  if (!state_) return sleepRequested_;
  return state_->rigid->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace engine
