#include <LinearMath/btTransformUtil.h>

#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

void DynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (!b->isStaticOrKinematicObject() && (b->isActive() || getForceUpdateAllAabbs())) updateSingleAabb(b);
  }
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  if (timeStep == 0) return;
  // Kinematic bodies have no mass, which Bullet counts as static: they are not among its
  // non-static bodies, so every object is looked at, as Bullet does.
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btRigidBody* b = btRigidBody::upcast(m_collisionObjects[i]);
    if (!b || !b->isKinematicObject() || b->getActivationState() == ISLAND_SLEEPING) continue;
    const btTransform& now = b->getWorldTransform();
    const btTransform& before = b->getInterpolationWorldTransform();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    if (!(now.getOrigin() == before.getOrigin())) linear = (now.getOrigin() - before.getOrigin()) / timeStep;
    if (!(now.getBasis() == before.getBasis())) {
      btVector3 axis;
      btScalar angle;
      btTransformUtil::calculateDiffAxisAngle(before, now, axis, angle);
      angular = axis * angle / timeStep;
    }
    b->setLinearVelocity(linear);
    b->setAngularVelocity(angular);
    b->setInterpolationLinearVelocity(linear);
    b->setInterpolationAngularVelocity(angular);
    b->setInterpolationWorldTransform(now);
  }
}

}  // namespace engine::physics_detail
