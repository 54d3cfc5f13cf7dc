/*
 * Answers the public physics calls by checking and converting their arguments, then handing the
 * work to Impl and its Bullet world. Queries share one path: clamp the length or radius, flush,
 * build a filter, and let Impl cast or overlap. List results land in Impl's shared scratch lists,
 * so each call copies them out before another query can overwrite them. Layer settings only mark
 * what has to be updated, while gravity reaches the bodies at once. A hook on the world's physics
 * phase drives step, which runs the simulation and then delivers its events.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"

namespace engine {

using namespace physics_detail;

// ---- the service ----
PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)), world_(world) {
  hook_ = world.addHook(Phase::PhysicsStep, [this] { step(Time::kFixedStep); });
}

// The hook captured this, so it has to go before the service does. The world must therefore
// outlive the service.
PhysicsWorld::~PhysicsWorld() { world_.removeHook(hook_); }

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::setGravity(const Vector3& g) {
  impl_->gravity = g;
  impl_->dyn.setGravity(toBt(g));
  // Bullet only tells awake bodies; sleeping ones must hear it too.
  for (auto& b : impl_->bodies)
    if (b->inWorld && !b->kinematic && b->useGravity) {
      // Bodies that are kinematic, out of the world or exempt from gravity are passed over. The
      // rest are woken as well: Bullet does not move a sleeping body, so it would hang in place
      // under the new gravity.
      b->rigid->setGravity(toBt(g));
      b->rigid->activate(true);
    }
}

// Keeps the table symmetric by writing both halves: layers 3 and 5 change bit 5 of row 3 and bit 3
// of row 5. For a layer paired with itself both writes hit the same bit.
void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    Log::error("setLayerCollision: layers are numbered 0 to 31.");
    return;
  }
  auto set = [&](int r, int c) {
    // The shifted one is unsigned so that layer 31 reaches the top bit without signed overflow.
    if (collide)
      impl_->rows[r] |= 1u << c;
    else
      impl_->rows[r] &= ~(1u << c);
  };
  set(a, b);
  set(b, a);
  // Only flags are set here, so a whole table can be filled in a row without redoing the work for
  // each pair.
  impl_->readdAll = impl_->dirty = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->collides(a, b);
}

// Gives the layer's row as a signed mask that can be passed to the queries. A row with all 32 bits
// set reads as -1, the same as layermask::kAll.
int PhysicsWorld::collisionMask(int layer) const {
  if (layer < 0 || layer > 31) return 0;
  return static_cast<int>(impl_->rows[layer]);
}

// The length of direction does not matter, only maxDistance sets the reach. A zero direction or a
// length that is not positive counts as a miss, and a miss leaves hit as it was.
bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance, int mask,
                           QueryTriggers t) {
  Vector3 d = direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0) return false;
  // Flush comes before anything reads the Bullet world; the other queries keep the same order.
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

// Returns one hit per collider, nearest first.
std::vector<RaycastHit> PhysicsWorld::raycastAll(const Ray& ray, float maxDistance, int mask, QueryTriggers t) {
  std::vector<RaycastHit> out;
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0) return out;
  impl_->flush();
  int n = impl_->rayAll(toBt(ray.origin), toBt(ray.origin + d * len), impl_->filterFor(mask, t, queriesHitTriggers));
  out.reserve(n);
  // The length must be the one the ray was cast with, as toHit turns fractions into distances with
  // it.
  for (int i = 0; i < n; ++i) out.push_back(impl_->toHit(impl_->rawHits[i], len));
  return out;
}

int PhysicsWorld::raycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int mask, QueryTriggers t) {
  Vector3 d = ray.direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || results.empty()) return 0;
  impl_->flush();
  int n = impl_->rayAll(toBt(ray.origin), toBt(ray.origin + d * len), impl_->filterFor(mask, t, queriesHitTriggers));
  // The hits are already sorted, so cutting keeps the nearest: five hits and room for three drop
  // the two farthest. Entries past the returned count are not written.
  n = std::min<int>(n, static_cast<int>(results.size()));
  for (int i = 0; i < n; ++i) results[i] = impl_->toHit(impl_->rawHits[i], len);
  return n;
}

bool PhysicsWorld::lineCast(const Vector3& start, const Vector3& end, RaycastHit& hit, int mask, QueryTriggers t) {
  Vector3 d = end - start;
  float len = d.magnitude();
  // Ends this close give no usable direction, so the line counts as a miss before the division.
  if (len <= 1e-6f) return false;
  return raycast(start, d / len, hit, len, mask, t);
}

bool PhysicsWorld::lineCast(const Vector3& start, const Vector3& end, int mask, QueryTriggers t) {
  RaycastHit h;
  return lineCast(start, end, h, mask, t);
}

// Gives the distance from start to the nearest hit on any of the lines, or -1 when nothing is hit
// or there are no ends. It flushes and builds the filter once for all of them.
float PhysicsWorld::nearestLineCast(const Vector3& start, std::span<const Vector3> ends, int mask, QueryTriggers t) {
  Impl& im = *impl_;
  im.flush();
  const QueryFilter f = im.filterFor(mask, t, queriesHitTriggers);
  // The ends as lineCast would aim at them, a few at a time.
  constexpr size_t kFan = 8;
  btVector3 to[kFan];
  const btVector3 from = toBt(start);
  float nearest = -1;
  // Twenty ends run as batches of 8, 8 and 4; the last one is cut to what is left.
  for (size_t first = 0; first < ends.size(); first += kFan) {
    const size_t n = std::min(kFan, ends.size() - first);
    for (size_t i = 0; i < n; ++i) {
      const Vector3 d = ends[first + i] - start;
      const float len = d.magnitude();
      // An end on top of start is set to from itself, which nearestOfFan skips. The second
      // normalisation looks redundant but repeats what raycast does to the direction it gets from
      // lineCast, so rounding matches.
      to[i] = len <= 1e-6f ? from : toBt(start + (d / len).normalized() * im.clampLength(len));
    }
    const float d = im.nearestOfFan(from, to, n, f);
    // A negative result means the batch hit nothing and must not win as the smallest distance.
    if (d >= 0 && (nearest < 0 || d < nearest)) nearest = d;
  }
  return nearest;
}

// The reported distance is how far the centre travels, not how far away the contact is: a sphere
// of radius 0.5 heading straight at a wall 10 m off reports about 9.5. Colliders already touched
// at the start are not reported.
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
  // As with rays, a short span receives the nearest colliders.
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

// p1 and p2 are the centres of the two end spheres, not the tips. Points (0,0,0) and (0,2,0) with
// radius 0.5 make a capsule 3 high around (0,1,0).
bool PhysicsWorld::capsuleCast(const Vector3& p1, const Vector3& p2, float radius, const Vector3& direction,
                               RaycastHit& hit, float maxDistance, int mask, QueryTriggers t) {
  Vector3 axis = p2 - p1;
  float h = axis.magnitude();
  // Without an axis there is nothing to divide by or turn towards, and the capsule is just a
  // sphere.
  if (h < 1e-6f) return sphereCast(p1, radius, direction, hit, maxDistance, mask, t);
  Vector3 d = direction.normalized();
  float len = impl_->clampLength(maxDistance);
  if (len <= 0 || d.sqrMagnitude() == 0 || radius <= 0) return false;
  impl_->flush();
  btCapsuleShape s(radius, h);
  // Bullet's capsule stands along y, so up is turned onto the axis. Both ends of the sweep use
  // this rotation, which makes it a pure slide.
  Quaternion r = Quaternion::fromToRotation(Vector3::up(), axis / h);
  Vector3 mid = (p1 + p2) * 0.5f;
  return impl_->sweepClosest(s, toBt(mid, r), toBt(mid + d * len, r), impl_->filterFor(mask, t, queriesHitTriggers), hit);
}

int PhysicsWorld::overlapSphereNonAlloc(const Vector3& center, float radius, std::span<Collider*> results, int mask,
                                        QueryTriggers t) {
  if (radius < 0 || results.empty()) return 0;
  impl_->flush();
  // Radius 0 is allowed and acts as a point test; the tiny minimum keeps the shape from vanishing.
  impl_->querySphere.setUnscaledRadius(std::max(radius, 1e-5f));
  impl_->queryObject.setCollisionShape(&impl_->querySphere);
  impl_->queryObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
  // When the span is too small, which colliders are left out depends on their addresses, not on
  // distance.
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
  // Returns a copy, so the caller's list survives the next query.
  return impl_->overlapScratch;
}

namespace {
void shapeQueryBox(Impl& im, const Vector3& center, const Vector3& half, const Quaternion& rot) {
  // Half extents may be negative or zero: the sign is dropped, and a flat box keeps a thickness of
  // 0.0001 each way.
  btVector3 h(std::max(std::fabs(half.x), 1e-4f), std::max(std::fabs(half.y), 1e-4f), std::max(std::fabs(half.z), 1e-4f));
  // Margins would round the corners of small boxes: keep them thin.
  im.queryBox.setMargin(0.0f);
  // Must follow setMargin, which adjusts the stored dimensions by the change in margin; the other
  // way round, a first call would enlarge the box by the old margin.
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

// Room for one result is enough to answer yes or no, though overlap still gathers them all. A
// negative radius gives false.
bool PhysicsWorld::checkSphere(const Vector3& center, float radius, int mask, QueryTriggers t) {
  Collider* one[1];
  return overlapSphereNonAlloc(center, radius, one, mask, t) > 0;
}

Vector3 PhysicsWorld::closestPoint(const Collider& collider, const Vector3& point) {
  // A collider without state has no shape to measure against, so the point comes back unchanged.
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
  // Taken before the solver changes the velocities, because afterwards the approach speed of a
  // collision is lost.
  for (auto& b : im.bodies) b->preStepVelocity = b->inWorld ? fromBt(b->rigid->getLinearVelocity()) : Vector3{};
  im.triggerTouches.clear();
  // With zero substeps Bullet advances by exactly dt, keeping no leftover time and interpolating
  // nothing; the fixed rate comes from the hook.
  im.dyn.stepSimulation(dt, 0, dt);
  im.stepFreeBodies(dt);
  im.writeBack();
  im.collectPairs();
  im.diffPairs();
  // Runs last, so event handlers are called after this step's results are written back and its
  // pairs compared.
  im.deliverEvents();
}

int PhysicsWorld::colliderCount() const { return static_cast<int>(impl_->colliders.size()); }
int PhysicsWorld::bodyCount() const { return static_cast<int>(impl_->bodies.size()); }
// The pointer still belongs to impl_ and is valid only while this service lives.
btDiscreteDynamicsWorld* PhysicsWorld::bulletWorld() { return &impl_->dyn; }

// Console: "raycast OX OY OZ DX DY DZ [MAX]" names what a ray from the live world hits.
namespace {
// Nobody reads the constant; initialising it registers the command at program start.
[[maybe_unused]] const bool raycastCommand = [] {
  Console::addCommand("raycast", "OX OY OZ DX DY DZ [MAX]",
                      [](Console& c, const std::vector<std::string>& a, std::string& error) {
                        // The first entry is the command's own name, so six numbers make seven
                        // entries.
                        if (a.size() < 7) {
                          error = "usage: raycast OX OY OZ DX DY DZ [MAX]";
                          return false;
                        }
                        // Without MAX the reach is infinite, which raycast cuts to its longest
                        // length.
                        float v[7] = {0, 0, 0, 0, 0, 0, PhysicsWorld::kInfinity};
                        for (size_t i = 1; i < a.size() && i <= 7; ++i)
                          if (!FieldTraits<float>::parse(v[i - 1], a[i])) {
                            error = "not a number: " + a[i];
                            return false;
                          }
                        RaycastHit hit;
                        auto& pw = c.world().service<PhysicsWorld>();
                        // Uses every layer, including the one the default query mask leaves out.
                        if (!pw.raycast({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, hit, v[6], layermask::kAll))
                          c.print("raycast: no hit");
                        else
                          c.print("raycast: " + hit.node()->path() + " (" + hit.collider->typeInfo().name + ") at " +
                                  toString(hit.point) + " distance " + formatFloat(hit.distance));
                        // A miss is a valid answer too; false is kept for wrong input.
                        return true;
                      });
  return true;
}();
}  // namespace

}  // namespace engine
