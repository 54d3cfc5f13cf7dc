// Bodies, joints, and keeping Bullet in step with the nodes.
#include "engine/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace physics_detail {

namespace {
float shapeVolume(const ColliderState& cs) {
  const btCollisionShape* s = cs.shape.get();
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return 8.0f * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      return 4.18879f * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      float r = c->getRadius(), h = 2.0f * c->getHalfHeight();
      return kPi * r * r * h + 4.18879f * r * r * r;
    }
    default: {
      btVector3 mn, mx;
      s->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 d = mx - mn;
      return std::max(1e-6f, d.x() * d.y() * d.z() * 0.5f);
    }
  }
}

// Bullet's damping removes (1 - d)^dt of the speed; ours removes drag × dt per step.
float dampingFor(float drag) {
  if (drag <= 0) return 0.0f;
  float keep = std::pow(1.0f / (1.0f + drag * Time::kFixedStep), 1.0f / Time::kFixedStep);
  return mathf::clamp(1.0f - keep, 0.0f, 1.0f);
}
}  // namespace

// ---- bodies ----
btTransform Impl::colliderWorld(const ColliderState& cs) const {
  Vector3 p;
  Quaternion r;
  const Transform& t = cs.owner->transform();
  t.worldPose(p, r);
  return colliderWorld(cs, p, r, t.lossyScale());
}

btTransform Impl::colliderWorld(const ColliderState& cs, const Vector3& p, Quaternion r, const Vector3& scale) const {
  Vector3 off = r * Vector3::scale(scale, cs.owner->center);
  if (cs.isMover()) r = Quaternion::identity();  // the capsule stands upright whatever the node's turn
  return toBt(p + off, r);
}

btTransform Impl::bodyWorld(const BodyState& b) const {
  const Transform& t = b.owner->transform();
  Quaternion r = t.rotation();
  return toBt(t.position() + r * b.com, r);
}

void Impl::rebuildCompound(BodyState& b) {
  for (auto& j : joints)
    if (j->a == &b || j->b == &b) destroyJointConstraint(*j);
  jointsDirty = dirty = true;
  bool wasIn = b.inWorld;
  if (wasIn) removeBodyFromWorld(b);

  const Transform& bt = b.owner->transform();
  Vector3 bp = bt.position();
  Quaternion br = bt.rotation(), inv = Quaternion::inverse(br);
  float total = 0;
  Vector3 com;
  for (ColliderState* c : b.children) {
    btTransform w = colliderWorld(*c);
    c->relPos = inv * (fromBt(w.getOrigin()) - bp);
    c->relRot = inv * fromBt(w.getRotation());
    c->lastPos = c->owner->transform().position();
    c->lastRot = c->owner->transform().rotation();
    float v = shapeVolume(*c);
    total += v;
    com += c->relPos * v;
  }
  b.com = total > 0 ? com / total : Vector3{};

  auto compound = std::make_unique<btCompoundShape>(false);
  btVector3 inertia(0, 0, 0);
  for (ColliderState* c : b.children) {
    btTransform local(toBt(c->relRot), toBt(c->relPos - b.com));
    compound->addChildShape(local, c->shape.get());
    // Per unit mass: scaled by the body's mass when it is applied.
    float m = total > 0 ? shapeVolume(*c) / total : 0;
    btVector3 ci;
    c->shape->calculateLocalInertia(m, ci);
    btMatrix3x3 rot = local.getBasis();
    btVector3 d = local.getOrigin();
    for (int k = 0; k < 3; ++k) {
      float v = 0;
      for (int jj = 0; jj < 3; ++jj) v += rot[k][jj] * rot[k][jj] * ci[jj];
      v += m * (d.length2() - d[k] * d[k]);
      inertia[k] += v;
    }
  }
  if (b.children.empty()) inertia = btVector3(0.1f, 0.1f, 0.1f);  // a 0.5 m ball's worth
  // One unturned collider goes in as itself: Bullet only sweeps convex shapes against tunnelling.
  bool direct = b.children.size() == 1 && b.children[0]->relRot == Quaternion::identity();
  b.rigid->setCollisionShape(direct ? b.children[0]->shape.get() : compound.get());
  b.compound = std::move(compound);
  b.rigid->setUserPointer(&b.tag);
  b.unitInertia = inertia;
  btTransform w = bodyWorld(b);
  b.rigid->setWorldTransform(w);
  b.rigid->setInterpolationWorldTransform(w);
  b.lastPos = bp;
  b.lastRot = br;
  refreshBodyTag(b);
  b.compoundDirty = false;
  ++b.generation;
  (void)wasIn;
  addBodyToWorld(b);
}

void Impl::markCompoundDirty(BodyState& b) {
  b.compoundDirty = dirty = true;
  if (b.rebuildQueued) return;
  b.rebuildQueued = true;
  rebuildQueue.push_back(&b);
}

void Impl::rebuildMarked(bool notInWorld) {
  if (rebuildQueue.empty()) return;
  rebuilding.swap(rebuildQueue);
  rebuildQueue.clear();
  std::sort(rebuilding.begin(), rebuilding.end(), [](const BodyState* x, const BodyState* y) { return x->slot < y->slot; });
  for (BodyState* b : rebuilding) b->rebuildQueued = false;
  for (BodyState* b : rebuilding)
    if (b->compoundDirty || (notInWorld && !b->inWorld)) rebuildCompound(*b);
  rebuilding.clear();
}

void Impl::addBodyToWorld(BodyState& b) {
  if (b.inWorld) return;
  btRigidBody& r = *b.rigid;
  const RigidBody& o = *b.owner;
  b.kinematic = o.isKinematic;
  b.mass = std::max(1e-4f, o.mass);
  b.useGravity = o.useGravity;
  refreshBodyTag(b);
  int flags = r.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic) {
    r.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    r.setMassProps(0, btVector3(0, 0, 0));
    r.setLinearVelocity(btVector3(0, 0, 0));
    r.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    r.setCollisionFlags(flags);
    r.setMassProps(b.mass, b.unitInertia * b.mass);
  }
  // A body as hard to turn about every axis (a ball, a cube, a body of no solid collider) feels
  // no gyroscopic torque: the solver's implicit step for it, the costliest part of its step,
  // would only give back the spin it was handed.
  const btVector3& in = b.unitInertia;
  if (in.x() == in.y() && in.y() == in.z())
    r.setFlags(r.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  else
    r.setFlags(r.getFlags() | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  if (b.kinematic || !b.useGravity)
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  else
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  r.updateInertiaTensor();
  // A body of no solid collider (a casing, frozen or in flight) is kept out of Bullet's world, so
  // its every step does not look at it: nothing there could meet it. A kinematic one's
  // velocities are worked out all the same, a dynamic one flies by stepFreeBodies. A joint
  // brings one in (updateJoints).
  bool jointed = false;
  for (auto& j : joints) jointed = jointed || (j->inBullet && (j->a == &b || j->b == &b));
  if (!b.children.empty() || jointed) enterBullet(b);
  r.setGravity(!b.kinematic && b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  r.forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  r.setDeactivationTime(0);
  b.inWorld = true;
  orderDirty = true;
  if (b.kinematic) queueKinematic(b);
  applyBodySettings(b, true);
  if (b.owner->sleepRequested_ && !b.kinematic) {
    b.owner->sleepRequested_ = false;
    r.setActivationState(ISLAND_SLEEPING);
  }
}

void Impl::removeBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  // What it turned by is its angular velocity should it come back as a dynamic body.
  DynamicsWorld::resolveAngular(b);
  if (b.inBullet) dyn.removeRigidBody(b.rigid.get());
  b.inBullet = false;
  b.inWorld = false;
  orderDirty = true;
  if (b.kinematicQueued) {
    b.kinematicQueued = false;
    std::erase(kinematicMoved, &b);
  }
}

void Impl::enterBullet(BodyState& b) {
  if (b.inBullet) return;
  dyn.addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inBullet = true;
}

void Impl::queueKinematic(BodyState& b) {
  if (b.kinematicQueued) return;
  b.kinematicQueued = true;
  kinematicMoved.push_back(&b);
}

void Impl::applyBodySettings(BodyState& b, bool force) {
  const RigidBody& o = *b.owner;
  btRigidBody& r = *b.rigid;
  float mass = std::max(1e-4f, o.mass);
  if (!force && (o.isKinematic != b.kinematic || o.useGravity != b.useGravity || mass != b.mass)) {
    // These change how the body sits in the world: take it out and put it back.
    bool sleeping = r.getActivationState() == ISLAND_SLEEPING;
    removeBodyFromWorld(b);
    addBodyToWorld(b);
    if (sleeping && !b.kinematic && o.isKinematic == b.kinematic) r.setActivationState(ISLAND_SLEEPING);
    r.activate(true);
    return;
  }
  if (force || o.drag != b.drag || o.angularDrag != b.angularDrag) {
    b.drag = o.drag;
    b.angularDrag = o.angularDrag;
    r.setDamping(dampingFor(o.drag), dampingFor(o.angularDrag));
  }
  if (force || o.constraints != b.constraints) {
    b.constraints = o.constraints;
    auto c = o.constraints;
    r.setLinearFactor(btVector3(any(c, BodyConstraints::FreezePositionX) ? 0 : 1, any(c, BodyConstraints::FreezePositionY) ? 0 : 1,
                                any(c, BodyConstraints::FreezePositionZ) ? 0 : 1));
    r.setAngularFactor(btVector3(any(c, BodyConstraints::FreezeRotationX) ? 0 : 1, any(c, BodyConstraints::FreezeRotationY) ? 0 : 1,
                                 any(c, BodyConstraints::FreezeRotationZ) ? 0 : 1));
  }
  if (force || o.continuousCollision != b.continuous) {
    b.continuous = o.continuousCollision;
    float extent = 0;
    if (b.continuous && !b.children.empty()) {
      btVector3 mn, mx;
      b.compound->getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 d = mx - mn;
      extent = std::min({d.x(), d.y(), d.z()});
    }
    r.setCcdMotionThreshold(extent * 0.5f);
    r.setCcdSweptSphereRadius(extent * 0.4f);
  }
}

// ---- joints ----
void Impl::destroyJointConstraint(JointState& j) {
  if (!j.constraint) return;
  if (j.inBullet) dyn.removeConstraint(j.constraint.get());
  j.inBullet = false;
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void Impl::updateJoints() {
  jointsDirty = false;
  for (auto& jp : joints) {
    JointState& js = *jp;
    Joint& j = *js.owner;
    if (!js.ownKnown) {
      js.own = nullptr;
      for (auto& c : j.node().components())
        if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->state_) js.own = rb->state_;
      js.ownKnown = true;
    }
    BodyState* a = js.own;
    BodyState* b = j.connectedBody ? j.connectedBody->state_ : nullptr;
    bool ready = a && a->inWorld && (!j.connectedBody || (b && b->inWorld)) && a != b;
    if (!ready) {
      destroyJointConstraint(js);
      continue;
    }
    if (!(js.constraint && js.a == a && js.b == b && js.genA == a->generation && js.genB == (b ? b->generation : -1)))
      makeJointConstraint(js, a, b);
    const bool holds = !a->kinematic || (b && !b->kinematic);
    if (holds && !js.inBullet) {
      enterBullet(*a);
      if (b) enterBullet(*b);
      dyn.addConstraint(js.constraint.get(), !j.enableCollision);
      js.inBullet = true;
    } else if (!holds && js.inBullet) {
      dyn.removeConstraint(js.constraint.get());
      js.inBullet = false;
    }
  }
}

void Impl::makeJointConstraint(JointState& js, BodyState* a, BodyState* b) {
  destroyJointConstraint(js);
  Joint& j = *js.owner;
  const Transform& t = j.transform();
  btVector3 pivot = toBt(t.transformPoint(j.anchor));
  btVector3 n = toBt(t.transformDirection(j.axis));
  if (n.length2() < 1e-10f) n = btVector3(1, 0, 0);
  n.normalize();
  btVector3 p, q;
  btPlaneSpace1(n, p, q);
  btMatrix3x3 basis;
  if (j.type == JointType::Hinge)  // Bullet's hinges turn about the frame's z axis
    basis.setValue(p.x(), q.x(), n.x(), p.y(), q.y(), n.y(), p.z(), q.z(), n.z());
  else  // cones twist about x
    basis.setValue(n.x(), p.x(), q.x(), n.y(), p.y(), q.y(), n.z(), p.z(), q.z());
  btTransform frame(basis, pivot);
  btRigidBody& ra = *a->rigid;
  btRigidBody& rb = b ? *b->rigid : btTypedConstraint::getFixedBody();
  btTransform fa = ra.getWorldTransform().inverse() * frame;
  btTransform fb = b ? rb.getWorldTransform().inverse() * frame : frame;
  switch (j.type) {
    case JointType::Fixed:
      js.constraint = std::make_unique<btFixedConstraint>(ra, rb, fa, fb);
      break;
    case JointType::Hinge: {
      auto h = std::make_unique<btHingeConstraint>(ra, rb, fa, fb);
      if (j.useLimits) h->setLimit(j.lowLimit * kDeg2Rad, j.highLimit * kDeg2Rad);
      js.constraint = std::move(h);
      break;
    }
    case JointType::Cone: {
      auto c = std::make_unique<btConeTwistConstraint>(ra, rb, fa, fb);
      c->setLimit(j.swingLimit * kDeg2Rad, j.swingLimit * kDeg2Rad, j.twistLimit * kDeg2Rad);
      js.constraint = std::move(c);
      break;
    }
  }
  js.a = a;
  js.b = b;
  js.genA = a->generation;
  js.genB = b ? b->generation : -1;
  ra.activate(true);
  if (b) rb.activate(true);
}

// ---- keeping Bullet in step with the nodes ----
void Impl::flush() {
  if (!dirty) return;
  if (readdAll) {
    // The layer matrix changed: every pair is judged again.
    readdAll = false;
    for (auto& c : colliders)
      if (c->inWorld) {
        removeLone(*c);
        addLone(*c);
      }
    for (auto& b : bodies)
      if (b->inWorld) {
        bool sleeping = b->rigid->getActivationState() == ISLAND_SLEEPING;
        removeBodyFromWorld(*b);
        addBodyToWorld(*b);
        if (sleeping) b->rigid->setActivationState(ISLAND_SLEEPING);
      }
  }
  if (!unbound.empty()) {
    auto list = std::move(unbound);
    unbound.clear();
    for (ColliderState* cs : list)
      if (!cs->removed) bind(*cs);
  }
  rebuildMarked(true);
  if (jointsDirty) updateJoints();
  dirty = false;
}

void Impl::sortBodies() {
  orderDirty = false;
  bodyOrder.clear();
  for (auto& b : bodies) {
    if (!b->inWorld || b->kinematic) continue;  // only the step moves a body, and only a dynamic one
    int d = 0;
    for (Node* n = b->owner->node().parent(); n; n = n->parent()) ++d;
    b->depth = d;
    bodyOrder.push_back(b.get());
  }
  std::stable_sort(bodyOrder.begin(), bodyOrder.end(), [](BodyState* x, BodyState* y) { return x->depth < y->depth; });
}

namespace {
// Whether a collider's shape settings are still those its shape was built from, compared field
// by field for the usual kinds instead of through a key made by a virtual call (every collider,
// every step).
bool sameShapeSettings(const ColliderState& cs, const Collider& c) {
  const Collider::ShapeKey& k = cs.key;
  switch (cs.kind) {
    case ColliderKind::Box: return same(static_cast<const BoxCollider&>(c).size, k.size);
    case ColliderKind::Sphere: return static_cast<const SphereCollider&>(c).radius == k.radius;
    case ColliderKind::Capsule: {
      const auto& p = static_cast<const CapsuleCollider&>(c);
      return p.radius == k.radius && p.height == k.height && p.direction == k.direction;
    }
    default: return c.shapeKey() == k;
  }
}
}  // namespace

bool Impl::checkShape(ColliderState& cs, bool mayHaveMoved) {
  Collider& c = *cs.owner;
  Collider::ShapeKey k = c.shapeKey();
  const Vector3 s = mayHaveMoved ? c.transform().lossyScale() : cs.scale;
  if (k == cs.key && same(s, cs.scale) && same(c.center, cs.center)) return false;
  // A lone sphere only changes its radius: keep the object (the noise sphere does this a lot).
  if (c.kind() == ColliderKind::Sphere && cs.object && cs.inWorld && same(s, cs.scale) && same(c.center, cs.center)) {
    cs.key = k;
    float r = std::max(1e-4f, std::fabs(k.radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
    static_cast<btSphereShape*>(cs.shape.get())->setUnscaledRadius(r);
    refreshBox(*cs.object);
    // Nothing was rebuilt: the caller goes on to its pose, so a ball that grows as it moves
    // (every step, as the noise sphere may) still follows its node.
    return false;
  }
  rebuildShape(cs);
  return true;
}

void Impl::refreshBox(btCollisionObject& o) {
  btVector3 mn, mx;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
  const btVector3 slack(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  mn -= slack;
  mx += slack;
  // A moving object this big is a fault Bullet deals with (it takes the object out of the step).
  if (!o.isStaticObject() && !((mx - mn).length2() < btScalar(1e12))) {
    dyn.updateSingleAabb(&o);
    return;
  }
  broadphase.setAabb(o.getBroadphaseHandle(), mn, mx, &dispatcher);
}

void Impl::rebuildShape(ColliderState& cs) {
  if (cs.solidInCompound && cs.body) {
    std::unique_ptr<btCollisionShape> old = std::move(cs.shape);
    auto oldMesh = cs.meshKeep;
    buildShape(cs);
    if (!cs.shape) {
      // Now empty: leave the body.
      std::erase(cs.body->children, &cs);
      cs.solidInCompound = false;
    }
    rebuildCompound(*cs.body);
    return;  // old shape freed here, after the compound stopped using it
  }
  bool was = cs.inWorld;
  removeLone(cs);
  std::unique_ptr<btCollisionShape> old = std::move(cs.shape);
  auto oldMesh = cs.meshKeep;
  buildShape(cs);
  if (cs.shape) {
    if (!cs.object) {
      bind(cs);
      return;
    }
    makeLoneObject(cs);
    (void)was;
    addLone(cs);
  }
}

namespace {
// Whether code changed a setting of the body since applyBodySettings last took them (the
// fields are plain members, so every step compares them; nearly always nothing changed).
inline bool settingsChanged(const BodyState& b) {
  const RigidBody& o = *b.owner;
  return o.isKinematic != b.kinematic || o.useGravity != b.useGravity || std::max(1e-4f, o.mass) != b.mass ||
         o.drag != b.drag || o.angularDrag != b.angularDrag || o.constraints != b.constraints ||
         o.continuousCollision != b.continuous;
}

// Lists this long are worth fetching ahead: a step of the chain at a time, so a big crowd does
// not wait on memory (a short list is in cache already, and the fetches would only cost).
constexpr size_t kPrefetchFrom = 64;
}  // namespace

inline void Impl::syncBody(BodyState& b) {
  if (!b.inWorld) return;
  if (settingsChanged(b)) applyBodySettings(b, false);
  // Nothing from the node up moved since the last look: the pose is the one compared then.
  if (b.poseCheckedAt != 0 && !b.owner->transform().changedSince(b.poseCheckedAt)) return;
  syncBodyPose(b);
}

void Impl::syncBodyPose(BodyState& b) {
  const Transform& bt = b.owner->transform();
  b.poseCheckedAt = Transform::changeCount();
  Vector3 p;
  Quaternion r;
  bt.worldPose(p, r);
  if (same(p, b.lastPos) && same(r, b.lastRot)) return;
  // Code moved the node: the body follows (a teleport for dynamic bodies, a move for kinematic ones).
  btTransform w = toBt(p + r * b.com, r);
  b.rigid->setWorldTransform(w);
  if (!b.kinematic) {
    b.rigid->setInterpolationWorldTransform(w);
    b.rigid->activate(true);
  } else {
    queueKinematic(b);
  }
  // A kinematic body that code moves steadily (a pursuer homing in) gets a leaf stretched
  // ahead of it, so the broadphase re-sorts it now and then instead of every step: crowds of
  // them overlap, and each re-sort visits every leaf it overlaps. A body of no colliders
  // keeps its box: nothing can find it.
  if (b.tag.layerBits != 0) {
    if (b.kinematic) {
      broadphase.m_prediction = 2.0f;
      refreshBox(*b.rigid);
      broadphase.m_prediction = 0.0f;
    } else {
      dyn.updateSingleAabb(b.rigid.get());  // (a dynamic body's box spans its last step too)
    }
  }
  b.lastPos = p;
  b.lastRot = r;
}

void Impl::syncCollider(ColliderState& cs) {
  Collider& c = *cs.owner;
  // Moved under another parent, or away from its body? The chain starts at the collider's
  // own node, which never changes: a collider on its body's own node has nothing to check.
  bool chainOk = true;
  if (!cs.isMover() && !(cs.body && cs.chain.size() == 1)) {
    Node* n = &c.node();
    for (Node* expected : cs.chain) {
      if (n != expected) {
        chainOk = false;
        break;
      }
      n = n->parent();
    }
    if (chainOk && !cs.body && n) chainOk = false;
  }
  int layer = c.node().layer & 31;
  if (!chainOk || c.isTrigger != cs.trigger || layer != cs.layer) {
    bind(cs);
    cs.poseCheckedAt = 0;
    return;
  }
  const bool moved = cs.poseCheckedAt == 0 || c.transform().changedSince(cs.poseCheckedAt);
  const bool shapeSame = sameShapeSettings(cs, c) && same(c.center, cs.center) &&
                         (!moved || same(c.transform().lossyScale(), cs.scale));
  if (!shapeSame && checkShape(cs, moved)) {
    cs.poseCheckedAt = 0;  // its pose is looked at next step
    return;
  }
  cs.poseCheckedAt = Transform::changeCount();
  if (!moved) return;
  if (cs.solidInCompound) {
    // A chain of more than its own node: the collider sits below its body's node.
    if (cs.body && cs.chain.size() != 1) {
      const Transform& t = c.transform();
      if (!same(t.position(), cs.lastPos) || !same(t.rotation(), cs.lastRot)) {
        // Moved within its body: the compound is laid out again unless the whole body moved.
        const Transform& bt = cs.body->owner->transform();
        Quaternion inv = Quaternion::inverse(bt.rotation());
        btTransform w = colliderWorld(cs);
        Vector3 rp = inv * (fromBt(w.getOrigin()) - bt.position());
        Quaternion rr = inv * fromBt(w.getRotation());
        if (!(rp == cs.relPos) || !(rr == cs.relRot)) markCompoundDirty(*cs.body);
        cs.lastPos = t.position();
        cs.lastRot = t.rotation();
      }
    }
    return;
  }
  if (!cs.inWorld) return;
  Vector3 p;
  Quaternion r;
  c.transform().worldPose(p, r);
  if (same(p, cs.lastPos) && same(r, cs.lastRot)) return;
  btVector3 oldMin, oldMax;
  dyn.getBroadphase()->getAabb(cs.object->getBroadphaseHandle(), oldMin, oldMax);
  // checkShape found the scale the shape was built at.
  cs.object->setWorldTransform(colliderWorld(cs, p, r, cs.scale));
  // A static collider that code keeps moving (the boss's body rides a bone) gets a stretched
  // leaf like a moving kinematic body, so it is re-sorted, and searches for pairs, now and then.
  broadphase.m_prediction = cs.tag.moving ? 0.0f : 2.0f;
  refreshBox(*cs.object);
  broadphase.m_prediction = 0.0f;
  cs.lastPos = p;
  cs.lastRot = r;
  if (!cs.tag.moving) {
    // Bodies resting on a static collider that moved away must notice.
    btVector3 mn, mx;
    dyn.getBroadphase()->getAabb(cs.object->getBroadphaseHandle(), mn, mx);
    mn.setMin(oldMin);
    mx.setMax(oldMax);
    // (Only dynamic bodies are woken: the small tree of dynamic bodies and triggers has them.)
    broadphase.seekersIn(mn, mx, candidates);
    for (const btCollisionObject* o : candidates)
      if (ObjectTag* tg = tagOf(o); tg && tg->dynamic) tg->body->rigid->activate(true);
  }
}

void Impl::syncTransforms() {
  const size_t bodyCount = bodies.size();
  if (bodyCount < kPrefetchFrom) {
    for (size_t i = 0; i < bodyCount; ++i) syncBody(*bodies[i]);
  } else {
    for (size_t i = 0; i < bodyCount; ++i) {
      if (i + 6 < bodyCount) __builtin_prefetch(bodies[i + 6].get());
      if (i + 4 < bodyCount) {
        const BodyState& f = *bodies[i + 4];
        __builtin_prefetch(f.owner);
        __builtin_prefetch(f.rigid.get());
      }
      if (i + 2 < bodyCount) __builtin_prefetch(&bodies[i + 2]->owner->node());
      syncBody(*bodies[i]);
    }
  }
  const size_t colliderCount = colliders.size();
  if (colliderCount < kPrefetchFrom) {
    for (size_t i = 0; i < colliderCount; ++i) syncCollider(*colliders[i]);
  } else {
    for (size_t i = 0; i < colliderCount; ++i) {
      if (i + 6 < colliderCount) __builtin_prefetch(colliders[i + 6].get());
      if (i + 4 < colliderCount) __builtin_prefetch(colliders[i + 4]->owner);
      if (i + 2 < colliderCount) __builtin_prefetch(&colliders[i + 2]->owner->node());
      syncCollider(*colliders[i]);
    }
  }
  rebuildMarked(false);
  // Once a step, so joints notice a connected body set or changed after they were enabled.
  updateJoints();
}

void Impl::stepFreeBodies(float dt) {
  if (orderDirty) sortBodies();
  // What Bullet's step does to a body alone in its island with nothing to touch, in its order:
  // gravity, damping, the island's sleep, the solver's velocity step, the move, the body's own
  // count towards sleep, and its forces cleared.
  for (BodyState* bs : bodyOrder) {
    if (bs->inBullet || !bs->inWorld || bs->kinematic) continue;
    btRigidBody& r = *bs->rigid;
    if (r.isActive()) r.applyGravity();
    // Bullet's applyDamping, with its two powers worked out once for the body's dampings.
    if (bs->keptFor[0] != r.getLinearDamping() || bs->keptFor[1] != r.getAngularDamping() || bs->keptFor[2] != dt) {
      bs->keptFor[0] = r.getLinearDamping();
      bs->keptFor[1] = r.getAngularDamping();
      bs->keptFor[2] = dt;
      bs->keepLinear = btPow(btScalar(1) - r.getLinearDamping(), dt);
      bs->keepAngular = btPow(btScalar(1) - r.getAngularDamping(), dt);
    }
    r.setLinearVelocity(r.getLinearVelocity() * bs->keepLinear);
    r.setAngularVelocity(r.getAngularVelocity() * bs->keepAngular);
    // An island of one sleeps once its body no longer keeps it awake.
    const int state = r.getActivationState();
    if (state != ACTIVE_TAG && state != DISABLE_DEACTIVATION) r.setActivationState(ISLAND_SLEEPING);
    if (r.isActive()) {
      r.setLinearVelocity(r.getLinearVelocity() + r.getTotalForce() * r.getInvMass() * dt);
      r.setAngularVelocity(r.getAngularVelocity() + r.getTotalTorque() * r.getInvInertiaTensorWorld() * dt);
      btTransform next;
      r.predictIntegratedTransform(dt, next);
      r.proceedToTransform(next);
    } else {
      r.predictIntegratedTransform(dt, r.getInterpolationWorldTransform());
    }
    r.updateDeactivation(dt);
    if (r.wantsSleeping()) {
      if (r.getActivationState() == ACTIVE_TAG) r.setActivationState(WANTS_DEACTIVATION);
      if (r.getActivationState() == ISLAND_SLEEPING) {
        r.setAngularVelocity(btVector3(0, 0, 0));
        r.setLinearVelocity(btVector3(0, 0, 0));
      }
    } else if (r.getActivationState() != DISABLE_DEACTIVATION) {
      r.setActivationState(ACTIVE_TAG);
    }
    r.clearForces();
  }
}

void Impl::writeBack() {
  if (orderDirty) sortBodies();
  for (BodyState* b : bodyOrder) {
    if (!b->inWorld || b->kinematic || !b->rigid->isActive()) continue;
    const btTransform& w = b->rigid->getWorldTransform();
    Quaternion r = fromBt(w.getRotation()).normalized();
    Vector3 p = fromBt(w.getOrigin()) - r * b->com;
    Transform& t = b->owner->transform();
    t.setPosition(p);
    t.setRotation(r);
    b->lastPos = t.position();
    b->lastRot = t.rotation();
  }
}

}  // namespace physics_detail
}  // namespace engine
