// The broadphase: Bullet's trees, with passive objects searching only for dynamic bodies and
// triggers (see Broadphase in PhysicsInternal.h).
#include "engine/physics/PhysicsInternal.h"

namespace engine::physics_detail {

namespace {
ObjectTag* tagOfProxy(const btBroadphaseProxy* p) { return tagOf(static_cast<const btCollisionObject*>(p->m_clientObject)); }

// Dynamic bodies and triggers: everything a passive object can make a pair with. Objects we did
// not tag are filtered by Bullet's groups, so they count as seekers too.
bool isSeeker(const ObjectTag* t) { return !t || t->dynamic || t->trigger; }
bool isPassive(const ObjectTag* t) { return t && !t->dynamic && !t->trigger && t->moving; }

// The objects of the leaves a tree walk reaches, into out.
struct CollectLeaves : btDbvt::ICollide {
  std::vector<const btCollisionObject*>& out;
  explicit CollectLeaves(std::vector<const btCollisionObject*>& o) : out(o) {}
  void Process(const btDbvtNode* leaf) override {
    out.push_back(static_cast<const btCollisionObject*>(static_cast<const btDbvtProxy*>(leaf->data)->m_clientObject));
  }
};

struct SeekerFinder : btDbvt::ICollide {
  btDbvtBroadphase& bp;
  btDbvtProxy* proxy;
  SeekerFinder(btDbvtBroadphase& b, btDbvtProxy* p) : bp(b), proxy(p) {}
  void Process(const btDbvtNode* n) override {
    bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(n->data), proxy);
    ++bp.m_newpairs;
  }
};
}  // namespace

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                           int group, int mask, btDispatcher* dispatcher) {
  ++changes_;
  ++comings_;
  ObjectTag* tag = tagOf(static_cast<const btCollisionObject*>(userPtr));
  if (isPassive(tag)) {
    // Bullet places the leaf as always but leaves the search to us.
    m_deferedcollide = true;
    auto* p = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
    m_deferedcollide = false;
    tag->passive = true;
    findSeekers(p);
    return p;
  }
  if (tag) tag->passive = false;
  auto* p = static_cast<btDbvtProxy*>(btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher));
  if (isSeeker(tag)) {
    seekerIndex_[p] = seekerList_.size();
    seekerList_.emplace_back(p, seekers_.insert(p->leaf->volume, p));
  }
  return p;
}

void Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  ++changes_;
  ++comings_;
  if (auto it = seekerIndex_.find(proxy); it != seekerIndex_.end()) {
    const size_t i = it->second;
    seekerIndex_.erase(it);
    seekers_.remove(seekerList_[i].second);
    if (i + 1 != seekerList_.size()) {
      seekerList_[i] = seekerList_.back();
      seekerIndex_[seekerList_[i].first] = i;
    }
    seekerList_.pop_back();
  }
  btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax, btDispatcher* dispatcher) {
  ++changes_;
  auto* p = static_cast<btDbvtProxy*>(proxy);
  if (p->stage != STAGECOUNT && p->leaf->volume.Contain(btDbvtVolume::FromMM(aabbMin, aabbMax))) {
    // Still inside its stretched leaf (a bone's hit box, a static collider riding a bone, most
    // steps): Bullet would leave the leaf as it is, search for no pairs, and only take the box
    // and mark the leaf as moved in this stage, which is what is done here without the rest of
    // its update. (A seeker's leaf in the second tree needs nothing: its bounds did not change.)
    keepLeaf(p, aabbMin, aabbMax);
    return;
  }
  const ObjectTag* tag = tagOfProxy(p);
  if (tag && tag->passive) {
    // Bullet marks a clean-up whenever the leaf was re-sorted, which is when it searches.
    const bool cleanup = m_needcleanup;
    m_needcleanup = false;
    m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = false;
    const bool resorted = m_needcleanup;
    m_needcleanup = cleanup || resorted;
    if (resorted) findSeekers(p);
    return;
  }
  btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
  if (auto it = seekerIndex_.find(proxy); it != seekerIndex_.end()) syncSeeker(it->second);
}

void Broadphase::keepLeaf(btDbvtProxy* p, const btVector3& aabbMin, const btVector3& aabbMax) {
  ++m_updates_call;
  // Out of its stage's list (a list linked both ways, newest first) and into the current one's.
  btDbvtProxy*& from = m_stageRoots[p->stage];
  if (p->links[0])
    p->links[0]->links[1] = p->links[1];
  else
    from = p->links[1];
  if (p->links[1]) p->links[1]->links[0] = p->links[0];
  p->m_aabbMin = aabbMin;
  p->m_aabbMax = aabbMax;
  p->stage = m_stageCurrent;
  btDbvtProxy*& to = m_stageRoots[m_stageCurrent];
  p->links[0] = nullptr;
  p->links[1] = to;
  if (to) to->links[0] = p;
  to = p;
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  ++changes_;  // (Bullet moves resting leaves to its other tree and rebalances)
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  // Leaves that stood still for a while move to Bullet's tree of resting leaves, tightened.
  for (size_t i = 0; i < seekerList_.size(); ++i) syncSeeker(i);
  seekers_.optimizeIncremental(1);
}

void Broadphase::seekersIn(const btVector3& aabbMin, const btVector3& aabbMax, std::vector<const btCollisionObject*>& out) {
  out.clear();
  if (!seekers_.m_root) return;
  CollectLeaves collect(out);
  seekers_.collideTV(seekers_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), collect);
}

void Broadphase::findSeekers(btDbvtProxy* proxy) {
  if (!seekers_.m_root) return;
  SeekerFinder finder(*this, proxy);
  seekers_.collideTV(seekers_.m_root, proxy->leaf->volume, finder);
}

void Broadphase::syncSeeker(size_t index) {
  auto& [proxy, leaf] = seekerList_[index];
  if (!NotEqual(leaf->volume, proxy->leaf->volume)) return;
  btDbvtVolume v = proxy->leaf->volume;
  seekers_.update(leaf, v);
}

}  // namespace engine::physics_detail
