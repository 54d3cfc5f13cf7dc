// The Bullet world of one engine world: filters, registration, and colliders bound to their bodies.
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace physics_detail {

namespace {
// Colliders inside one compound touch others only when their own layers allow it.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  // Bullet hands over only the two child shapes, so each shape carries its ColliderState as user
  // pointer; buildShape and refreshTag keep that pointer set. A shape without one, or a pair from
  // two different Impls, is let through here.
  auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
  auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
  if (!ca || !cb || ca->impl != cb->impl) return true;
  return ca->impl->collides(ca->layer, cb->layer);
}

// The prepared (Bullet) form of a triangle mesh, built once per mesh and shared by copies.
struct PreparedMesh {
  // Declared before bvh, which reads through it: members are destroyed in reverse order, so the
  // tree goes first.
  btTriangleIndexVertexArray array;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
};
}  // namespace

// A lone object's tag names its collider directly. A body's compound names just the body, and the
// collider is then looked up by child index, so BodyState::children must stay in the same order as
// the compound's child shapes.
ColliderState* stateOf(const btCollisionObject* o, int childIndex) {
  ObjectTag* t = tagOf(o);
  if (!t) return nullptr;
  if (t->collider) return t->collider;
  if (!t->body || t->body->children.empty()) return nullptr;
  // An index outside the list falls back to the first child, so a compound with children still
  // yields a collider. With 3 children, both -1 and 3 become 0.
  if (childIndex < 0 || childIndex >= static_cast<int>(t->body->children.size())) childIndex = 0;
  return t->body->children[childIndex];
}

Collider* colliderOf(const btCollisionObject* o, int childIndex) {
  ColliderState* s = stateOf(o, childIndex);
  return s ? s->owner : nullptr;
}


// ---- filters ----
namespace {
const Node* nodeOfTag(const ObjectTag* t) {
  if (t->collider) return &t->collider->owner->node();
  return t->body ? &t->body->owner->node() : nullptr;
}
// The side's body ignores the subtree the other side's object lies in.
bool ignoresOther(const ObjectTag* t, const ObjectTag* other) {
  // Tests one direction only, so callers must ask twice with the sides swapped. A static collider
  // has no body and so ignores nothing itself, but it can still be the ignored side.
  if (!t->body) return false;
  const Node* subtree = t->body->owner->ignoreCollisionsWith.get();
  if (!subtree) return false;
  const Node* n = nodeOfTag(other);
  return n && (n == subtree || n->transform().isChildOf(subtree->transform()));
}

// Runs for every overlapping pair of every step: pairs that ignore each other make no contact
// (and what they had is dropped, so neither the solver nor the events see it).
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
  ObjectTag* ta = tagOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  ObjectTag* tb = tagOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (ta && tb && (ignoresOther(ta, tb) || ignoresOther(tb, ta))) {
    // The pair and its algorithm stay alive between steps, so contacts found earlier would linger
    // in the manifolds. They are emptied rather than destroyed, and the pair can make contacts
    // again once neither side ignores the other.
    if (pair.m_algorithm) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  if (ta && tb && (ta->trigger || tb->trigger)) {
    // A tag with no collider belongs to a body's compound, so its body is set. When touchTriggers
    // returns false the pair falls through to Bullet's ordinary narrow phase.
    Impl* impl = ta->collider ? ta->collider->impl : ta->body->impl;
    if (impl->touchTriggers(pair)) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}
}  // namespace

// Decides whether two overlapping boxes become a pair at all. The cheap tag checks come first and
// the layer test last. The ignoreCollisionsWith setting is not looked at here but in nearCallback,
// for each pair on each step, so changing it needs no rebuilding of pairs.
bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  ObjectTag* ta = tagOf(static_cast<btCollisionObject*>(a->m_clientObject));
  ObjectTag* tb = tagOf(static_cast<btCollisionObject*>(b->m_clientObject));
  if (!ta || !tb)
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) && (b->m_collisionFilterGroup & a->m_collisionFilterMask);
  if (ta->body && ta->body == tb->body) return false;  // parts of one body
  if (!ta->dynamic && !tb->dynamic) {
    // Nothing here can be pushed: only a trigger touching something that moves is of interest.
    if (!ta->trigger && !tb->trigger) return false;
    // A static trigger against a static collider is turned down, while the same trigger against a
    // kinematic body or the character mover goes on to the layer test.
    if (!ta->moving && !tb->moving) return false;
  }
  return impl_.masksCollide(ta->layerBits, tb->layerBits);
}

// First, coarse half of a query's filter, for a whole object. A compound passes when any one of
// its children is on a wanted layer, so the child actually hit must still go through accept().
bool QueryFilter::acceptObject(const btCollisionObject* o) const {
  ObjectTag* t = tagOf(o);
  if (!t || o == ignore) return false;
  if (!(t->layerBits & mask)) return false;
  if (!triggers && t->trigger) return false;
  if (ignoreSubtree) {
    // A lone collider is judged by its own node, not by the node of the body it follows; a
    // compound is judged by its body's node.
    const Node* n = t->collider ? &t->collider->owner->node() : &t->body->owner->node();
    if (n == ignoreSubtree || n->transform().isChildOf(ignoreSubtree->transform())) return false;
  }
  return true;
}

Collider* QueryFilter::accept(const btCollisionObject* o, int childIndex) const {
  ColliderState* s = stateOf(o, childIndex);
  if (!s || s->removed) return nullptr;
  // Repeats the layer test for one child. A compound with children on layers 0 and 3 has bits 9
  // and passes acceptObject for mask 8, but a hit on its layer 0 child is dropped here.
  if (!((1 << s->layer) & mask)) return nullptr;
  if (!triggers && s->trigger) return nullptr;
  return s->owner;
}

// ---- the world ----
Impl::Impl(World& w)
    : world(w),
      dispatcher(&config),
      dyn(&dispatcher, &broadphase, &solver, &config),
      filter(*this) {
  // All bits set: to begin with, every layer collides with every other and with itself.
  for (auto& r : rows) r = 0xFFFFFFFFu;
  dyn.impl = this;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&nearCallback);
  dyn.setGravity(toBt(gravity));
  // Static colliders only move when code moves them; we refresh those ourselves.
  dyn.setForceUpdateAllAabbs(false);
  // These two hooks are globals of Bullet, shared by every Impl in the process. That is why
  // childPairAllowed finds its Impl through the shapes instead of being bound to one.
  gCompoundChildShapePairCallback = &childPairAllowed;
  gCompoundCompoundChildShapePairCallback = &childPairAllowed;
  queryObject.setCollisionShape(&querySphere);
  rawHits.reserve(256);
  overlapScratch.reserve(256);
  candidates.reserve(1024);
  curPairs.reserve(256);
  prevPairs.reserve(256);
  events.reserve(256);
}

Impl::~Impl() {
  // Order matters: constraints refer to rigid bodies, so they go first. The colliders and bodies
  // vectors are declared after dyn and are destroyed before it, so their objects must leave the
  // Bullet world here.
  for (auto& j : joints) destroyJointConstraint(*j);
  for (auto& c : colliders)
    if (c->inWorld) dyn.removeCollisionObject(c->object.get());
  for (auto& b : bodies)
    if (b->inBullet) dyn.removeRigidBody(b->rigid.get());
  // The components may outlive this Impl. With state_ cleared, a later removeCollider, removeBody
  // or removeJoint returns at once instead of following a dangling pointer.
  for (auto& c : colliders) c->owner->state_ = nullptr;
  for (auto& b : bodies) b->owner->state_ = nullptr;
  for (auto& j : joints) j->owner->state_ = nullptr;
}

// True when any layer in bitsA may touch any layer in bitsB. For bitsA 9 the loop reads row 0,
// clears that bit to leave 8, then reads row 3. Empty bits on either side give false. Only the
// rows of side A are read, so the answer is independent of argument order as long as the matrix is
// symmetric.
bool Impl::masksCollide(int bitsA, int bitsB) const {
  unsigned a = static_cast<unsigned>(bitsA);
  while (a) {
    int i = __builtin_ctz(a);
    if (rows[i] & static_cast<unsigned>(bitsB)) return true;
    a &= a - 1;
  }
  return false;
}

// ---- registration ----
void Impl::addCollider(Collider& c) {
  // Adding twice does nothing. No shape or Bullet object is made yet: the state waits in unbound,
  // and dirty tells flush() that there is work.
  if (c.state_) return;
  auto cs = std::make_unique<ColliderState>();
  cs->impl = this;
  cs->owner = &c;
  cs->kind = c.kind();
  cs->mover = cs->kind == ColliderKind::Mover;
  cs->slot = colliders.size();
  c.state_ = cs.get();
  unbound.push_back(cs.get());
  dirty = true;
  colliders.push_back(std::move(cs));
}

void Impl::removeCollider(Collider& c) {
  ColliderState* cs = c.state_;
  if (!cs) return;
  // Read before unbind(), which clears cs->body; dropPairsOf needs the node for the exit events.
  Node* bodyNode = cs->body ? &cs->body->owner->node() : nullptr;
  unbind(*cs);
  cs->removed = true;
  c.state_ = nullptr;
  std::erase(unbound, cs);
  size_t slot = cs->slot;
  std::unique_ptr<ColliderState> keep = std::move(colliders[slot]);
  // The last state fills the gap, so removal costs the same for any list length. With 5 colliders
  // and slot 1 leaving, the one at index 4 moves to 1 and its slot must be rewritten to 1. The
  // order of the list is therefore not stable.
  if (slot + 1 != colliders.size()) {
    colliders[slot] = std::move(colliders.back());
    colliders[slot]->slot = slot;
  }
  colliders.pop_back();
  // Whoever it touched hears that it left; the state lives until delivery is over.
  graveyard.push_back(std::move(keep));
  dropPairsOf(*cs, bodyNode);
  if (!delivering) graveyard.clear();
}

void Impl::addBody(RigidBody& rb) {
  if (rb.state_) return;
  auto b = std::make_unique<BodyState>();
  b->impl = this;
  b->owner = &rb;
  b->slot = bodies.size();
  b->compound = std::make_unique<btCompoundShape>(false);
  btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b->compound.get(), btVector3(1, 1, 1));
  info.m_friction = kFriction;
  b->rigid = std::make_unique<btRigidBody>(info);
  b->rigid->setUserPointer(&b->tag);
  b->rigid->setSleepingThresholds(0.15f, 0.15f);
  b->rigid->setLinearVelocity(toBt(rb.velocity_));
  // Components hold degrees per second and Bullet radians: 180 becomes about 3.14. removeBody
  // converts back.
  b->rigid->setAngularVelocity(toBt(rb.angularVelocity_ * kDeg2Rad));
  // Forces given before the body joined still count for its first step.
  b->rigid->applyCentralForce(toBt(rb.pendingForce_));
  b->rigid->applyTorque(toBt(rb.pendingTorque_));
  rb.pendingForce_ = rb.pendingTorque_ = Vector3{};
  b->tag.body = b.get();
  // Must be set before refreshBodyTag, which derives the tag's dynamic flag from it.
  b->kinematic = rb.isKinematic;
  refreshBodyTag(*b);
  rb.state_ = b.get();
  BodyState* raw = b.get();
  bodies.push_back(std::move(b));
  orderDirty = true;
  jointsDirty = dirty = true;
  forgetOwnBodies(rb.node());
  // Colliders below this node now move with it.
  for (Collider* c : rb.node().getAllInChildren<Collider>(true))
    if (c->state_ && !c->state_->isMover()) {
      // They may have been static or part of a body higher up. Once unbound they search again from
      // their own node, and since findBody stops at the nearest body, those under a deeper body
      // simply find that one again.
      unbind(*c->state_);
      if (std::find(unbound.begin(), unbound.end(), c->state_) == unbound.end()) unbound.push_back(c->state_);
    }
  markCompoundDirty(*raw);
}

void Impl::removeBody(RigidBody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  // A kinematic body's angular velocity may still be waiting to be worked out, so it is settled
  // before being read. Both velocities go back to the component, and addBody starts from them if
  // the body returns.
  DynamicsWorld::resolveAngular(*b);
  rb.velocity_ = fromBt(b->rigid->getLinearVelocity());
  rb.angularVelocity_ = fromBt(b->rigid->getAngularVelocity()) * kRad2Deg;
  for (auto& j : joints)
    if (j->a == b || j->b == b) destroyJointConstraint(*j);
  jointsDirty = dirty = true;
  forgetOwnBodies(rb.node());
  removeBodyFromWorld(*b);
  // Copied before both lists are cleared, since every former member has to be queued to look for
  // another body, perhaps one further up the tree.
  std::vector<ColliderState*> members = b->children;
  members.insert(members.end(), b->lone.begin(), b->lone.end());
  for (ColliderState* cs : b->children) cs->solidInCompound = false;
  b->children.clear();
  for (ColliderState* cs : b->lone) removeLone(*cs);
  b->lone.clear();
  rb.state_ = nullptr;
  for (ColliderState* cs : members) {
    cs->body = nullptr;
    cs->tag.body = nullptr;
    if (std::find(unbound.begin(), unbound.end(), cs) == unbound.end()) unbound.push_back(cs);
  }
  // The queue holds raw pointers, and this state is freed when the function returns.
  if (b->rebuildQueued) std::erase(rebuildQueue, b);
  size_t slot = b->slot;
  std::unique_ptr<BodyState> keep = std::move(bodies[slot]);
  if (slot + 1 != bodies.size()) {
    bodies[slot] = std::move(bodies.back());
    bodies[slot]->slot = slot;
  }
  bodies.pop_back();
  orderDirty = true;
}

void Impl::forgetOwnBodies(const Node& node) {
  for (auto& j : joints)
    if (&j->owner->node() == &node) j->ownKnown = false;
}

void Impl::addJoint(Joint& j) {
  if (j.state_) return;
  auto js = std::make_unique<JointState>();
  js->owner = &j;
  j.state_ = js.get();
  joints.push_back(std::move(js));
  jointsDirty = dirty = true;
}

void Impl::removeJoint(Joint& j) {
  JointState* js = j.state_;
  if (!js) return;
  // The constraint must be gone from Bullet before the JointState that owns it is erased.
  destroyJointConstraint(*js);
  j.state_ = nullptr;
  std::erase_if(joints, [js](const std::unique_ptr<JointState>& p) { return p.get() == js; });
}

// ---- binding colliders to bodies ----
BodyState* Impl::findBody(ColliderState& cs, std::vector<Node*>& chain) const {
  // The chain records every node visited, for later pose checks. For a collider on C below B below
  // A, with the body on A, it ends up as C, B, A; with no body it runs to the root. A mover leaves
  // it empty.
  chain.clear();
  if (cs.isMover()) return nullptr;  // the mover moves itself
  for (Node* n = &cs.owner->node(); n; n = n->parent()) {
    chain.push_back(n);
    // A body that is not registered, or is being removed, is passed over and the search goes on,
    // first among the node's other components and then upward.
    for (auto& c : n->components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->state_ && !n->isRemoved(rb)) return rb->state_;
  }
  return nullptr;
}

void Impl::bind(ColliderState& cs) {
  // Makes bind() safe to repeat, and must come before buildShape, which frees the old shape.
  unbind(cs);
  // Settings are read here, so a collider configured right after it was added binds as configured.
  Collider& c = *cs.owner;
  cs.trigger = c.isTrigger;
  cs.layer = c.node().layer & 31;
  if (!cs.shape || !(c.shapeKey() == cs.key) || !same(c.transform().lossyScale(), cs.scale) || !same(c.center, cs.center))
    buildShape(cs);  // nothing in Bullet holds the old shape any more
  cs.body = findBody(cs, cs.chain);
  refreshTag(cs);
  if (!cs.shape) return;  // an empty mesh: registered, but nothing to collide with
  // Solid shapes become children of the body's compound. Triggers, the mover and non-convex meshes
  // stay lone objects, and so does any collider without a body.
  bool solid = !cs.trigger && !cs.isMover() &&
               (cs.owner->kind() != ColliderKind::Mesh || static_cast<MeshCollider*>(cs.owner)->convex);
  if (cs.body && solid) {
    cs.solidInCompound = true;
    cs.body->children.push_back(&cs);
    markCompoundDirty(*cs.body);
    return;
  }
  if (cs.body) {
    cs.body->lone.push_back(&cs);
    if (cs.owner->kind() == ColliderKind::Mesh && !cs.trigger && !cs.body->kinematic)
      Log::warning("A mesh collider on " + cs.owner->name() +
                   " follows its moving body without adding to its mass; mark it convex to make it part of the body.");
  }
  makeLoneObject(cs);
  addLone(cs);
}

void Impl::unbind(ColliderState& cs) {
  // The flag tells which of the two homes the collider has. The compound is rebuilt at once rather
  // than marked for later, because the caller may free the shape straight after.
  if (cs.solidInCompound && cs.body) {
    std::erase(cs.body->children, &cs);
    cs.solidInCompound = false;
    // The compound must not keep a shape that may be freed next.
    rebuildCompound(*cs.body);
  } else if (cs.object) {
    removeLone(cs);
    if (cs.body) std::erase(cs.body->lone, &cs);
  }
  cs.solidInCompound = false;
  cs.body = nullptr;
  cs.tag.body = nullptr;
}

void Impl::rebindSubtree(Node& node) {
  for (Collider* c : node.getAllInChildren<Collider>(true))
    if (c->state_) bind(*c->state_);
}

void Impl::refreshTag(ColliderState& cs) {
  cs.tag.collider = &cs;
  cs.tag.body = cs.body;
  cs.tag.layerBits = 1 << cs.layer;
  cs.tag.trigger = cs.trigger;
  // A lone object is never dynamic, even when it follows a dynamic body: it is moved by code and
  // only that body's compound is pushed.
  cs.tag.dynamic = false;
  cs.tag.moving = cs.body != nullptr || cs.isMover();
  if (cs.shape) cs.shape->setUserPointer(&cs);
}

void Impl::refreshBodyTag(BodyState& b) {
  b.tag.collider = nullptr;
  b.tag.body = &b;
  int bits = 0;
  // The union of the children's layers: layers 0 and 3 give 1 | 8 = 9. It goes stale when a child
  // comes, leaves or changes layer, so it has to be refreshed then.
  for (ColliderState* c : b.children) bits |= 1 << c->layer;
  b.tag.layerBits = bits;
  b.tag.trigger = false;
  b.tag.dynamic = !b.kinematic;
  b.tag.moving = true;
}

bool Impl::buildShape(ColliderState& cs) {
  Collider& c = *cs.owner;
  Vector3 s = c.transform().lossyScale();
  // Mirrored nodes have negative scale, but primitive sizes need lengths. Meshes use the signed
  // scale instead, so they do mirror.
  Vector3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  cs.key = c.shapeKey();
  cs.scale = s;
  cs.center = c.center;
  cs.meshKeep.reset();
  std::unique_ptr<btCollisionShape> shape;
  switch (c.kind()) {
    case ColliderKind::Box: {
      auto& box = static_cast<BoxCollider&>(c);
      // Bullet takes half extents: size 2 at scale -3 gives 3. The floor of 1e-4 keeps a zero size
      // from producing a degenerate box.
      btVector3 half(std::max(1e-4f, std::fabs(box.size.x) * as.x * 0.5f), std::max(1e-4f, std::fabs(box.size.y) * as.y * 0.5f),
                     std::max(1e-4f, std::fabs(box.size.z) * as.z * 0.5f));
      auto b = std::make_unique<btBoxShape>(half);
      // Thin boxes get a thinner margin: a smallest half extent of 0.1 gives 0.02, while 1 would
      // give 0.2 and is capped at 0.04.
      b->setMargin(std::min(0.04f, 0.2f * std::min({half.x(), half.y(), half.z()})));
      shape = std::move(b);
      break;
    }
    case ColliderKind::Sphere: {
      float r = std::max(1e-4f, std::fabs(static_cast<SphereCollider&>(c).radius) * std::max({as.x, as.y, as.z}));
      shape = std::make_unique<btSphereShape>(r);
      break;
    }
    case ColliderKind::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      int axis = mathf::clamp(cap.direction, 0, 2);
      float hs = as[axis], rs = axis == 0 ? std::max(as.y, as.z) : axis == 1 ? std::max(as.x, as.z) : std::max(as.x, as.y);
      float r = std::max(1e-4f, std::fabs(cap.radius) * rs);
      // Bullet's capsule height leaves out the two caps. Height 2 with radius 0.5 gives a cylinder
      // of 1; height 0.8 would give -0.2 and is held at 0, which leaves a ball of that radius.
      float cyl = std::max(0.0f, std::fabs(cap.height) * hs - 2.0f * r);
      if (axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, cyl);
      else if (axis == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
      else
        shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderKind::Mover: {
      auto& m = static_cast<CharacterMover&>(c);
      float r = std::max(1e-4f, std::fabs(m.radius) * std::max(as.x, as.z));
      float cyl = std::max(0.0f, std::fabs(m.height) * as.y - 2.0f * r);
      shape = std::make_unique<btCapsuleShape>(r, cyl);
      break;
    }
    case ColliderKind::Mesh: {
      auto& mc = static_cast<MeshCollider&>(c);
      const auto& data = mc.sharedMesh();
      // Leaves shape null, so the function returns false and bind() stops before making an object.
      if (!data || data->indices.empty()) break;
      if (mc.convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update for each point; recalcLocalAabb does it once
        // for all. The hull copies its points, so meshKeep is not needed here.
        for (const Vector3& p : data->positions) hull->addPoint(toBt(Vector3::scale(p, s)), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.005f);
        shape = std::move(hull);
        break;
      }
      // The tree is built from unscaled vertices, so colliders of any scale can share it; each
      // adds its own thin scaling wrapper.
      if (!data->prepared) {
        auto pm = std::make_shared<PreparedMesh>();
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
        // Bullet reads indices and vertices in place through these pointers, so the mesh data must
        // neither move nor be freed while a shape uses it. meshKeep holds it for that reason.
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(data->positions.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->positions.data());
        part.m_vertexStride = sizeof(Vector3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        pm->array.addIndexedMesh(part, PHY_INTEGER);
        pm->bvh = std::make_unique<btBvhTriangleMeshShape>(&pm->array, true);
        data->prepared = pm;
      }
      auto* pm = static_cast<PreparedMesh*>(data->prepared.get());
      shape = std::make_unique<btScaledBvhTriangleMeshShape>(pm->bvh.get(), toBt(s));
      cs.meshKeep = data;
      break;
    }
  }
  // Callers that replace a shape in use keep the old one alive until Bullet lets go of it.
  cs.shape = std::move(shape);
  if (cs.shape) cs.shape->setUserPointer(&cs);
  return cs.shape != nullptr;
}

void Impl::makeLoneObject(ColliderState& cs) {
  if (!cs.object) cs.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *cs.object;
  o.setCollisionShape(cs.shape.get());
  o.setUserPointer(&cs.tag);
  o.setFriction(kFriction);
  // The object is kept across rebinding, so flags from its earlier role must be cleared first.
  // tag.moving picks the new role, which means refreshTag has to run before this.
  int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
  flags |= cs.tag.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (cs.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorld(cs));
}

void Impl::addLone(ColliderState& cs) {
  if (cs.inWorld || !cs.object || !cs.shape) return;
  // Bullet's group and mask are left wide open, because OverlapFilter decides by the tags' layers
  // instead.
  dyn.addCollisionObject(cs.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Static things sleep so the world does not refresh them every step; moving ones never do.
  cs.object->forceActivationState(cs.tag.moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  cs.inWorld = true;
  // makeLoneObject has just placed the object, so recording this pose keeps the next sync from
  // seeing a move that did not happen.
  cs.lastPos = cs.owner->transform().position();
  cs.lastRot = cs.owner->transform().rotation();
}

void Impl::removeLone(ColliderState& cs) {
  // Only takes the object out of the world; object and shape stay allocated, ready for addLone to
  // use again.
  if (!cs.inWorld) return;
  dyn.removeCollisionObject(cs.object.get());
  cs.inWorld = false;
}

}  // namespace physics_detail
}  // namespace engine
