#include "engine/physics/CharacterMover.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/ShapeCasts.h"

namespace engine {

using namespace physics_detail;

BR_DESCRIBE_DERIVED(CharacterMover, Collider) {
  d.field("height", &CharacterMover::height);
  d.field("radius", &CharacterMover::radius);
  d.field("skinWidth", &CharacterMover::skinWidth);
  d.field("slopeLimit", &CharacterMover::slopeLimit);
  d.field("stepOffset", &CharacterMover::stepOffset);
  d.field("minMoveDistance", &CharacterMover::minMoveDistance);
}

CharacterMover::CharacterMover(const CharacterMover& o)
    : Collider(o),
      height(o.height),
      radius(o.radius),
      skinWidth(o.skinWidth),
      slopeLimit(o.slopeLimit),
      stepOffset(o.stepOffset),
      minMoveDistance(o.minMoveDistance) {}

namespace {

// Sweeps of the mover's capsule: solid colliders on the layers its own layer collides with,
// never itself or what hangs below its node.
struct MoverSweep : btCollisionWorld::ClosestConvexResultCallback {
  const QueryFilter& f;
  btVector3 dir;
  MoverSweep(const QueryFilter& filter, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), f(filter), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (!f.accept(r.m_hitCollisionObject, child)) return m_closestHitFraction;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // touching while moving away or along
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct Penetration : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* self;
  const QueryFilter& f;
  btVector3 push{0, 0, 0};
  float depth = 0;
  Penetration(const btCollisionObject* me, const QueryFilter& filter) : self(me), f(filter) {}
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    float d = cp.getDistance();
    if (d >= -1e-4f) return 0;
    bool selfFirst = w0->getCollisionObject() == self;
    const btCollisionObject* other = selfFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    if (!f.accept(other, selfFirst ? index1 : index0)) return 0;
    if (-d > depth) {
      depth = -d;
      // Bullet's normal points from the second object to the first.
      push = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    }
    return 0;
  }
};

// The sweeps use a capsule grown by the skin width, so stopping at a hit leaves the skin as a
// gap; this much more keeps the grown capsule from resting exactly on the surface.
constexpr float kBackOff = 0.001f;

struct ProbeRay : btCollisionWorld::ClosestRayResultCallback {
  const QueryFilter& f;
  ProbeRay(const QueryFilter& filter, const btVector3& from, const btVector3& to)
      : ClosestRayResultCallback(from, to), f(filter) {}
  bool needsCollision(btBroadphaseProxy* p) const override {
    return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (!f.accept(r.m_collisionObject, child)) return m_closestHitFraction;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

struct Hit {
  float distance = 0;
  btVector3 normal;
  btVector3 point;
};

struct MoveContext {
  Impl& im;
  ColliderState& cs;
  const btCapsuleShape& shape;
  QueryFilter filter;
  float cosLimit;
  float halfCylinder;
  CollisionFlags flags = CollisionFlags::None;
  float stepOffset = 0;
  float feetY = 0;  // bottom of the grown capsule where the move started
  bool steepBelow = false;
  bool groundWalkable = false;
  // The objects the filter lets through whose leaves meet the box the whole move stays in,
  // gathered once: every sweep and probe of the move tries only these.
  std::vector<const btCollisionObject*>& near;

  void gatherNear(const btVector3& mn, const btVector3& mx) {
    im.gatherNear(mn, mx, filter);
    near.clear();
    for (const btCollisionObject* o : im.candidates)
      if (filter.acceptObject(o)) near.push_back(o);
  }

  bool sweep(const btVector3& from, const btVector3& delta, Hit& out) {
    float len = delta.length();
    if (len < 1e-7f) return false;
    btVector3 to = from + delta;
    MoverSweep cb(filter, from, to);
    castShapeOver(near, shape, btTransform(btQuaternion::getIdentity(), from), btTransform(btQuaternion::getIdentity(), to),
                  cb);
    if (!cb.hasHit()) return false;
    out.distance = cb.m_closestHitFraction * len;
    out.normal = cb.m_hitNormalWorld.length2() > 1e-12f ? cb.m_hitNormalWorld.normalized() : -delta / len;
    out.point = cb.m_hitPointWorld;
    // Where the capsule was when it touched, to tell a floor from a wall from a ceiling.
    btVector3 at = from + delta * cb.m_closestHitFraction;
    if (out.point.y() < at.y() - halfCylinder + 1e-3f)
      flags |= CollisionFlags::Below;
    else if (out.point.y() > at.y() + halfCylinder - 1e-3f)
      flags |= CollisionFlags::Above;
    else
      flags |= CollisionFlags::Sides;
    return true;
  }

  bool walkable(const btVector3& n) const { return n.y() >= cosLimit - 1e-4f; }

  // The capsule's round bottom meets the edge of a step at a steep angle. It is an edge we may
  // stand on when, just past the touching point, the surface under it is walkable and no higher
  // than a step.
  bool stepEdge(const btVector3& capsuleCentre, const Hit& h) const {
    if (stepOffset <= 0 || h.point.y() - feetY > stepOffset + 1e-3f) return false;
    btVector3 out(h.point.x() - capsuleCentre.x(), 0, h.point.z() - capsuleCentre.z());
    if (out.length2() < 1e-10f) return false;
    out.normalize();
    btVector3 from = h.point + out * 0.005f + btVector3(0, stepOffset + 0.01f, 0);
    btVector3 to = from - btVector3(0, stepOffset + 0.05f, 0);
    ProbeRay ray(filter, from, to);
    castRayOver(near, from, to, ray);
    return ray.hasHit() && walkable(ray.m_hitNormalWorld.normalized());
  }

  // Straight up, stopping under a ceiling; returns how far it went.
  float up(btVector3& pos, float amount, bool& blocked) {
    Hit h;
    CollisionFlags before = flags;
    if (!sweep(pos, btVector3(0, amount, 0), h)) {
      pos += btVector3(0, amount, 0);
      blocked = false;
      return amount;
    }
    flags = before;  // reported by the caller, which knows whether the head really hit
    float go = std::max(0.0f, h.distance - kBackOff);
    pos += btVector3(0, go, 0);
    blocked = true;
    return go;
  }

  // Along the ground: walls stop the part of the motion that goes into them; walkable slopes
  // turn it up along their surface.
  void side(btVector3& pos, btVector3 remaining) {
    btVector3 wall(0, 0, 0);
    bool haveWall = false;
    for (int it = 0; it < 4; ++it) {
      float len = remaining.length();
      if (len < 1e-6f) return;
      btVector3 dir = remaining / len;
      Hit h;
      if (!sweep(pos, remaining, h)) {
        pos += remaining;
        return;
      }
      float go = std::max(0.0f, h.distance - kBackOff);
      pos += dir * go;
      btVector3 rest = dir * (len - go);
      if (walkable(h.normal)) {
        rest -= h.normal * rest.dot(h.normal);
      } else {
        btVector3 nh(h.normal.x(), 0, h.normal.z());
        if (nh.length2() < 1e-8f) return;  // a ceiling or floor edge head-on: nowhere to slide
        nh.normalize();
        rest -= nh * rest.dot(nh);
        if (haveWall && rest.dot(wall) < 0) {
          // Into a corner: only the line where the two walls meet is left.
          btVector3 crease = wall.cross(nh);
          if (crease.length2() < 1e-8f) return;
          crease.normalize();
          rest = crease * rest.dot(crease);
        }
        wall = nh;
        haveWall = true;
      }
      remaining = rest;
    }
  }

  // Down onto the ground; slides down slopes too steep to stand on.
  void down(btVector3& pos, float amount) {
    btVector3 remaining(0, -amount, 0);
    for (int it = 0; it < 4; ++it) {
      float len = remaining.length();
      if (len < 1e-6f) return;
      btVector3 dir = remaining / len;
      Hit h;
      if (!sweep(pos, remaining, h)) {
        pos += remaining;
        return;
      }
      float go = std::max(0.0f, h.distance - kBackOff);
      pos += dir * go;
      if (walkable(h.normal) || stepEdge(pos, h)) {
        groundWalkable = true;
        steepBelow = false;
        return;
      }
      steepBelow = true;
      btVector3 rest = dir * (len - go);
      rest -= h.normal * rest.dot(h.normal);
      remaining = rest;
    }
  }
};

}  // namespace

void CharacterMover::onDisable() {
  pending_ = {};
  Collider::onDisable();
}

CollisionFlags CharacterMover::Move(const Vector3& motion) {
  if (!state_) {
    Log::warning("Move called on the inactive character mover of " + name() + ".");
    return CollisionFlags::None;
  }
  Impl& im = *state_->impl;
  im.flush();
  if (!state_) return CollisionFlags::None;
  ColliderState& cs = *state_;
  im.checkShape(cs);
  if (!cs.shape || !cs.object) return CollisionFlags::None;

  float dt = world().time().delta();
  const Vector3 wanted = pending_ + motion;
  if (wanted.magnitude() < minMoveDistance) {
    pending_ = wanted;
    velocity_ = {};
    return CollisionFlags::None;
  }
  pending_ = {};

  Transform& t = transform();
  Vector3 startNode = t.position();
  btVector3 offset = im.colliderWorld(cs).getOrigin() - toBt(startNode);
  btVector3 start = toBt(startNode) + offset;
  const auto& shape = static_cast<const btCapsuleShape&>(*cs.shape);
  float skin = std::max(0.0f, skinWidth);
  btCapsuleShape grown(shape.getRadius() + skin, 2.0f * shape.getHalfHeight());

  MoveContext ctx{.im = im,
                  .cs = cs,
                  .shape = grown,
                  .filter = im.filterFor(im.collisionMaskOf(cs.layer), QueryTriggers::Ignore, false),
                  .cosLimit = std::cos(mathf::clamp(slopeLimit, 0.0f, 90.0f) * kDeg2Rad),
                  .halfCylinder = shape.getHalfHeight(),
                  .near = im.moverCandidates};
  ctx.filter.ignore = cs.object.get();
  ctx.filter.ignoreSubtree = &node();
  ctx.stepOffset = std::max(0.0f, stepOffset);

  float upMotion = std::max(0.0f, wanted.y), downMotion = std::max(0.0f, -wanted.y);
  btVector3 horizontal(wanted.x, 0, wanted.z);
  float step = horizontal.length2() > 1e-12f ? std::max(0.0f, stepOffset) : 0.0f;

  // However the move goes, it stays within this much of where it starts: up (with the step),
  // along, and down (with the step again), and a step edge's probe reaches a step and a bit
  // beyond the capsule.
  const float reach = upMotion + horizontal.length() + downMotion + 2.0f * step + ctx.stepOffset + 0.1f;
  auto gatherAround = [&](const btVector3& at) {
    btVector3 mn, mx;
    grown.getAabb(btTransform(btQuaternion::getIdentity(), at), mn, mx);
    const btVector3 r(reach, reach, reach);
    ctx.gatherNear(mn - r, mx + r);
  };
  gatherAround(start);

  // Out of anything we were pushed into (a body that fell on us, code that placed us badly).
  btCollisionObject& self = *cs.object;
  for (int it = 0; it < 4; ++it) {
    self.setWorldTransform(btTransform(btQuaternion::getIdentity(), start));
    btVector3 mn, mx;
    shape.getAabb(self.getWorldTransform(), mn, mx);
    const btDbvtVolume here = btDbvtVolume::FromMM(mn, mx);
    Penetration pen(&self, ctx.filter);
    for (const btCollisionObject* o : ctx.near)
      if (Intersect(static_cast<const btDbvtProxy*>(o->getBroadphaseHandle())->leaf->volume, here))
        im.dyn.contactPairTest(&self, const_cast<btCollisionObject*>(o), pen);
    if (pen.depth <= 0) break;
    start += pen.push * (pen.depth + 1e-3f);
    gatherAround(start);
  }

  ctx.feetY = start.y() - grown.getHalfHeight() - grown.getRadius();
  auto attempt = [&](float stepUp, btVector3& pos) {
    ctx.flags = CollisionFlags::None;
    ctx.steepBelow = ctx.groundWalkable = false;
    pos = start;
    float lift = 0;
    if (upMotion + stepUp > 0) {
      bool blocked = false;
      float went = ctx.up(pos, upMotion + stepUp, blocked);
      if (blocked && went < upMotion) ctx.flags |= CollisionFlags::Above;
      lift = std::clamp(went - upMotion, 0.0f, stepUp);
    }
    ctx.side(pos, horizontal);
    ctx.down(pos, downMotion + lift);
    // Climbing onto something too steep by way of the step is not a step.
    return !(stepUp > 0 && lift > 0 && ctx.steepBelow && !ctx.groundWalkable && pos.y() > start.y() + 1e-4f);
  };
  btVector3 end;
  if (!attempt(step, end) && step > 0) attempt(0.0f, end);

  btVector3 nodeEnd = end - offset;
  t.setPosition(fromBt(nodeEnd));
  self.setWorldTransform(btTransform(btQuaternion::getIdentity(), end));
  if (cs.inWorld) {
    // Only our own leaf moves: the queries' list of leaves takes its new box and serves on.
    const std::uint64_t before = im.broadphase.changes();
    im.dyn.updateSingleAabb(&self);
    im.leafList.moved(self.getBroadphaseHandle(), before, im.broadphase.changes());
  }
  cs.lastPos = t.position();
  cs.lastRot = t.rotation();

  flags_ = ctx.flags;
  velocity_ = dt > 0 ? (fromBt(nodeEnd) - startNode) / dt : Vector3{};
  return flags_;
}

}  // namespace engine
