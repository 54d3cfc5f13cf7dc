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

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
  releasePredictiveContacts();
  swept_.resize(0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* b = m_nonStaticRigidBodies[i];
    // What Bullet's pass does first for every body; the rest of it needs a sweep threshold.
    b->setHitFraction(1.f);
    if (b->getCcdSquareMotionThreshold() != 0 && b->isActive() && !b->isStaticOrKinematicObject()) swept_.push_back(b);
  }
  if (swept_.size() > 0) createPredictiveContactsInternal(&swept_[0], swept_.size(), timeStep);
}

void DynamicsWorld::resolveAngular(BodyState& bs) {
  if (!bs.angularPending) return;
  bs.angularPending = false;
  btVector3 axis;
  btScalar angle;
  btTransformUtil::calculateDiffAxisAngle(btTransform(bs.turnFrom), btTransform(bs.turnTo), axis, angle);
  const btVector3 angular = axis * angle / bs.turnStep;
  bs.rigid->setAngularVelocity(angular);
  bs.rigid->setInterpolationAngularVelocity(angular);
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
      btVector3 linear(0, 0, 0);
      if (!(now.getOrigin() == before.getOrigin())) {
        linear = (now.getOrigin() - before.getOrigin()) / timeStep;
        moved = true;
      }
      // A turn's angular velocity costs an arc cosine and a matrix inverse: kept for when the
      // solver or code asks (a turn not asked for before the next step is simply replaced).
      bs->angularPending = !(now.getBasis() == before.getBasis());
      if (bs->angularPending) {
        bs->turnFrom = before.getBasis();
        bs->turnTo = now.getBasis();
        bs->turnStep = timeStep;
        moved = true;
      } else {
        b->setAngularVelocity(btVector3(0, 0, 0));
        b->setInterpolationAngularVelocity(btVector3(0, 0, 0));
      }
      b->setLinearVelocity(linear);
      b->setInterpolationLinearVelocity(linear);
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

namespace {
// The angular velocity of a kinematic body is read by the solver when the body holds or pushes
// a dynamic one.
void resolveIfPushing(const btCollisionObject* a, const btCollisionObject* b) {
  const ObjectTag* ta = tagOf(a);
  if (!ta || ta->collider || !ta->body || !ta->body->angularPending) return;
  if (!b || b->isStaticOrKinematicObject() || !btRigidBody::upcast(b)) return;
  DynamicsWorld::resolveAngular(*ta->body);
}

void resolvePairOf(const btCollisionObject* a, const btCollisionObject* b) {
  resolveIfPushing(a, b);
  resolveIfPushing(b, a);
}
}  // namespace

bool DynamicsWorld::nothingToSolve() const {
  if (getNumConstraints() > 0) return false;
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    if (!m_nonStaticRigidBodies[i]->isStaticOrKinematicObject()) return false;
  return true;
}

void DynamicsWorld::calculateSimulationIslands() {
  // Islands hold dynamic bodies only; with none the pass would only label every object as in
  // none, and the solver (skipped below) is all that reads the labels.
  if (nothingToSolve()) return;
  btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  if (nothingToSolve()) return;
  if (impl && !impl->kinematicMoved.empty()) {
    for (int i = 0; i < getNumConstraints(); ++i) {
      const btTypedConstraint* c = getConstraint(i);
      if (c->isEnabled()) resolvePairOf(&c->getRigidBodyA(), &c->getRigidBodyB());
    }
    auto manifolds = [&](btPersistentManifold* const* m, int n) {
      for (int i = 0; i < n; ++i)
        if (m[i]->getNumContacts() > 0 && m_dispatcher1->needsResponse(m[i]->getBody0(), m[i]->getBody1()))
          resolvePairOf(m[i]->getBody0(), m[i]->getBody1());
    };
    if (m_dispatcher1->getNumManifolds() > 0)
      manifolds(m_dispatcher1->getInternalManifoldPointer(), m_dispatcher1->getNumManifolds());
    if (m_predictiveManifolds.size() > 0) manifolds(&m_predictiveManifolds[0], m_predictiveManifolds.size());
  }
  btDiscreteDynamicsWorld::solveConstraints(info);
}

}  // namespace engine::physics_detail
