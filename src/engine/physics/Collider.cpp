/*
 * Links collider components to the physics world. Enabling registers a collider with
 * PhysicsWorld's implementation, and disabling or destruction withdraws it. In between, the
 * queries work from the shape and body held behind state_. A null state_ means the collider is
 * outside the physics world, and each query has its own answer for that. Mesh triangles are
 * checked here before a shape can be built from them.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

BR_DESCRIBE(Collider) {
  d.field("isTrigger", &Collider::isTrigger);
  d.field("center", &Collider::center);
}
BR_DESCRIBE_DERIVED(BoxCollider, Collider) { d.field("size", &BoxCollider::size); }
BR_DESCRIBE_DERIVED(SphereCollider, Collider) { d.field("radius", &SphereCollider::radius); }
BR_DESCRIBE_DERIVED(CapsuleCollider, Collider) {
  d.field("radius", &CapsuleCollider::radius);
  d.field("height", &CapsuleCollider::height);
  d.field("direction", &CapsuleCollider::direction);
}
// Only the flag is described; the triangles come in through setMesh.
BR_DESCRIBE_DERIVED(MeshCollider, Collider) { d.field("convex", &MeshCollider::convex); }

// The derived part is already destroyed here, so removeCollider must not reach kind() or
// shapeKey(), which are pure virtual at this level.
Collider::~Collider() {
  // Normally gone already through onDisable; a world torn down some other way still must not
  // keep a pointer to us.
  if (state_ && World::exists())
    if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeCollider(*this);
}

void Collider::onEnable() { world().service<PhysicsWorld>().impl().addCollider(*this); }

void Collider::onDisable() {
  if (auto* pw = world().findService<PhysicsWorld>()) pw->impl().removeCollider(*this);
}

RigidBody* Collider::attachedBody() const {
  if (state_) {
    // Newly added colliders may still wait to be bound to a body; flush binds them, so the answer
    // below is current.
    if (state_->impl) state_->impl->flush();
    return state_->body ? state_->body->owner : nullptr;
  }
  // Outside the physics world the node hierarchy answers instead.
  return node().getInParent<RigidBody>();
}

bool Collider::bounds(Vector3& min, Vector3& max) const {
  if (!state_ || !state_->shape) return false;
  btVector3 mn, mx;
  // The pose is worked out from the node's transform now, so a move made since the last step is
  // included.
  state_->shape->getAabb(state_->impl->colliderWorld(*state_), mn, mx);
  min = physics_detail::fromBt(mn);
  max = physics_detail::fromBt(mx);
  return true;
}

Vector3 Collider::closestPoint(const Vector3& p) const {
  if (!state_) return p;
  return world().service<PhysicsWorld>().closestPoint(*this, p);
}

namespace {
struct SingleRay : btCollisionWorld::RayResultCallback {
  btVector3 normal;
  int triangle = -1;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // The fraction kept here is the limit for later hits, so the last one accepted is the nearest.
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    triangle = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return r.m_hitFraction;
  }
};
}  // namespace

bool Collider::raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  using namespace physics_detail;
  if (!state_ || !state_->shape) return false;
  state_->impl->flush();
  // A length of zero or less counts as a miss, and hit is left untouched on every miss.
  float len = state_->impl->clampLength(maxDistance);
  if (len <= 0) return false;
  btVector3 from = toBt(ray.origin), to = toBt(ray.origin + ray.direction * len);
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
  // Any object will do as the carrier: the shape and pose are what count.
  btCollisionObject* carrier = state_->object ? state_->object.get()
                               : state_->body   ? static_cast<btCollisionObject*>(state_->body->rigid.get())
                                                : &state_->impl->queryObject;
  SingleRay cb;
  btCollisionWorld::rayTestSingle(a, b, carrier, state_->shape.get(), state_->impl->colliderWorld(*state_), cb);
  if (!cb.hasHit()) return false;
  hit = {};
  // The fraction runs from 0 at the origin to 1 at the far end: 0.25 of a length of 8 gives a
  // distance of 2.
  hit.distance = cb.m_closestHitFraction * len;
  hit.point = ray.origin + ray.direction * hit.distance;
  hit.normal = fromBt(cb.normal.safeNormalize());
  hit.collider = const_cast<Collider*>(this);
  hit.body = state_->body ? state_->body->owner : nullptr;
  // A convex mesh collides as the hull of its points, whose faces are not the mesh's triangles, so
  // only a non-convex one reports an index.
  hit.triangleIndex = kind() == ColliderKind::Mesh && !static_cast<const MeshCollider*>(this)->convex ? cb.triangle : -1;
  return true;
}

// Any failure also drops the mesh set before. Success stores a new MeshData, whose address is part
// of shapeKey(), which is how the physics world notices that the shape must be rebuilt.
bool MeshCollider::setMesh(std::vector<Vector3> positions, std::vector<int> indices) {
  auto fail = [&](const std::string& why) {
    Log::error("MeshCollider: " + why);
    mesh_.reset();
    return false;
  };
  if (indices.size() % 3 != 0) return fail("the index count is not a multiple of three.");
  // With 3 positions, indices 0 to 2 pass and 3 fails.
  for (int i : indices)
    if (i < 0 || static_cast<size_t>(i) >= positions.size()) return fail("an index points past the vertices.");
  auto m = std::make_shared<MeshData>();
  m->positions = std::move(positions);
  m->indices = std::move(indices);
  mesh_ = std::move(m);
  return true;
}

// The body's node wins over the collider's, so a hit on a child collider leads to the node that
// moves.
Node* RaycastHit::node() const {
  if (body) return &body->node();
  return collider ? &collider->node() : nullptr;
}
Transform* RaycastHit::transform() const {
  Node* n = node();
  return n ? &n->transform() : nullptr;
}
Node* Contact::node() const {
  if (body) return &body->node();
  return collider ? &collider->node() : nullptr;
}

}  // namespace engine
