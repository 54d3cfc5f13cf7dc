#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {
namespace physics_detail {

namespace {
// Queries without an end go this far; the game's longest rays are 10 km.
constexpr float kMaxQueryLength = 100000.0f;
// Hits this close to the start of a sweep were already overlapping there.
constexpr float kStartFraction = 1e-6f;
// How close two shapes must come to count as touching.
constexpr float kTriggerTouch = 0.001f;
constexpr float kContactTouch = 0.005f;
constexpr float kFriction = 0.6f;

bool same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

ObjectTag* tagOf(const btCollisionObject* o) { return o ? static_cast<ObjectTag*>(o->getUserPointer()) : nullptr; }

// Colliders inside one compound touch others only when their own layers allow it.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
  auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
  if (!ca || !cb || ca->impl != cb->impl) return true;
  return ca->impl->collides(ca->layer, cb->layer);
}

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

// A triangle's nearest point to p (real-time collision detection, closest point on triangle).
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  btVector3 ab = b - a, ac = c - a, ap = p - a;
  float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0 && d2 <= 0) return a;
  btVector3 bp = p - b;
  float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0 && d4 <= d3) return b;
  float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  btVector3 cp = p - c;
  float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0 && d5 <= d6) return c;
  float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// The prepared (Bullet) form of a triangle mesh, built once per mesh and shared by copies.
struct PreparedMesh {
  btTriangleIndexVertexArray array;
  std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

}  // namespace

ColliderState* stateOf(const btCollisionObject* o, int childIndex) {
  ObjectTag* t = tagOf(o);
  if (!t) return nullptr;
  if (t->collider) return t->collider;
  if (!t->body || t->body->children.empty()) return nullptr;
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
    if (pair.m_algorithm) {
      btManifoldArray manifolds;
      pair.m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
}
}  // namespace

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  ObjectTag* ta = tagOf(static_cast<btCollisionObject*>(a->m_clientObject));
  ObjectTag* tb = tagOf(static_cast<btCollisionObject*>(b->m_clientObject));
  if (!ta || !tb)
    return (a->m_collisionFilterGroup & b->m_collisionFilterMask) && (b->m_collisionFilterGroup & a->m_collisionFilterMask);
  if (ta->body && ta->body == tb->body) return false;  // parts of one body
  if (!ta->dynamic && !tb->dynamic) {
    // Nothing here can be pushed: only a trigger touching something that moves is of interest.
    if (!ta->trigger && !tb->trigger) return false;
    if (!ta->moving && !tb->moving) return false;
  }
  return impl_.masksCollide(ta->layerBits, tb->layerBits);
}

bool QueryFilter::acceptObject(const btCollisionObject* o) const {
  ObjectTag* t = tagOf(o);
  if (!t || o == ignore) return false;
  if (!(t->layerBits & mask)) return false;
  if (!triggers && t->trigger) return false;
  if (ignoreSubtree) {
    const Node* n = t->collider ? &t->collider->owner->node() : &t->body->owner->node();
    if (n == ignoreSubtree || n->transform().isChildOf(ignoreSubtree->transform())) return false;
  }
  return true;
}

Collider* QueryFilter::accept(const btCollisionObject* o, int childIndex) const {
  ColliderState* s = stateOf(o, childIndex);
  if (!s || s->removed) return nullptr;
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
  for (auto& r : rows) r = 0xFFFFFFFFu;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&nearCallback);
  dyn.setGravity(toBt(gravity));
  // Static colliders only move when code moves them; we refresh those ourselves.
  dyn.setForceUpdateAllAabbs(false);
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
  for (auto& j : joints) destroyJointConstraint(*j);
  for (auto& c : colliders)
    if (c->inWorld) dyn.removeCollisionObject(c->object.get());
  for (auto& b : bodies)
    if (b->inWorld) dyn.removeRigidBody(b->rigid.get());
  for (auto& c : colliders) c->owner->state_ = nullptr;
  for (auto& b : bodies) b->owner->state_ = nullptr;
  for (auto& j : joints) j->owner->state_ = nullptr;
}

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
  if (c.state_) return;
  auto cs = std::make_unique<ColliderState>();
  cs->impl = this;
  cs->owner = &c;
  cs->slot = colliders.size();
  c.state_ = cs.get();
  unbound.push_back(cs.get());
  dirty = true;
  colliders.push_back(std::move(cs));
}

void Impl::removeCollider(Collider& c) {
  ColliderState* cs = c.state_;
  if (!cs) return;
  Node* bodyNode = cs->body ? &cs->body->owner->node() : nullptr;
  unbind(*cs);
  cs->removed = true;
  c.state_ = nullptr;
  std::erase(unbound, cs);
  size_t slot = cs->slot;
  std::unique_ptr<ColliderState> keep = std::move(colliders[slot]);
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
  b->rigid->setAngularVelocity(toBt(rb.angularVelocity_ * kDeg2Rad));
  // Forces given before the body joined still count for its first step.
  b->rigid->applyCentralForce(toBt(rb.pendingForce_));
  b->rigid->applyTorque(toBt(rb.pendingTorque_));
  rb.pendingForce_ = rb.pendingTorque_ = Vector3{};
  b->tag.body = b.get();
  b->kinematic = rb.isKinematic;
  refreshBodyTag(*b);
  rb.state_ = b.get();
  BodyState* raw = b.get();
  bodies.push_back(std::move(b));
  orderDirty = true;
  jointsDirty = dirty = true;
  // Colliders below this node now move with it.
  for (Collider* c : rb.node().getAllInChildren<Collider>(true))
    if (c->state_ && !c->state_->isMover()) {
      unbind(*c->state_);
      if (std::find(unbound.begin(), unbound.end(), c->state_) == unbound.end()) unbound.push_back(c->state_);
    }
  raw->compoundDirty = dirty = true;
}

void Impl::removeBody(RigidBody& rb) {
  BodyState* b = rb.state_;
  if (!b) return;
  rb.velocity_ = fromBt(b->rigid->getLinearVelocity());
  rb.angularVelocity_ = fromBt(b->rigid->getAngularVelocity()) * kRad2Deg;
  for (auto& j : joints)
    if (j->a == b || j->b == b) destroyJointConstraint(*j);
  jointsDirty = dirty = true;
  removeBodyFromWorld(*b);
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
  size_t slot = b->slot;
  std::unique_ptr<BodyState> keep = std::move(bodies[slot]);
  if (slot + 1 != bodies.size()) {
    bodies[slot] = std::move(bodies.back());
    bodies[slot]->slot = slot;
  }
  bodies.pop_back();
  orderDirty = true;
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
  destroyJointConstraint(*js);
  j.state_ = nullptr;
  std::erase_if(joints, [js](const std::unique_ptr<JointState>& p) { return p.get() == js; });
}

// ---- binding colliders to bodies ----
BodyState* Impl::findBody(ColliderState& cs, std::vector<Node*>& chain) const {
  chain.clear();
  if (cs.isMover()) return nullptr;  // the mover moves itself
  for (Node* n = &cs.owner->node(); n; n = n->parent()) {
    chain.push_back(n);
    for (auto& c : n->components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->state_ && !n->isRemoved(rb)) return rb->state_;
  }
  return nullptr;
}

void Impl::bind(ColliderState& cs) {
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
  bool solid = !cs.trigger && !cs.isMover() &&
               (cs.owner->kind() != ColliderKind::Mesh || static_cast<MeshCollider*>(cs.owner)->convex);
  if (cs.body && solid) {
    cs.solidInCompound = true;
    cs.body->children.push_back(&cs);
    cs.body->compoundDirty = dirty = true;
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
  cs.tag.dynamic = false;
  cs.tag.moving = cs.body != nullptr || cs.isMover();
  if (cs.shape) cs.shape->setUserPointer(&cs);
}

void Impl::refreshBodyTag(BodyState& b) {
  b.tag.collider = nullptr;
  b.tag.body = &b;
  int bits = 0;
  for (ColliderState* c : b.children) bits |= 1 << c->layer;
  b.tag.layerBits = bits;
  b.tag.trigger = false;
  b.tag.dynamic = !b.kinematic;
  b.tag.moving = true;
}

bool Impl::buildShape(ColliderState& cs) {
  Collider& c = *cs.owner;
  Vector3 s = c.transform().lossyScale();
  Vector3 as{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  cs.key = c.shapeKey();
  cs.scale = s;
  cs.center = c.center;
  cs.meshKeep.reset();
  std::unique_ptr<btCollisionShape> shape;
  switch (c.kind()) {
    case ColliderKind::Box: {
      auto& box = static_cast<BoxCollider&>(c);
      btVector3 half(std::max(1e-4f, std::fabs(box.size.x) * as.x * 0.5f), std::max(1e-4f, std::fabs(box.size.y) * as.y * 0.5f),
                     std::max(1e-4f, std::fabs(box.size.z) * as.z * 0.5f));
      auto b = std::make_unique<btBoxShape>(half);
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
      if (!data || data->indices.empty()) break;
      if (mc.convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vector3& p : data->positions) hull->addPoint(toBt(Vector3::scale(p, s)), false);
        hull->recalcLocalAabb();
        hull->setMargin(0.005f);
        shape = std::move(hull);
        break;
      }
      if (!data->prepared) {
        auto pm = std::make_shared<PreparedMesh>();
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(data->indices.size() / 3);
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
  int flags = o.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                        btCollisionObject::CF_NO_CONTACT_RESPONSE);
  flags |= cs.tag.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  if (cs.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  o.setWorldTransform(colliderWorld(cs));
}

void Impl::addLone(ColliderState& cs) {
  if (cs.inWorld || !cs.object || !cs.shape) return;
  dyn.addCollisionObject(cs.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Static things sleep so the world does not refresh them every step; moving ones never do.
  cs.object->forceActivationState(cs.tag.moving ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  cs.inWorld = true;
  cs.lastPos = cs.owner->transform().position();
  cs.lastRot = cs.owner->transform().rotation();
}

void Impl::removeLone(ColliderState& cs) {
  if (!cs.inWorld) return;
  dyn.removeCollisionObject(cs.object.get());
  cs.inWorld = false;
}

// ---- bodies ----
btTransform Impl::colliderWorld(const ColliderState& cs) const {
  const Transform& t = cs.owner->transform();
  Vector3 p = t.position();
  Quaternion r = t.rotation();
  Vector3 off = r * Vector3::scale(t.lossyScale(), cs.owner->center);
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
  if (b.kinematic || !b.useGravity)
    r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  else
    r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  r.updateInertiaTensor();
  dyn.addRigidBody(&r, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  r.setGravity(!b.kinematic && b.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
  r.forceActivationState(b.kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  r.setDeactivationTime(0);
  b.inWorld = true;
  applyBodySettings(b, true);
  if (b.owner->sleepRequested_ && !b.kinematic) {
    b.owner->sleepRequested_ = false;
    r.setActivationState(ISLAND_SLEEPING);
  }
}

void Impl::removeBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  dyn.removeRigidBody(b.rigid.get());
  b.inWorld = false;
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
  dyn.removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.a = j.b = nullptr;
}

void Impl::updateJoints() {
  jointsDirty = false;
  for (auto& jp : joints) {
    JointState& js = *jp;
    Joint& j = *js.owner;
    BodyState* a = nullptr;
    for (auto& c : j.node().components())
      if (auto* rb = dynamic_cast<RigidBody*>(c.get()); rb && rb->state_) a = rb->state_;
    BodyState* b = j.connectedBody ? j.connectedBody->state_ : nullptr;
    bool ready = a && a->inWorld && (!j.connectedBody || (b && b->inWorld)) && a != b;
    if (!ready) {
      destroyJointConstraint(js);
      continue;
    }
    if (js.constraint && js.a == a && js.b == b && js.genA == a->generation && js.genB == (b ? b->generation : -1)) continue;
    destroyJointConstraint(js);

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
    dyn.addConstraint(js.constraint.get(), !j.enableCollision);
    js.a = a;
    js.b = b;
    js.genA = a->generation;
    js.genB = b ? b->generation : -1;
    ra.activate(true);
    if (b) rb.activate(true);
  }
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
  for (auto& b : bodies)
    if (b->compoundDirty || !b->inWorld) rebuildCompound(*b);
  if (jointsDirty) updateJoints();
  dirty = false;
}

void Impl::sortBodies() {
  orderDirty = false;
  bodyOrder.clear();
  for (auto& b : bodies) {
    int d = 0;
    for (Node* n = b->owner->node().parent(); n; n = n->parent()) ++d;
    b->depth = d;
    bodyOrder.push_back(b.get());
  }
  std::stable_sort(bodyOrder.begin(), bodyOrder.end(), [](BodyState* x, BodyState* y) { return x->depth < y->depth; });
}

bool Impl::checkShape(ColliderState& cs) {
  Collider& c = *cs.owner;
  Collider::ShapeKey k = c.shapeKey();
  Vector3 s = c.transform().lossyScale();
  if (k == cs.key && same(s, cs.scale) && same(c.center, cs.center)) return false;
  // A lone sphere only changes its radius: keep the object (the noise sphere does this a lot).
  if (c.kind() == ColliderKind::Sphere && cs.object && cs.inWorld && same(s, cs.scale) && same(c.center, cs.center)) {
    cs.key = k;
    float r = std::max(1e-4f, std::fabs(k.radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}));
    static_cast<btSphereShape*>(cs.shape.get())->setUnscaledRadius(r);
    dyn.updateSingleAabb(cs.object.get());
    return true;
  }
  rebuildShape(cs);
  return true;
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

void Impl::syncTransforms() {
  for (auto& bp : bodies) {
    BodyState& b = *bp;
    if (!b.inWorld) continue;
    applyBodySettings(b, false);
    const Transform& t = b.owner->transform();
    Vector3 p = t.position();
    Quaternion r = t.rotation();
    if (!same(p, b.lastPos) || !same(r, b.lastRot)) {
      // Code moved the node: the body follows (a teleport for dynamic bodies, a move for kinematic ones).
      btTransform w = toBt(p + r * b.com, r);
      b.rigid->setWorldTransform(w);
      if (!b.kinematic) {
        b.rigid->setInterpolationWorldTransform(w);
        b.rigid->activate(true);
      }
      // A kinematic body that code moves steadily (a pursuer homing in) gets a leaf stretched
      // ahead of it, so the broadphase re-sorts it now and then instead of every step: crowds of
      // them overlap, and each re-sort visits every leaf it overlaps.
      broadphase.m_prediction = b.kinematic ? 2.0f : 0.0f;
      dyn.updateSingleAabb(b.rigid.get());
      broadphase.m_prediction = 0.0f;
      b.lastPos = p;
      b.lastRot = r;
    }
  }
  for (size_t i = 0; i < colliders.size(); ++i) {
    ColliderState& cs = *colliders[i];
    Collider& c = *cs.owner;
    // Moved under another parent, or away from its body?
    bool chainOk = true;
    if (!cs.isMover()) {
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
      continue;
    }
    if (checkShape(cs)) continue;
    if (cs.solidInCompound) {
      if (cs.body && &c.node() != &cs.body->owner->node()) {
        const Transform& t = c.transform();
        if (!same(t.position(), cs.lastPos) || !same(t.rotation(), cs.lastRot)) {
          // Moved within its body: the compound is laid out again unless the whole body moved.
          const Transform& bt = cs.body->owner->transform();
          Quaternion inv = Quaternion::inverse(bt.rotation());
          btTransform w = colliderWorld(cs);
          Vector3 rp = inv * (fromBt(w.getOrigin()) - bt.position());
          Quaternion rr = inv * fromBt(w.getRotation());
          if (!(rp == cs.relPos) || !(rr == cs.relRot)) cs.body->compoundDirty = dirty = true;
          cs.lastPos = t.position();
          cs.lastRot = t.rotation();
        }
      }
      continue;
    }
    if (!cs.inWorld) continue;
    const Transform& t = c.transform();
    Vector3 p = t.position();
    Quaternion r = t.rotation();
    if (same(p, cs.lastPos) && same(r, cs.lastRot)) continue;
    btVector3 oldMin, oldMax;
    dyn.getBroadphase()->getAabb(cs.object->getBroadphaseHandle(), oldMin, oldMax);
    cs.object->setWorldTransform(colliderWorld(cs));
    dyn.updateSingleAabb(cs.object.get());
    cs.lastPos = p;
    cs.lastRot = r;
    if (!cs.tag.moving) {
      // Bodies resting on a static collider that moved away must notice.
      btVector3 mn, mx;
      dyn.getBroadphase()->getAabb(cs.object->getBroadphaseHandle(), mn, mx);
      mn.setMin(oldMin);
      mx.setMax(oldMax);
      gatherCandidates(mn, mx);
      for (const btCollisionObject* o : candidates)
        if (ObjectTag* tg = tagOf(o); tg && tg->dynamic) tg->body->rigid->activate(true);
    }
  }
  for (auto& b : bodies)
    if (b->compoundDirty) rebuildCompound(*b);
  // Once a step, so joints notice a connected body set or changed after they were enabled.
  updateJoints();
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

// ---- triggers and contacts ----
namespace {
bool isDynamicSide(const ColliderState& c) { return c.body && !c.body->kinematic && c.solidInCompound; }
bool isMovingSide(const ColliderState& c) { return c.body || c.isMover(); }
Vector3 sideVelocity(const ColliderState& c) {
  if (c.body) return c.body->preStepVelocity;
  if (c.isMover()) return static_cast<const CharacterMover*>(c.owner)->velocity();
  return {};
}
unsigned long long pairKey(const ColliderState& a, const ColliderState& b) {
  return (static_cast<unsigned long long>(static_cast<unsigned>(a.owner->instanceId())) << 32) |
         static_cast<unsigned>(b.owner->instanceId());
}
}  // namespace

void Impl::collectPairs() {
  curPairs.clear();
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    int nc = m->getNumContacts();
    if (!nc) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    if (!tagOf(oa) || !tagOf(ob)) continue;
    for (int k = 0; k < nc; ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      ColliderState* sa = stateOf(oa, pt.m_index0);
      ColliderState* sb = stateOf(ob, pt.m_index1);
      if (!sa || !sb || sa == sb || sa->removed || sb->removed) continue;
      bool trig = sa->trigger || sb->trigger;
      if (pt.getDistance() > (trig ? kTriggerTouch : kContactTouch)) continue;
      if (!collides(sa->layer, sb->layer)) continue;
      if (trig ? !(isMovingSide(*sa) || isMovingSide(*sb)) : !(isDynamicSide(*sa) || isDynamicSide(*sb))) continue;
      bool swap = sa->owner->instanceId() > sb->owner->instanceId();
      ColliderState* A = swap ? sb : sa;
      ColliderState* B = swap ? sa : sb;
      unsigned long long key = pairKey(*A, *B);
      if (curPairs.empty() || curPairs.back().key != key) {
        PairRec rec;
        rec.a = A;
        rec.b = B;
        rec.key = key;
        rec.trigger = trig;
        curPairs.push_back(rec);
      }
      PairRec& rec = curPairs.back();
      // Bullet's normal points from its second object to its first.
      btVector3 nrm = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
      if (rec.pointCount < Contact::kMaxPoints) {
        ContactPoint& cp = rec.points[rec.pointCount++];
        cp.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        cp.normal = fromBt(nrm);
        cp.separation = pt.getDistance();
      }
      rec.impulse += pt.getAppliedImpulse();
    }
  }
  std::sort(curPairs.begin(), curPairs.end(), [](const PairRec& x, const PairRec& y) { return x.key < y.key; });
  // One pair may come from several manifolds (compound children): merge them.
  size_t w = 0;
  for (size_t r = 0; r < curPairs.size(); ++r) {
    if (w > 0 && curPairs[w - 1].key == curPairs[r].key) {
      PairRec& dst = curPairs[w - 1];
      for (int k = 0; k < curPairs[r].pointCount && dst.pointCount < Contact::kMaxPoints; ++k)
        dst.points[dst.pointCount++] = curPairs[r].points[k];
      dst.impulse += curPairs[r].impulse;
      dst.trigger = dst.trigger || curPairs[r].trigger;
    } else {
      curPairs[w++] = curPairs[r];
    }
  }
  curPairs.resize(w);
}

void Impl::diffPairs() {
  events.clear();
  size_t i = 0, j = 0;
  auto push = [&](EventKind k, const PairRec& p) { events.push_back({k, p}); };
  while (i < prevPairs.size() || j < curPairs.size()) {
    if (j >= curPairs.size() || (i < prevPairs.size() && prevPairs[i].key < curPairs[j].key)) {
      push(EventKind::Exit, prevPairs[i++]);
    } else if (i >= prevPairs.size() || curPairs[j].key < prevPairs[i].key) {
      push(EventKind::Enter, curPairs[j++]);
    } else {
      if (prevPairs[i].trigger == curPairs[j].trigger) {
        push(EventKind::Stay, curPairs[j]);
      } else {
        push(EventKind::Exit, prevPairs[i]);
        push(EventKind::Enter, curPairs[j]);
      }
      ++i;
      ++j;
    }
  }
  prevPairs.swap(curPairs);
  for (auto& e : events) {
    e.aBody = e.pair.a->body ? &e.pair.a->body->owner->node() : nullptr;
    e.bBody = e.pair.b->body ? &e.pair.b->body->owner->node() : nullptr;
  }
}

void Impl::dropPairsOf(ColliderState& cs, Node* bodyNode) {
  bool any = false;
  for (const PairRec& p : prevPairs) {
    if (p.a != &cs && p.b != &cs) continue;
    PairEvent e{EventKind::Exit, p};
    const ColliderState& other = p.a == &cs ? *p.b : *p.a;
    Node* otherBody = other.body ? &other.body->owner->node() : nullptr;
    e.aBody = p.a == &cs ? bodyNode : otherBody;
    e.bBody = p.b == &cs ? bodyNode : otherBody;
    events.push_back(e);
    any = true;
  }
  if (!any) return;
  std::erase_if(prevPairs, [&cs](const PairRec& p) { return p.a == &cs || p.b == &cs; });
  if (!delivering) deliverEvents();
}

void Impl::deliverEvents() {
  if (delivering) return;
  delivering = true;
  for (size_t i = 0; i < events.size(); ++i) {
    PairEvent e = events[i];  // callbacks may add events and move the vector
    deliver(e);
  }
  events.clear();
  delivering = false;
  graveyard.clear();
}

namespace {
template <class F>
void deliverTo(Node* n, F&& f) {
  if (!n || n->isDestroyed()) return;
  const auto& comps = n->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (n->isRemoved(c) || !c->isActiveAndEnabled()) continue;
    f(*c);
  }
}

Contact makeContact(const PairRec& p, bool fromA) {
  const ColliderState& self = fromA ? *p.a : *p.b;
  const ColliderState& other = fromA ? *p.b : *p.a;
  Contact c;
  c.thisCollider = self.owner;
  c.collider = other.owner;
  c.body = other.body && !other.removed ? other.body->owner : nullptr;
  c.relativeVelocity = sideVelocity(other) - sideVelocity(self);
  c.pointCount = p.pointCount;
  Vector3 avg;
  for (int k = 0; k < p.pointCount; ++k) {
    c.points[k] = p.points[k];
    if (!fromA) c.points[k].normal = -c.points[k].normal;
    avg += c.points[k].normal;
  }
  c.impulse = avg.normalized() * p.impulse;
  return c;
}
}  // namespace

void Impl::deliver(const PairEvent& e) {
  ColliderState* A = e.pair.a;
  ColliderState* B = e.pair.b;
  if (e.kind != EventKind::Exit && (A->removed || B->removed)) return;
  Collider& ca = *A->owner;
  Collider& cb = *B->owner;
  auto both = [&](auto&& onA, auto&& onB) {
    Node* na = &ca.node();
    deliverTo(na, onA);
    if (e.aBody != na) deliverTo(e.aBody, onA);
    Node* nb = &cb.node();
    deliverTo(nb, onB);
    if (e.bBody != nb) deliverTo(e.bBody, onB);
  };
  // Callbacks by event kind (Enter, Stay, Exit).
  using TriggerFn = void (Component::*)(Collider&);
  using ContactFn = void (Component::*)(const Contact&);
  static constexpr TriggerFn kTrigger[] = {&Component::onTriggerEnter, &Component::onTriggerStay,
                                           &Component::onTriggerExit};
  static constexpr ContactFn kContact[] = {&Component::onContactEnter, &Component::onContactStay,
                                           &Component::onContactExit};
  static constexpr const char* kTriggerName[] = {"onTriggerEnter", "onTriggerStay", "onTriggerExit"};
  static constexpr const char* kContactName[] = {"onContactEnter", "onContactStay", "onContactExit"};
  const int k = static_cast<int>(e.kind);
  if (e.pair.trigger) {
    TriggerFn fn = kTrigger[k];
    both([&](Component& c) { guarded(c, kTriggerName[k], [&] { (c.*fn)(cb); }); },
         [&](Component& c) { guarded(c, kTriggerName[k], [&] { (c.*fn)(ca); }); });
    return;
  }
  Contact fa = makeContact(e.pair, true), fb = makeContact(e.pair, false);
  if (e.kind == EventKind::Exit) {
    fa.pointCount = fb.pointCount = 0;
    fa.relativeVelocity = fb.relativeVelocity = fa.impulse = fb.impulse = {};
  }
  ContactFn fn = kContact[k];
  both([&](Component& c) { guarded(c, kContactName[k], [&] { (c.*fn)(fa); }); },
       [&](Component& c) { guarded(c, kContactName[k], [&] { (c.*fn)(fb); }); });
}

// ---- queries ----
float Impl::clampLength(float d) const {
  if (!(d > 0)) return 0;
  return std::isfinite(d) ? std::min(d, kMaxQueryLength) : kMaxQueryLength;
}

QueryFilter Impl::filterFor(int mask, QueryTriggers t, bool global) const {
  QueryFilter f;
  f.mask = mask;
  f.triggers = t == QueryTriggers::UseGlobal ? global : t == QueryTriggers::Collide;
  f.impl = this;
  return f;
}

namespace {
struct ClosestRay : btCollisionWorld::RayResultCallback {
  const QueryFilter& f;
  Collider* collider = nullptr;
  btVector3 normal;
  int triangle = -1;
  explicit ClosestRay(const QueryFilter& filter) : f(filter) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = f.accept(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = c->kind() == ColliderKind::Mesh ? child : -1;
    return r.m_hitFraction;
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  const QueryFilter& f;
  std::vector<RawHit>& out;
  btVector3 from, to;
  AllRays(const QueryFilter& filter, std::vector<RawHit>& o, const btVector3& a, const btVector3& b)
      : f(filter), out(o), from(a), to(b) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = f.accept(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    out.push_back({c, r.m_hitFraction, n, from.lerp(to, r.m_hitFraction), c->kind() == ColliderKind::Mesh ? child : -1});
    return m_closestHitFraction;  // keep looking
  }
};

struct Sweep : btCollisionWorld::ConvexResultCallback {
  const QueryFilter& f;
  btVector3 dir;
  std::vector<RawHit>* all;
  bool skipStart;
  RawHit best{nullptr, 1.0f, {}, {}, -1};
  Sweep(const QueryFilter& filter, const btVector3& d, std::vector<RawHit>* allHits, bool skipStartOverlaps)
      : f(filter), dir(d), all(allHits), skipStart(skipStartOverlaps) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = f.accept(r.m_hitCollisionObject, child);
    if (!c) return m_closestHitFraction;
    if (skipStart && r.m_hitFraction <= kStartFraction) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // grazing or moving away
    RawHit h{c, r.m_hitFraction, n, r.m_hitPointLocal, c->kind() == ColliderKind::Mesh ? child : -1};
    if (all) {
      all->push_back(h);
      return m_closestHitFraction;
    }
    m_closestHitFraction = r.m_hitFraction;
    best = h;
    return r.m_hitFraction;
  }
};

struct OverlapCollect : btCollisionWorld::ContactResultCallback {
  const QueryFilter& f;
  const btCollisionObject* query;
  std::vector<Collider*>& out;
  OverlapCollect(const QueryFilter& filter, const btCollisionObject* q, std::vector<Collider*>& o)
      : f(filter), query(q), out(o) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    if (cp.getDistance() > 1e-4f) return 0;
    bool queryFirst = w0->getCollisionObject() == query;
    const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = f.accept(other, queryFirst ? index1 : index0);
    if (c && (out.empty() || out.back() != c)) out.push_back(c);
    return 0;
  }
};

struct CollectLeaves : btDbvt::ICollide {
  std::vector<const btCollisionObject*>& out;
  explicit CollectLeaves(std::vector<const btCollisionObject*>& o) : out(o) {}
  void Process(const btDbvtNode* leaf) override {
    auto* proxy = static_cast<btDbvtProxy*>(leaf->data);
    out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
};

void sortAndDedupe(std::vector<RawHit>& hits) {
  // One hit per collider (its nearest), then nearest first.
  std::sort(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) {
    return a.collider != b.collider ? a.collider < b.collider : a.fraction < b.fraction;
  });
  hits.erase(std::unique(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) { return a.collider == b.collider; }),
             hits.end());
  std::sort(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
}
}  // namespace

RaycastHit Impl::toHit(const RawHit& h, float length) const {
  RaycastHit r;
  r.point = fromBt(h.point);
  btVector3 n = h.normal;
  r.normal = n.length2() > 1e-12f ? fromBt(n.normalized()) : Vector3{};
  r.distance = h.fraction * length;
  r.collider = h.collider;
  ColliderState* s = h.collider->state_;
  r.body = s && s->body ? s->body->owner : nullptr;
  r.triangleIndex = h.triangle;
  return r;
}

bool Impl::rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit& hit) {
  ClosestRay cb(f);
  dyn.rayTest(from, to, cb);
  if (!cb.collider) return false;
  float len = (to - from).length();
  float dist = cb.m_closestHitFraction * len;
  btVector3 dir = (to - from) / len;
  if (len > 1000.0f) {
    // A fraction of a long ray is coarse: measure again over a short stretch around the hit.
    btVector3 a = from + dir * std::max(0.0f, dist - 1.0f), b = from + dir * (dist + 1.0f);
    ClosestRay fine(f);
    const btCollisionObject* o = cb.m_collisionObject;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), a), btTransform(btQuaternion::getIdentity(), b),
                                    const_cast<btCollisionObject*>(o), o->getCollisionShape(), o->getWorldTransform(), fine);
    if (fine.collider) {
      dist = std::max(0.0f, dist - 1.0f) + fine.m_closestHitFraction * (b - a).length();
      cb.normal = fine.normal;
      cb.collider = fine.collider;
      cb.triangle = fine.triangle;
    }
  }
  RawHit h{cb.collider, dist / len, cb.normal, from + dir * dist, cb.triangle};
  hit = toHit(h, len);
  return true;
}

int Impl::rayAll(const btVector3& from, const btVector3& to, const QueryFilter& f) {
  rawHits.clear();
  AllRays cb(f, rawHits, from, to);
  dyn.rayTest(from, to, cb);
  sortAndDedupe(rawHits);
  return static_cast<int>(rawHits.size());
}

bool Impl::sweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f,
                        RaycastHit& hit) {
  btVector3 d = to.getOrigin() - from.getOrigin();
  float len = d.length();
  Sweep cb(f, d / len, nullptr, true);
  dyn.convexSweepTest(&shape, from, to, cb, 0.0f);
  if (!cb.best.collider) return false;
  hit = toHit(cb.best, len);
  return true;
}

int Impl::sweepAll(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f) {
  rawHits.clear();
  btVector3 d = to.getOrigin() - from.getOrigin();
  Sweep cb(f, d / d.length(), &rawHits, true);
  dyn.convexSweepTest(&shape, from, to, cb, 0.0f);
  sortAndDedupe(rawHits);
  return static_cast<int>(rawHits.size());
}

void Impl::gatherCandidates(const btVector3& mn, const btVector3& mx) {
  candidates.clear();
  CollectLeaves cb(candidates);
  btDbvtVolume vol = btDbvtVolume::FromMM(mn, mx);
  for (auto& set : broadphase.m_sets)
    if (set.m_root) set.collideTVNoStackAlloc(set.m_root, vol, nodeStack, cb);
}

int Impl::overlap(const QueryFilter& f) {
  overlapScratch.clear();
  btVector3 mn, mx;
  queryObject.getCollisionShape()->getAabb(queryObject.getWorldTransform(), mn, mx);
  gatherCandidates(mn, mx);
  for (const btCollisionObject* o : candidates) {
    if (!f.acceptObject(o)) continue;
    OverlapCollect cb(f, &queryObject, overlapScratch);
    dyn.contactPairTest(&queryObject, const_cast<btCollisionObject*>(o), cb);
  }
  std::sort(overlapScratch.begin(), overlapScratch.end());
  overlapScratch.erase(std::unique(overlapScratch.begin(), overlapScratch.end()), overlapScratch.end());
  return static_cast<int>(overlapScratch.size());
}

Vector3 Impl::closestPoint(const ColliderState& cs, const Vector3& point) {
  if (!cs.shape) return point;
  btTransform w = colliderWorld(cs);
  btVector3 p = toBt(point);
  if (cs.owner->kind() == ColliderKind::Mesh && !static_cast<const MeshCollider*>(cs.owner)->convex) {
    const MeshData* m = static_cast<const MeshCollider*>(cs.owner)->mesh();
    if (!m) return point;
    btVector3 s = toBt(cs.scale);
    btVector3 best = p;
    float bestD = INFINITY;
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      btVector3 a = w * (toBt(m->positions[m->indices[i]]) * s), b = w * (toBt(m->positions[m->indices[i + 1]]) * s),
                c = w * (toBt(m->positions[m->indices[i + 2]]) * s);
      btVector3 q = closestOnTriangle(p, a, b, c);
      float d = (q - p).length2();
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
    return fromBt(best);
  }
  const auto* convex = static_cast<const btConvexShape*>(cs.shape.get());
  btSphereShape dot(0.0f);
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&dot, convex, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = btTransform(btQuaternion::getIdentity(), p);
  in.m_transformB = w;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  if (!out.m_hasResult || out.m_distance <= 0) return point;
  return fromBt(out.m_pointInWorld);
}

}  // namespace physics_detail

using namespace physics_detail;

// ---- the service ----
PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)), world_(world) {
  hook_ = world.addHook(Phase::PhysicsStep, [this] { step(Time::kFixedStep); });
}

PhysicsWorld::~PhysicsWorld() { world_.removeHook(hook_); }

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vector3& g) {
  impl_->gravity = g;
  impl_->dyn.setGravity(toBt(g));
  // Bullet only tells awake bodies; sleeping ones must hear it too.
  for (auto& b : impl_->bodies)
    if (b->inWorld && !b->kinematic && b->useGravity) {
      b->rigid->setGravity(toBt(g));
      b->rigid->activate(true);
    }
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::error("setLayerCollision: layers are numbered 0 to 31.");
    return;
  }
  auto set = [&](int r, int c) {
    if (collide)
      impl_->rows[r] |= 1u << c;
    else
      impl_->rows[r] &= ~(1u << c);
  };
  set(a, b);
  set(b, a);
  impl_->readdAll = impl_->dirty = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->collides(a, b);
}

int PhysicsWorld::collisionMask(int layer) const {
  if (layer < 0 || layer > 31) return 0;
  return static_cast<int>(impl_->rows[layer]);
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int mask,
                           QueryTriggers t) {
  Vector3 d = direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0) return false;
  impl_->flush();
  return impl_->rayClosest(toBt(origin), toBt(origin + d * len), impl_->filterFor(mask, t, queriesHitTriggers), hit);
}

bool PhysicsWorld::raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int mask, QueryTriggers t) {
  return raycast(ray.origin, ray.direction, hit, maxDistance, mask, t);
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int mask, QueryTriggers t) {
  RaycastHit h;
  return raycast(origin, direction, h, maxDistance, mask, t);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance, int mask, QueryTriggers t) {
  std::vector<RaycastHit> out;
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0) return out;
  impl_->flush();
  int n = impl_->rayAll(toBt(ray.origin), toBt(ray.origin + d * len), impl_->filterFor(mask, t, queriesHitTriggers));
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.push_back(impl_->toHit(impl_->rawHits[i], len));
  return out;
}

int PhysicsWorld::raycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int mask, QueryTriggers t) {
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || results.empty()) return 0;
  impl_->flush();
  int n = impl_->rayAll(toBt(ray.origin), toBt(ray.origin + d * len), impl_->filterFor(mask, t, queriesHitTriggers));
  n = std::min<int>(n, static_cast<int>(results.size()));
  for (int i = 0; i < n; ++i) results[i] = impl_->toHit(impl_->rawHits[i], len);
  return n;
}

bool PhysicsWorld::lineCast(const Vector3& start, const Vector3& end, RaycastHit& hit, int mask, QueryTriggers t) {
  Vector3 d = end - start;
  float len = d.magnitude();
  if (len <= 1e-6f) return false;
  return raycast(start, d / len, hit, len, mask, t);
}

bool PhysicsWorld::lineCast(const Vector3& start, const Vector3& end, int mask, QueryTriggers t) {
  RaycastHit h;
  return lineCast(start, end, h, mask, t);
}

bool PhysicsWorld::sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, int mask, QueryTriggers t) {
  Vector3 d = direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || radius <= 0) return false;
  impl_->flush();
  btSphereShape s(radius);
  btTransform a(btQuaternion::getIdentity(), toBt(origin)), b(btQuaternion::getIdentity(), toBt(origin + d * len));
  return impl_->sweepClosest(s, a, b, impl_->filterFor(mask, t, queriesHitTriggers), hit);
}

bool PhysicsWorld::sphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int mask, QueryTriggers t) {
  return sphereCast(ray.origin, radius, ray.direction, hit, maxDistance, mask, t);
}

int PhysicsWorld::sphereCastNonAlloc(const Ray& ray, float radius, std::span<RaycastHit> results, float maxDistance,
                                     int mask, QueryTriggers t) {
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || radius <= 0 || results.empty()) return 0;
  impl_->flush();
  btSphereShape s(radius);
  btTransform a(btQuaternion::getIdentity(), toBt(ray.origin)), b(btQuaternion::getIdentity(), toBt(ray.origin + d * len));
  int n = impl_->sweepAll(s, a, b, impl_->filterFor(mask, t, queriesHitTriggers));
  n = std::min<int>(n, static_cast<int>(results.size()));
  for (int i = 0; i < n; ++i) results[i] = impl_->toHit(impl_->rawHits[i], len);
  return n;
}

std::vector<RaycastHit> PhysicsWorld::sphereCastAll(const Ray& ray, float radius, float maxDistance, int mask,
                                                    QueryTriggers t) {
  std::vector<RaycastHit> out;
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || radius <= 0) return out;
  impl_->flush();
  btSphereShape s(radius);
  btTransform a(btQuaternion::getIdentity(), toBt(ray.origin)), b(btQuaternion::getIdentity(), toBt(ray.origin + d * len));
  int n = impl_->sweepAll(s, a, b, impl_->filterFor(mask, t, queriesHitTriggers));
  for (int i = 0; i < n; ++i) out.push_back(impl_->toHit(impl_->rawHits[i], len));
  return out;
}

bool PhysicsWorld::capsuleCast(const Vector3& p1, const Vector3& p2, float radius, const Vector3& direction,
                               RaycastHit& hit, float maxDistance, int mask, QueryTriggers t) {
  Vector3 axis = p2 - p1;
  float h = axis.magnitude();
  if (h < 1e-6f) return sphereCast(p1, radius, direction, hit, maxDistance, mask, t);
  Vector3 d = direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || radius <= 0) return false;
  impl_->flush();
  btCapsuleShape s(radius, h);
  Quaternion r = Quaternion::fromToRotation(Vector3::up(), axis / h);
  Vector3 mid = (p1 + p2) * 0.5f;
  return impl_->sweepClosest(s, toBt(mid, r), toBt(mid + d * len, r), impl_->filterFor(mask, t, queriesHitTriggers), hit);
}

int PhysicsWorld::overlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results, int mask,
                                        QueryTriggers t) {
  if (radius < 0 || results.empty()) return 0;
  impl_->flush();
  impl_->querySphere.setUnscaledRadius(std::max(radius, 1e-5f));
  impl_->queryObject.setCollisionShape(&impl_->querySphere);
  impl_->queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  int n = std::min<int>(impl_->overlap(impl_->filterFor(mask, t, queriesHitTriggers)), static_cast<int>(results.size()));
  std::copy_n(impl_->overlapScratch.begin(), n, results.begin());
  return n;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& center, float radius, int mask, QueryTriggers t) {
  if (radius < 0) return {};
  impl_->flush();
  impl_->querySphere.setUnscaledRadius(std::max(radius, 1e-5f));
  impl_->queryObject.setCollisionShape(&impl_->querySphere);
  impl_->queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  impl_->overlap(impl_->filterFor(mask, t, queriesHitTriggers));
  return impl_->overlapScratch;
}

namespace {
void shapeQueryBox(Impl& im, const Vector3& center, const Vector3& half, const Quaternion& rot) {
  btVector3 h(std::max(std::fabs(half.x), 1e-4f), std::max(std::fabs(half.y), 1e-4f), std::max(std::fabs(half.z), 1e-4f));
  // Margins would round the corners of small boxes: keep them thin.
  im.queryBox.setMargin(0.0f);
  im.queryBox.setImplicitShapeDimensions(h);
  im.queryObject.setCollisionShape(&im.queryBox);
  im.queryObject.setWorldTransform(toBt(center, rot.normalized()));
}
}  // namespace

std::vector<Collider*> PhysicsWorld::overlapBox(const Vector3& center, const Vector3& half, const Quaternion& rot, int mask,
                                                QueryTriggers t) {
  impl_->flush();
  shapeQueryBox(*impl_, center, half, rot);
  impl_->overlap(impl_->filterFor(mask, t, queriesHitTriggers));
  return impl_->overlapScratch;
}

int PhysicsWorld::overlapBoxNonAlloc(const Vector3& center, const Vector3& half, std::span<Collider*> results,
                                     const Quaternion& rot, int mask, QueryTriggers t) {
  if (results.empty()) return 0;
  impl_->flush();
  shapeQueryBox(*impl_, center, half, rot);
  int n = std::min<int>(impl_->overlap(impl_->filterFor(mask, t, queriesHitTriggers)), static_cast<int>(results.size()));
  std::copy_n(impl_->overlapScratch.begin(), n, results.begin());
  return n;
}

bool PhysicsWorld::checkSphere(const Vector3& center, float radius, int mask, QueryTriggers t) {
  Collider* one[1];
  return overlapSphereNonAlloc(center, radius, one, mask, t) > 0;
}

Vector3 PhysicsWorld::closestPoint(const Collider& collider, const Vector3& point) {
  if (!collider.state_) return point;
  impl_->flush();
  return impl_->closestPoint(*collider.state_, point);
}

void PhysicsWorld::syncTransforms() {
  impl_->flush();
  impl_->syncTransforms();
}

void PhysicsWorld::step(float dt) {
  Impl& im = *impl_;
  im.flush();
  im.syncTransforms();
  for (auto& b : im.bodies) b->preStepVelocity = b->inWorld ? fromBt(b->rigid->getLinearVelocity()) : Vector3{};
  im.dyn.stepSimulation(dt, 0, dt);
  im.writeBack();
  im.collectPairs();
  im.diffPairs();
  im.deliverEvents();
}

int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() { return &impl_->dyn; }

// Console: "raycast OX OY OZ DX DY DZ [MAX]" names what a ray from the live world hits.
namespace {
[[maybe_unused]] const bool raycastCommand = [] {
  Console::addCommand("raycast", "OX OY OZ DX DY DZ [MAX]",
                      [](Console& c, const std::vector<std::string>& a, std::string& error) {
                        if (a.size() < 7) {
                          error = "usage: raycast OX OY OZ DX DY DZ [MAX]";
                          return false;
                        }
                        float v[7] = {0, 0, 0, 0, 0, 0, PhysicsWorld::kInfinity};
                        for (size_t i = 1; i < a.size() && i <= 7; ++i)
                          if (!FieldTraits<float>::parse(v[i - 1], a[i])) {
                            error = "not a number: " + a[i];
                            return false;
                          }
                        RaycastHit hit;
                        auto& pw = c.world().service<PhysicsWorld>();
                        if (!pw.raycast({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, hit, v[6], layermask::kAll))
                          c.print("raycast: no hit");
                        else
                          c.print("raycast: " + hit.node()->path() + " (" + hit.collider->typeInfo().name + ") at " +
                                  toString(hit.point) + " distance " + formatFloat(hit.distance));
                        return true;
                      });
  return true;
}();
}  // namespace

}  // namespace engine
