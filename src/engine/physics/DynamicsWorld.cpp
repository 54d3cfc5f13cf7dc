#include <LinearMath/btTransformUtil.h>

#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

void DynamicsWorld::updateAabbs() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    if (b->isStaticOrKinematicObject() || !(b->isActive() || getForceUpdateAllAabbs())) continue;
    // No collider, no layer: no pair or query can find it, so its box may stay where it was.
    if (const ObjectTag* t = tagOf(b); t && t->layerBits == 0) continue;
    updateSingleAabb(b);
  }
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  if (timeStep == 0 || !impl) return;
  // Kinematic bodies have no mass, which Bullet counts as static: it would look at every object
  // for them. Only those queued can have a velocity other than the zero they were left with.
  auto& list = impl->kinematicMoved;
  size_t keep = 0;
  for (BodyState* bs : list) {
    btRigidBody* b = bs->rigid.get();
    bool moved = false;
    if (bs->inWorld && b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING) {
      const btTransform& now = b->getWorldTransform();
      const btTransform& before = b->getInterpolationWorldTransform();
      btVector3 linear(0, 0, 0), angular(0, 0, 0);
      if (!(now.getOrigin() == before.getOrigin())) {
        linear = (now.getOrigin() - before.getOrigin()) / timeStep;
        moved = true;
      }
      if (!(now.getBasis() == before.getBasis())) {
        btVector3 axis;
        btScalar angle;
        btTransformUtil::calculateDiffAxisAngle(before, now, axis, angle);
        angular = axis * angle / timeStep;
        moved = true;
      }
      b->setLinearVelocity(linear);
      b->setAngularVelocity(angular);
      b->setInterpolationLinearVelocity(linear);
      b->setInterpolationAngularVelocity(angular);
      b->setInterpolationWorldTransform(now);
    }
    // One that moved gets its zero velocity back at the next step if it stands still by then.
    if (moved)
      list[keep++] = bs;
    else
      bs->kinematicQueued = false;
  }
  list.resize(keep);
}

}  // namespace engine::physics_detail
