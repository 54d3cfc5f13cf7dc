// Ray casts, sweeps and overlaps against the Bullet world.
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/ShapeCasts.h"

namespace engine {
namespace physics_detail {

namespace {
// Queries without an end go this far; the game's longest rays are 10 km.
constexpr float kMaxQueryLength = 100000.0f;
// Hits this close to the start of a sweep were already overlapping there.
constexpr float kStartFraction = 1e-6f;

// A triangle's nearest point to p (real-time collision detection, closest point on triangle).
btVector3 closestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c) {
  // Tries the three corners first, then the three edges, and takes the face only when all of those
  // fail; the later formulas count on the earlier returns. With a=(0,0,0), b=(4,0,0), c=(0,4,0)
  // and p=(1,-2,0), d1=4 and d3=-12 give vc=-128, so edge ab answers with 4/16 of its length:
  // (1,0,0).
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
  // Inside the face the three areas become weights that sum to one. For the same triangle and
  // p=(1,1,5), va=128, vb=64 and vc=64, so ab and ac each count a quarter and the result is
  // (1,1,0).
  float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}
}  // namespace

// ---- queries ----
float Impl::clampLength(float d) const {
  // Written as a negated test so that NaN ends up here too, along with zero and negative lengths.
  // Callers read 0 as "no query"; infinity becomes kMaxQueryLength below.
  if (!(d > 0)) return 0;
  return std::isfinite(d) ? std::min(d, kMaxQueryLength) : kMaxQueryLength;
}

// Settles UseGlobal here, once per query, so the callbacks only ever see a plain yes or no for
// triggers. The filter keeps a pointer to this Impl and must not outlive it.
QueryFilter Impl::filterFor(int mask, QueryTriggers t, bool global) const {
  QueryFilter f;
  f.mask = mask;
  f.triggers = t == QueryTriggers::UseGlobal ? global : t == QueryTriggers::Collide;
  f.impl = this;
  return f;
}

namespace {
// What the ray and sweep callbacks below share: the broadphase filter, the mesh triangle or
// compound child that was hit, and the hit normal in world space.
bool proxyAccepted(const QueryFilter& f, const btBroadphaseProxy* p) {
  // Tests the object as a whole before any shape work. Which child was hit is not known yet, so
  // accept() decides again for each hit.
  return f.acceptObject(static_cast<const btCollisionObject*>(p->m_clientObject));
}
// Bullet passes no shape info for a hit on a simple shape; -1 then stands for "no child".
int childIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }
btVector3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorldSpace) {
  return inWorldSpace ? n : o->getWorldTransform().getBasis() * n;
}

// Keeps the nearest accepted hit. Returning the new fraction shortens the ray for the rest of the
// walk, while a refused hit returns the old fraction, so a filtered object never hides what lies
// behind it. The filter is held by reference and must outlive the callback.
struct ClosestRay : btCollisionWorld::RayResultCallback {
  const QueryFilter& f;
  Collider* collider = nullptr;
  btVector3 normal;
  int triangle = -1;
  explicit ClosestRay(const QueryFilter& filter) : f(filter) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return proxyAccepted(f, p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = childIndex(r.m_localShapeInfo);
    Collider* c = f.accept(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    // The index is a triangle number only for mesh colliders. For a compound it names a child,
    // which must not leak out as a triangle.
    triangle = c->kind() == ColliderKind::Mesh ? child : -1;
    return r.m_hitFraction;
  }
};

// Collects every accepted hit by never lowering m_closestHitFraction. One collider can be reported
// several times, such as by two triangles of a mesh, so the list needs sortAndDedupe afterwards.
struct AllRays : btCollisionWorld::RayResultCallback {
  const QueryFilter& f;
  std::vector<RawHit>& out;
  btVector3 from, to;
  AllRays(const QueryFilter& filter, std::vector<RawHit>& o, const btVector3& a, const btVector3& b)
      : f(filter), out(o), from(a), to(b) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return proxyAccepted(f, p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = childIndex(r.m_localShapeInfo);
    Collider* c = f.accept(r.m_collisionObject, child);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    // Bullet's ray result carries no position, so it is worked out from the fraction: 0.25 on a
    // 100 m ray lies 25 m from the start.
    out.push_back({c, r.m_hitFraction, n, from.lerp(to, r.m_hitFraction), c->kind() == ColliderKind::Mesh ? child : -1});
    return m_closestHitFraction;  // keep looking
  }
};

// Serves both sweeps: with a list it appends every hit and leaves the fraction alone, without one
// it narrows down to best. The direction must have unit length, because the facing test below
// compares a cosine.
struct Sweep : btCollisionWorld::ConvexResultCallback {
  const QueryFilter& f;
  btVector3 dir;
  std::vector<RawHit>* all;
  bool skipStart;
  RawHit best{nullptr, 1.0f, {}, {}, -1};
  Sweep(const QueryFilter& filter, const btVector3& d, std::vector<RawHit>* allHits, bool skipStartOverlaps)
      : f(filter), dir(d), all(allHits), skipStart(skipStartOverlaps) {}
  bool needsCollision(btBroadphaseProxy* p) const override { return proxyAccepted(f, p); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = childIndex(r.m_localShapeInfo);
    Collider* c = f.accept(r.m_hitCollisionObject, child);
    if (!c) return m_closestHitFraction;
    // Returning the old fraction matters here: taking a start overlap as the closest hit would end
    // the sweep at 0 and hide everything ahead.
    if (skipStart && r.m_hitFraction <= kStartFraction) return m_closestHitFraction;
    btVector3 n = worldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
    // For a sweep along +z, a wall facing it has normal (0,0,-1) and gives -1, which passes. A
    // floor slid along gives 0 and is dropped, so a shape resting on the ground can still move
    // over it.
    if (n.dot(dir) > -1e-4f) return m_closestHitFraction;  // grazing or moving away
    // Despite its name, Bullet fills m_hitPointLocal in world space for convex sweeps, so it needs
    // no transform.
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
    // A reported contact point may still have a small gap; up to 0.0001 counts as touching.
    if (cp.getDistance() > 1e-4f) return 0;
    // Bullet may hand over the pair in either order, so the query's side is found by pointer, and
    // the child index is taken from the opposite side.
    bool queryFirst = w0->getCollisionObject() == query;
    const btCollisionObject* other = queryFirst ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = f.accept(other, queryFirst ? index1 : index0);
    // Drops only repeats that follow each other; overlap() removes the rest.
    if (c && (out.empty() || out.back() != c)) out.push_back(c);
    return 0;
  }
};

void sortAndDedupe(std::vector<RawHit>& hits) {
  // One hit per collider (its nearest), then nearest first.
  std::sort(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) {
    // Grouping by collider with the smallest fraction first makes unique keep the nearest. Hits A
    // 0.6, B 0.3, A 0.2 become A 0.2, A 0.6, B 0.3, and then A 0.2, B 0.3.
    return a.collider != b.collider ? a.collider < b.collider : a.fraction < b.fraction;
  });
  hits.erase(std::unique(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) { return a.collider == b.collider; }),
             hits.end());
  // The first sort ordered colliders by address, so distance order has to be restored. Callers
  // with limited room rely on it when they cut the list.
  std::sort(hits.begin(), hits.end(), [](const RawHit& a, const RawHit& b) { return a.fraction < b.fraction; });
}
}  // namespace

// Needs a hit with a collider, and the same length the query was cast with, since the fraction
// means nothing without it.
RaycastHit Impl::toHit(const RawHit& h, float length) const {
  RaycastHit r;
  r.point = fromBt(h.point);
  btVector3 n = h.normal;
  // A normal too short to normalise is reported as zero.
  r.normal = n.length2() > 1e-12f ? fromBt(n.normalized()) : Vector3{};
  r.distance = h.fraction * length;
  r.collider = h.collider;
  ColliderState* s = h.collider->state_;
  r.body = s && s->body ? s->body->owner : nullptr;
  r.triangleIndex = h.triangle;
  return r;
}

// Leaves hit untouched on a miss. The two ends must differ, because the direction is found by
// dividing by their distance.
bool Impl::rayClosest(const btVector3& from, const btVector3& to, const QueryFilter& f, RaycastHit& hit) {
  ClosestRay cb(f);
  castRay(leaves(), f, from, to, cb);
  if (!cb.collider) return false;
  float len = (to - from).length();
  float dist = cb.m_closestHitFraction * len;
  btVector3 dir = (to - from) / len;
  // A hit at 2500 on a 5000 m ray is cast again from 2499 to 2501; a fine fraction of 0.5 then
  // gives 2499 + 1. Near the start the stretch is cut short at from, which is why b - a is
  // measured, not taken as 2.
  if (len > 1000.0f) {
    // A fraction of a long ray is coarse: measure again over a short stretch around the hit.
    btVector3 a = from + dir * std::max(0.0f, dist - 1.0f), b = from + dir * (dist + 1.0f);
    // (Worked out as the walk works out that object: exactly for the simple shapes.)
    ClosestRay fine(f);
    RayWalk walk(a, b, fine);
    walk.process(cb.m_collisionObject->getBroadphaseHandle());
    // If the short ray misses, the coarse result stands. Otherwise collider, normal and triangle
    // change together, as the second look may meet another child of the same object.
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

// Returns the distance to the nearest hit over all rays, or -1. Candidates are gathered once for a
// box around the whole fan, then each ray of up to 1000 m tests only those. An end equal to from
// marks an unused ray.
float Impl::nearestOfFan(const btVector3& from, const btVector3* to, size_t n, const QueryFilter& f) {
  btVector3 mn = from, mx = from;
  bool any = false;
  for (size_t i = 0; i < n; ++i)
    if (to[i] != from) {
      mn.setMin(to[i]);
      mx.setMax(to[i]);
      any = true;
    }
  if (!any) return -1;
  gatherNear(mn, mx, f);
  float nearest = -1;
  for (size_t i = 0; i < n; ++i) {
    if (to[i] == from) continue;
    const float len = (to[i] - from).length();
    RaycastHit hit;
    bool got = false;
    if (len > 1000.0f) {
      got = rayClosest(from, to[i], f, hit);  // long: measured again near the hit
    } else {
      ClosestRay cb(f);
      RayWalk walk(from, to[i], cb);
      for (const btCollisionObject* o : candidates)
        if (!walk.process(o->getBroadphaseHandle())) break;
      if (cb.collider) {
        got = true;
        const float dist = cb.m_closestHitFraction * len;
        // Dividing and multiplying again can round differently from dist itself; repeating it
        // keeps both branches comparable to the last bit.
        hit.distance = (dist / len) * len;  // as rayClosest reports it
      }
    }
    if (got && (nearest < 0 || hit.distance < nearest)) nearest = hit.distance;
  }
  return nearest;
}

// Leaves its hits in rawHits, nearest first, one per collider. They last until the next rayAll or
// sweepAll, so callers convert them at once.
int Impl::rayAll(const btVector3& from, const btVector3& to, const QueryFilter& f) {
  rawHits.clear();
  AllRays cb(f, rawHits, from, to);
  castRay(leaves(), f, from, to, cb);
  sortAndDedupe(rawHits);
  return static_cast<int>(rawHits.size());
}

// Ignores whatever the shape already overlaps at the start. The two origins must differ, since the
// direction is divided by their distance.
bool Impl::sweepClosest(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f,
                        RaycastHit& hit) {
  btVector3 d = to.getOrigin() - from.getOrigin();
  float len = d.length();
  Sweep cb(f, d / len, nullptr, true);
  castShape(leaves(), f, shape, from, to, cb);
  if (!cb.best.collider) return false;
  hit = toHit(cb.best, len);
  return true;
}

int Impl::sweepAll(const btConvexShape& shape, const btTransform& from, const btTransform& to, const QueryFilter& f) {
  rawHits.clear();
  btVector3 d = to.getOrigin() - from.getOrigin();
  Sweep cb(f, d / d.length(), &rawHits, true);
  castShape(leaves(), f, shape, from, to, cb);
  sortAndDedupe(rawHits);
  return static_cast<int>(rawHits.size());
}

// Compares two broadphase counters to do as little as possible: unchanged returns the list as it
// is, the same comings() needs only a refresh, and anything else takes the list anew.
const LeafList& Impl::leaves() {
  if (leafList.at == broadphase.changes()) return leafList;
  if (leafList.comingsAt == broadphase.comings())
    leafList.refresh(broadphase.changes());
  else
    leafList.take(broadphase, broadphase.changes(), broadphase.comings(), nodeStack);
  return leafList;
}

// Replaces candidates with the accepted objects whose boxes meet the given box. That is a coarse
// test: a candidate still needs an exact one. The leaf arrays run in parallel, so one index serves
// all.
void Impl::gatherNear(const btVector3& mn, const btVector3& mx, const QueryFilter& f) {
  const LeafList& l = leaves();
  candidates.clear();
  const btDbvtVolume vol = btDbvtVolume::FromMM(mn, mx);
  for (size_t i = 0; i < l.proxies.size(); ++i)
    if (leafAccepted(l, i, f) && Intersect(l.volumes[i], vol)) candidates.push_back(l.objects[i]);
}

// The caller sets the shape and transform of queryObject first. Results stay in overlapScratch
// until the next call, sorted by address, not by distance.
int Impl::overlap(const QueryFilter& f) {
  overlapScratch.clear();
  btVector3 mn, mx;
  queryObject.getCollisionShape()->getAabb(queryObject.getWorldTransform(), mn, mx);
  gatherNear(mn, mx, f);
  for (const btCollisionObject* o : candidates) {
    if (!f.acceptObject(o)) continue;
    OverlapCollect cb(f, &queryObject, overlapScratch);
    dyn.contactPairTest(&queryObject, const_cast<btCollisionObject*>(o), cb);
  }
  std::sort(overlapScratch.begin(), overlapScratch.end());
  overlapScratch.erase(std::unique(overlapScratch.begin(), overlapScratch.end()), overlapScratch.end());
  return static_cast<int>(overlapScratch.size());
}

// Gives the point itself back when there is no shape or mesh, or when it lies inside a convex
// shape. Concave meshes are searched triangle by triangle, so the cost grows with their size.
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
    // Stops before an incomplete last triangle. With no triangles at all, best is still the point
    // asked about.
    for (size_t i = 0; i + 2 < m->indices.size(); i += 3) {
      // Scale is applied in the mesh's own space, before the world transform turns and moves it.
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
  // A sphere of radius zero stands for the point, so the detector's distance is measured from the
  // point itself.
  btSphereShape dot(0.0f);
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&dot, convex, &simplex, &epa);
  btGjkPairDetector::ClosestPointInput in;
  in.m_transformA = btTransform(btQuaternion::getIdentity(), p);
  // The collider has to be shape B: Bullet reports its contact position on B, and swapped shapes
  // would return the query point.
  in.m_transformB = w;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  if (!out.m_hasResult || out.m_distance <= 0) return point;
  return fromBt(out.m_pointInWorld);
}

}  // namespace physics_detail
}  // namespace engine
