// Triggers and contacts: the pairs of each step, and their enter, stay and exit events.
#include "engine/physics/PhysicsInternal.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {
namespace physics_detail {

namespace {
// How close two shapes must come to count as touching.
constexpr float kTriggerTouch = 0.001f;
// Larger than the trigger limit: a solid pair 0.004 apart still counts as a contact, while a
// trigger pair at that gap does not.
constexpr float kContactTouch = 0.005f;
}  // namespace

// ---- triggers and contacts ----
namespace {
// Solid pairs need at least one such side, so a kinematic body resting against something without a
// body makes no contact pair.
bool isDynamicSide(const ColliderState& c) { return c.body && !c.body->kinematic && c.solidInCompound; }
// The looser test for trigger pairs: kinematic bodies and movers count here too, and only two
// sides that both lack a body and a mover are left out.
bool isMovingSide(const ColliderState& c) { return c.body || c.isMover(); }
// The body comes first, so a mover's own velocity is used only when the collider has no body; a
// side with neither counts as standing still.
Vector3 sideVelocity(const ColliderState& c) {
  if (c.body) return c.body->preStepVelocity;
  if (c.isMover()) return static_cast<const CharacterMover*>(c.owner)->velocity();
  return {};
}
// The first id fills the upper 32 bits and the second the lower, so ids 3 and 7 give
// 0x0000000300000007. Callers pass the smaller id first, which gives a pair the same key whichever
// way round it was found. Casting to unsigned before widening keeps a negative id from spreading
// its sign bits over the other half.
unsigned long long pairKey(const ColliderState& a, const ColliderState& b) {
  return (static_cast<unsigned long long>(static_cast<unsigned>(a.owner->instanceId())) << 32) |
         static_cast<unsigned>(b.owner->instanceId());
}
}  // namespace

namespace {
// Whether two convex shapes come within kTriggerTouch of each other, margins included. The
// distance between their cores answers most cases; cores that overlap are touching whatever
// the depth, which is what spares the penetration search a big trigger around a small
// object would otherwise run every step.
// Shapes Bullet centres on their origin, so that the origin lies inside them.
bool centred(const btCollisionShape* s) {
  const int t = s->getShapeType();
  return t == BOX_SHAPE_PROXYTYPE || t == SPHERE_SHAPE_PROXYTYPE || t == CAPSULE_SHAPE_PROXYTYPE;
}

// Whether a world point lies inside one of those shapes, margins included.
bool holds(const btCollisionShape* s, const btTransform& w, const btVector3& point) {
  // In the shape's own space the tests below need no rotation.
  const btVector3 p = w.invXform(point);
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      return std::fabs(p.x()) <= h.x() && std::fabs(p.y()) <= h.y() && std::fabs(p.z()) <= h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      const btScalar r = static_cast<const btSphereShape*>(s)->getRadius();
      return p.length2() <= r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(s);
      const int axis = c->getUpAxis();
      btVector3 q = p;
      // Takes away the nearest point of the capsule's inner segment, leaving the offset to compare
      // with the radius. With a half height of 1, a point at 1.3 along the axis keeps 0.3 there,
      // and one at 0.5 keeps 0, so only its sideways distance counts.
      q[axis] -= std::clamp(p[axis], -c->getHalfHeight(), c->getHalfHeight());
      return q.length2() <= c->getRadius() * c->getRadius();
    }
    default: return false;
  }
}

bool convexTouch(const btConvexShape* a, const btTransform& ta, const btConvexShape* b, const btTransform& tb) {
  // One holding the other's centre (a small thing deep in a big trigger) touches it for sure.
  if (centred(a) && centred(b) && (holds(a, ta, tb.getOrigin()) || holds(b, tb, ta.getOrigin()))) return true;
  btGjkEpaSolver2::sResults r;
  const btVector3 guess = tb.getOrigin() - ta.getOrigin();
  // Distance measures between the cores, without margins, so both margins come off: cores 0.09
  // apart with margins of 0.04 each leave a gap of 0.01, which is not a touch.
  if (btGjkEpaSolver2::Distance(a, ta, b, tb, guess, r)) return r.distance - a->getMargin() - b->getMargin() <= kTriggerTouch;
  if (r.status == btGjkEpaSolver2::sResults::Penetrating) return true;
  // The core search gave up (shapes just about touching): ask the full test.
  return btGjkEpaSolver2::Penetration(a, ta, b, tb, guess, r);
}

// A compound nested in a compound gives false, since only direct children are looked at. That is
// what lets touchTriggers cast each child to a convex shape.
bool allConvex(const btCollisionShape* s) {
  if (s->isConvex()) return true;
  if (!s->isCompound()) return false;
  auto* c = static_cast<const btCompoundShape*>(s);
  for (int i = 0; i < c->getNumChildShapes(); ++i)
    if (!c->getChildShape(i)->isConvex()) return false;
  return true;
}
}  // namespace

// Returns whether the pair was dealt with here, not whether it touches; touches go to
// triggerTouches, which collectPairs reads. At least one of the two objects must be a trigger.
bool Impl::touchTriggers(btBroadphasePair& pair) {
  auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // The trigger is a lone object of its own; put it first.
  if (!tagOf(o0)->trigger) std::swap(o0, o1);
  const btCollisionShape* ts = o0->getCollisionShape();
  const btCollisionShape* os = o1->getCollisionShape();
  // A concave shape on either side is not tested here; collectPairs can still pick up such a pair
  // from its manifolds.
  if (!ts->isConvex() || !allConvex(os)) return false;
  if (pair.m_algorithm) {
    // Never expected (a collider changing kind leaves and rejoins the world), but no stale points.
    btManifoldArray manifolds;
    // Points left in these manifolds would be read again by collectPairs and could keep a pair
    // alive after the shapes have parted.
    pair.m_algorithm->getAllContactManifolds(manifolds);
    for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
  }
  ColliderState* trigger = stateOf(o0, 0);
  const auto* tc = static_cast<const btConvexShape*>(ts);
  const btTransform& tw = o0->getWorldTransform();
  if (!os->isCompound()) {
    if (convexTouch(tc, tw, static_cast<const btConvexShape*>(os), o1->getWorldTransform()))
      triggerTouches.emplace_back(trigger, stateOf(o1, 0));
    return true;
  }
  // A body of several colliders: each child near the trigger's box is tested on its own.
  btVector3 tMin, tMax;
  ts->getAabb(tw, tMin, tMax);
  // Without the slack, a child 0.0005 away could fail the box test although convexTouch would
  // accept it.
  const btVector3 slack(kTriggerTouch, kTriggerTouch, kTriggerTouch);
  tMin -= slack;
  tMax += slack;
  auto* compound = static_cast<const btCompoundShape*>(os);
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const auto* cs = static_cast<const btConvexShape*>(compound->getChildShape(i));
    const btTransform cw = o1->getWorldTransform() * compound->getChildTransform(i);
    btVector3 cMin, cMax;
    cs->getAabb(cw, cMin, cMax);
    if (!TestAabbAgainstAabb2(tMin, tMax, cMin, cMax)) continue;
    // The child's index also selects its collider, so one body can record a touch for several of
    // its colliders.
    if (convexTouch(tc, tw, cs, cw)) triggerTouches.emplace_back(trigger, stateOf(o1, i));
  }
  return true;
}

// Gathers the touches found by touchTriggers and the points in Bullet's manifolds into curPairs,
// sorted by key with one record per pair. diffPairs depends on both properties.
void Impl::collectPairs() {
  curPairs.clear();
  for (auto [sa, sb] : triggerTouches) {
    if (!sa || !sb || sa == sb || sa->removed || sb->removed) continue;
    if (!collides(sa->layer, sb->layer) || !(isMovingSide(*sa) || isMovingSide(*sb))) continue;
    const bool swap = sa->owner->instanceId() > sb->owner->instanceId();
    PairRec rec;
    rec.a = swap ? sb : sa;
    rec.b = swap ? sa : sb;
    rec.key = pairKey(*rec.a, *rec.b);
    rec.trigger = true;
    curPairs.push_back(rec);
  }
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
      // For a compound the point's index tells which child was hit, so points of one manifold may
      // belong to different collider pairs.
      ColliderState* sa = stateOf(oa, pt.m_index0);
      ColliderState* sb = stateOf(ob, pt.m_index1);
      if (!sa || !sb || sa == sb || sa->removed || sb->removed) continue;
      bool trig = sa->trigger || sb->trigger;
      // Bullet keeps points whose shapes have already parted slightly, so a manifold with points
      // does not yet prove a touch.
      if (pt.getDistance() > (trig ? kTriggerTouch : kContactTouch)) continue;
      if (!collides(sa->layer, sb->layer)) continue;
      if (trig ? !(isMovingSide(*sa) || isMovingSide(*sb)) : !(isDynamicSide(*sa) || isDynamicSide(*sb))) continue;
      bool swap = sa->owner->instanceId() > sb->owner->instanceId();
      ColliderState* A = swap ? sb : sa;
      ColliderState* B = swap ? sa : sb;
      unsigned long long key = pairKey(*A, *B);
      // Only the latest record is compared. If points alternate between two pairs, a pair gets
      // several records, and the merge after the sort joins them.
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
      // Points beyond the limit are dropped, but their impulse is still added below, so the total
      // stays complete.
      if (rec.pointCount < Contact::kMaxPoints) {
        ContactPoint& cp = rec.points[rec.pointCount++];
        cp.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // After the swap handling the normal points from rec.b towards rec.a in either case;
        // makeContact relies on this.
        cp.normal = fromBt(nrm);
        cp.separation = pt.getDistance();
      }
      rec.impulse += pt.getAppliedImpulse();
    }
  }
  std::sort(curPairs.begin(), curPairs.end(), [](const PairRec& x, const PairRec& y) { return x.key < y.key; });
  // One pair may come from several manifolds (compound children): merge them.
  size_t w = 0;
  // Compacts in place, with w as the next free slot. Keys 5, 5, 9: the second 5 merges into slot
  // 0, 9 moves to slot 1, and w ends at 2.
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

// Walks two key-sorted lists side by side. Previous keys 3, 5 and current keys 5, 8 give Exit for
// 3, Stay for 5 and Enter for 8.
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
      // A pair that changed between trigger and solid ends under its old kind and starts under the
      // new one, because the two kinds use different callbacks.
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
  // This step's pairs become the ones to compare with next time; the events hold their own copies
  // of the records.
  prevPairs.swap(curPairs);
  for (auto& e : events) {
    e.aBody = e.pair.a->body ? &e.pair.a->body->owner->node() : nullptr;
    e.bBody = e.pair.b->body ? &e.pair.b->body->owner->node() : nullptr;
  }
}

// Ends the pairs of one collider outside the normal comparison. Its body's node comes from the
// caller, while the other side's is read from its state.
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
  // Otherwise the next diffPairs would send a second Exit for them. Erasing keeps the remaining
  // records in key order.
  std::erase_if(prevPairs, [&cs](const PairRec& p) { return p.a == &cs || p.b == &cs; });
  // During a delivery the new events simply wait in the queue, where the running loop in
  // deliverEvents reaches them.
  if (!delivering) deliverEvents();
}

void Impl::deliverEvents() {
  if (delivering) return;
  delivering = true;
  // The size is read again on each pass, so events added by callbacks go out in this same run.
  for (size_t i = 0; i < events.size(); ++i) {
    PairEvent e = events[i];  // callbacks may add events and move the vector
    deliver(e);
  }
  events.clear();
  delivering = false;
  // Emptied only after the last event, since queued events hold plain pointers to collider states.
  graveyard.clear();
}

namespace {
template <class F>
void deliverTo(Node* n, F&& f) {
  if (!n || n->isDestroyed()) return;
  const auto& comps = n->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    // Checked right before each call, so a component that an earlier callback removed or disabled
    // is passed over.
    if (n->isRemoved(c) || !c->isActiveAndEnabled()) continue;
    f(*c);
  }
}

// Builds the contact as one side sees it. Normals are turned for side b, so for either receiver
// they point from the other collider towards its own.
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
  // The summed impulse is laid along the mean normal: normals (1,0,0) and (0,1,0) with a total of
  // 4 give about (2.83, 2.83, 0).
  c.impulse = avg.normalized() * p.impulse;
  return c;
}
}  // namespace

void Impl::deliver(const PairEvent& e) {
  ColliderState* A = e.pair.a;
  ColliderState* B = e.pair.b;
  // An earlier callback may have removed a collider since the event was queued; Exit still goes
  // out so that receivers can close what Enter opened.
  if (e.kind != EventKind::Exit && (A->removed || B->removed)) return;
  Collider& ca = *A->owner;
  Collider& cb = *B->owner;
  auto both = [&](auto&& onA, auto&& onB) {
    Node* na = &ca.node();
    deliverTo(na, onA);
    // When collider and body share a node, its components are told once, not twice.
    if (e.aBody != na) deliverTo(e.aBody, onA);
    Node* nb = &cb.node();
    deliverTo(nb, onB);
    if (e.bBody != nb) deliverTo(e.bBody, onB);
  };
  // Callbacks by event kind (Enter, Stay, Exit).
  using TriggerFn = void (Component::*)(Collider&);
  using ContactFn = void (Component::*)(const Contact&);
  // Indexed by the value of EventKind, so these four tables and the enum must keep the same order.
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
  // Both views are built before any callback runs, so what side A's callbacks change does not
  // alter what side B is told.
  Contact fa = makeContact(e.pair, true), fb = makeContact(e.pair, false);
  if (e.kind == EventKind::Exit) {
    // An Exit carries the record of an earlier step, so its points, velocity and impulse no longer
    // apply and are cleared.
    fa.pointCount = fb.pointCount = 0;
    fa.relativeVelocity = fb.relativeVelocity = fa.impulse = fb.impulse = {};
  }
  ContactFn fn = kContact[k];
  both([&](Component& c) { guarded(c, kContactName[k], [&] { (c.*fn)(fa); }); },
       [&](Component& c) { guarded(c, kContactName[k], [&] { (c.*fn)(fb); }); });
}

}  // namespace physics_detail
}  // namespace engine
