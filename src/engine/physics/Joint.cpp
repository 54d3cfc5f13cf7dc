/*
 * Registers joints with the physics world and withdraws them. The Bullet constraint is not made on
 * enabling but in Impl::updateJoints, once the bodies it needs are in the world.
 */
#include "engine/physics/Joint.h"

#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

BR_DESCRIBE(Joint) {
  d.field("type", &Joint::type);
  d.field("connectedBody", &Joint::connectedBody);
  d.field("anchor", &Joint::anchor);
  d.field("axis", &Joint::axis);
  d.field("useLimits", &Joint::useLimits);
  d.field("lowLimit", &Joint::lowLimit);
  d.field("highLimit", &Joint::highLimit);
  d.field("swingLimit", &Joint::swingLimit);
  d.field("twistLimit", &Joint::twistLimit);
  d.field("enableCollision", &Joint::enableCollision);
}

// state_ stays null, so a copy is outside the physics world until its own onEnable.
Joint::Joint(const Joint& o)
    : Component(o),
      type(o.type),
      connectedBody(o.connectedBody),
      anchor(o.anchor),
      axis(o.axis),
      useLimits(o.useLimits),
      lowLimit(o.lowLimit),
      highLimit(o.highLimit),
      swingLimit(o.swingLimit),
      twistLimit(o.twistLimit),
      enableCollision(o.enableCollision) {}

Joint::~Joint() {
  if (state_ && World::exists())
    if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeJoint(*this);
}

void Joint::onEnable() { world().service<PhysicsWorld>().impl().addJoint(*this); }

void Joint::onDisable() {
  if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeJoint(*this);
}

bool Joint::isConnected() const {
  if (!state_) return false;
  // Makes a constraint still waiting for its bodies, so a joint enabled just now can already
  // report true. Two kinematic bodies also count as connected, though their constraint is kept out
  // of Bullet.
  world().service<PhysicsWorld>().impl().flush();
  return state_ && state_->constraint != nullptr;
}

}  // namespace engine
