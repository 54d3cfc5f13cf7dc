#include "engine/core/World.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Deliver.h"
#include "engine/core/Log.h"

namespace engine {

World* World::current_ = nullptr;

bool platformFromName(std::string_view name, Platform& out) {
  if (name == "desktop") out = Platform::Desktop;
  else if (name == "mobile") out = Platform::Phone;
  else return false;
  return true;
}

const char* platformName(Platform p) { return p == Platform::Phone ? "mobile" : "desktop"; }


World::World()
    : scenes_(*this),
      resources_(*this) {
  previous_ = current_;
  current_ = this;
}

World::~World() {
  clear();
  // Services go after the nodes: components unregister from them while being destroyed. The
  // latest made go first; the foundations (input, the store) last, since any other may use them.
  std::vector<WorldService*> order;
  for (bool foundations : {false, true})
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it)
      if ((*it)->foundation() == foundations) order.push_back(*it);
  for (WorldService* s : order)
    for (auto& v : services_)
      if (v.get() == s) {
        v.reset();
        break;
      }
  services_.clear();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  current_ = previous_;
}

World& World::current() { return *current_; }

size_t World::nextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}
bool World::exists() { return current_ != nullptr; }

// ---- nodes ----
Node* World::createNode(std::string name, Node* parent) {
  treeChanged();
  auto n = std::make_unique<Node>(*this, std::move(name));
  Node* raw = n.get();
  raw->worldSlot_ = nodes_.size();
  nodes_.push_back(std::move(n));
  if (parent) {
    raw->parent_ = parent;
    raw->takePlaceInTree();
    raw->transform_.touch();
    parent->childList_.push_back(raw);
  } else {
    addRoot(*raw, Node::kSceneRoot);
  }
  raw->activeInHierarchy_ = raw->activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
  return raw;
}

Node* World::createTemplate(std::string name) {
  auto n = std::make_unique<Node>(*this, std::move(name));
  Node* raw = n.get();
  raw->worldSlot_ = nodes_.size();
  nodes_.push_back(std::move(n));
  addRoot(*raw, Node::kTemplateRoot);
  raw->activeInHierarchy_ = false;
  return raw;
}

void World::addRoot(Node& node, int kind) {
  node.rootKind_ = kind;
  auto& list = kind == Node::kPersistentRoot ? persistentRoots_ : kind == Node::kTemplateRoot ? templateRoots_ : sceneRoots_;
  list.push_back(&node);
}

void World::removeFromRoots(Node& node) {
  for (auto* list : {&sceneRoots_, &persistentRoots_, &templateRoots_})
    list->erase(std::remove(list->begin(), list->end(), &node), list->end());
}

void World::keepAcrossLoads(Node* node) {
  if (!node) return;
  while (node->parent_) node = node->parent_;
  if (node->rootKind_ == Node::kPersistentRoot) return;
  removeFromRoots(*node);
  addRoot(*node, Node::kPersistentRoot);
}

namespace {
// Notes every reference copied while a tree is copied, and which component it came with, so a
// reference that no description reaches (and so kept pointing into the original) is named.
// A list, not a map: references are noted by the hundred and almost never go away mid-copy.
class CopiedRefs final : public RefCopyWatch {
 public:
  CopiedRefs() : previous_(active) { active = this; }
  ~CopiedRefs() override { active = previous_; }
  CopiedRefs(const CopiedRefs&) = delete;
  CopiedRefs& operator=(const CopiedRefs&) = delete;
  void copied(RefBase* r) override { refs_.emplace_back(r, holder); }
  void gone(RefBase* r) override {
    for (size_t i = refs_.size(); i-- > 0;)
      if (refs_[i].first == r) {
        refs_.erase(refs_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  // What is being copied now ("Boss (BossMgr)").
  const Component* holder = nullptr;

  // Stops watching and reports the references that still point into the original tree.
  template <class IsOriginal>
  void reportStale(IsOriginal isOriginal, const std::string& copyName) {
    active = previous_;
    for (auto& [ref, holder] : refs_) {
      if (!isOriginal(ref->object())) continue;
      std::string who = holder ? holder->name() + " (" + holder->typeInfo().name + ")" : std::string("an object");
      Log::error("Copy of " + copyName + ": a reference held by " + who +
                 " is not in its type description and still points into the original.");
    }
    refs_.clear();
  }

 private:
  RefCopyWatch* previous_;
  std::vector<std::pair<RefBase*, const Component*>> refs_;
};
}  // namespace

Node* World::copyTree(const Node& src, Node* parent, CopyMap& map, RefCopyWatch* watch) {
  Node* n = createNode(src.name, parent);
  map.pairs.emplace_back(&src, n);
  n->tag_ = src.tag_;
  n->layer = src.layer;
  n->activeSelf_ = src.activeSelf_;
  n->hidden_ = src.hidden_;
  n->activeInHierarchy_ = n->activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
  n->transform_.localPosition_ = src.transform_.localPosition_;
  n->transform_.localRotation_ = src.transform_.localRotation_;
  n->transform_.localScale_ = src.transform_.localScale_;
  n->transform_.touch();
  n->components_.reserve(src.components_.size());
  for (auto& c : src.components_) {
    if (c->removed_) continue;
    const TypeInfo& t = c->typeInfo();
    Component* copy = nullptr;
    if (watch) static_cast<CopiedRefs*>(watch)->holder = c.get();
    if (t.copy) {
      copy = t.copy(*c);
    } else if (t.create) {
      copy = t.create();
      Log::warning("Copying " + t.name + " starts from a fresh component (it cannot be copied).");
    }
    if (!copy) continue;
    n->attach(std::unique_ptr<Component>(copy));
    map.pairs.emplace_back(c.get(), copy);
    map.components.push_back(copy);
  }
  n->childList_.reserve(src.childList_.size());
  for (Node* ch : src.childList_) copyTree(*ch, n, map, watch);
  return n;
}

Node* World::instantiate(const Node& original, Node* parent) {
  // The lists are kept between copies (every shot makes several); a copy made while another
  // is being made, should one ever be, gets lists of its own.
  CopyMap local;
  CopyMap& map = copyMapInUse_ ? local : copyMap_;
  map.pairs.clear();
  map.components.clear();
  struct InUse {
    bool& flag;
    bool was;
    ~InUse() { flag = was; }
  } inUse{copyMapInUse_, copyMapInUse_};
  copyMapInUse_ = true;
  Node* root;
  {
    BuildScope scope(*this);
    CopiedRefs watch;
    root = copyTree(original, parent, map, &watch);
    root->name = original.name + "(Clone)";
    if (!parent) {
      // A copy of a child keeps its world placement as a root.
      root->transform_.localPosition_ = original.transform().position();
      root->transform_.localRotation_ = original.transform().rotation();
      root->transform_.localScale_ = original.transform().lossyScale();
      root->transform_.touch();
    }
    // Point references into the original tree at the copy. A copy holds a handful of objects
    // (a few hundred for the HUD): a sorted list searched by halves serves better than a hash
    // map built and freed for every shot's sparks.
    auto& pairs = map.pairs;
    std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    auto copyOf = [&pairs](const Object* o) -> Object* {
      auto it = std::lower_bound(pairs.begin(), pairs.end(), o, [](const auto& e, const Object* k) { return e.first < k; });
      return it != pairs.end() && it->first == o ? it->second : nullptr;
    };
    for (Component* comp : map.components) {
      comp->typeInfo().visitRefs(*comp, [&](RefBase& ref) {
        if (Object* to = copyOf(ref.object())) ref.assign(to);
      });
    }
    watch.reportStale([&](const Object* o) { return copyOf(o) != nullptr; }, root->name);
  }
  return root;
}

Node* World::instantiate(const Node& original, const Vector3& position, const Quaternion& rotation, Node* parent) {
  // Place before the components wake so that they see their starting pose.
  BuildScope scope(*this);
  Node* n = instantiate(original, parent);
  n->transform().setPosition(position);
  n->transform().setRotation(rotation);
  return n;
}

void World::destroy(Node* node, float delay) {
  if (!node || node->destroyed_) return;
  if (delay > 0.0f) {
    delayedDestroys_.push_back({RefBase(node), true, time_.time + delay});
    nextDestroyDue_ = delayedDestroys_.size() == 1 ? delayedDestroys_.back().due : std::min(nextDestroyDue_, delayedDestroys_.back().due);
    return;
  }
  pendingNodeDestroy_.push_back(node);
}

void World::destroy(Component* c, float delay) {
  if (!c || c->removed_) return;
  if (delay > 0.0f) {
    delayedDestroys_.push_back({RefBase(c), false, time_.time + delay});
    nextDestroyDue_ = delayedDestroys_.size() == 1 ? delayedDestroys_.back().due : std::min(nextDestroyDue_, delayedDestroys_.back().due);
    return;
  }
  pendingComponentDestroy_.push_back(c);
}

void World::destroyComponentNow(Component& c) {
  if (c.removed_) return;
  if (c.enabledCalled_) {
    c.enabledCalled_ = false;
    guarded(c, "onDisable", [&] { c.onDisable(); });
  }
  if (c.created_) guarded(c, "onDestroy", [&] { c.onDestroy(); });
  c.removed_ = true;
  if (c.awaitingStart_) {
    c.awaitingStart_ = false;
    for (auto it = awaitingStart_.rbegin(); it != awaitingStart_.rend(); ++it)
      if (*it == &c) {
        *it = nullptr;
        break;
      }
  }
  stopRoutines(c);
  cancelInvokes(c, {});
  if (c.worldSlot_ < components_.size() && components_[c.worldSlot_] == &c) {
    components_[c.worldSlot_] = nullptr;
    ++componentHoles_;
  }
  // The callback lists let it go at the end of the flush, all at once (a search of each list
  // for each component made unloading a scene quadratic); the frame skips removed ones.
  if (c.node_ && !c.node_->lostComponents_) {
    c.node_->lostComponents_ = true;
    lostComponents_.push_back(c.node_);
  }
}

void World::destroyNow(Node& node) {
  if (node.destroyed_) return;
  node.destroyed_ = true;
  deadNodes_.push_back(&node);
  // Children first, like the callbacks of a whole subtree going away.
  for (size_t i = node.childList_.size(); i-- > 0;) destroyNow(*node.childList_[i]);
  for (auto& c : node.components_) destroyComponentNow(*c);
  node.activeInHierarchy_ = false;
}

void World::flushDestroyed() {
  if (!delayedDestroys_.empty() && nextDestroyDue_ <= time_.time) {
    for (auto& d : delayedDestroys_) {
      if (d.due > time_.time) continue;
      if (Object* o = d.target.object()) {
        if (d.isNode)
          pendingNodeDestroy_.push_back(static_cast<Node*>(o));
        else
          pendingComponentDestroy_.push_back(static_cast<Component*>(o));
      }
      d.target.reset();
    }
    std::erase_if(delayedDestroys_, [](const DelayedDestroy& d) { return d.target.object() == nullptr; });
    nextDestroyDue_ = 0.0;
    for (size_t i = 0; i < delayedDestroys_.size(); ++i)
      nextDestroyDue_ = i == 0 ? delayedDestroys_[i].due : std::min(nextDestroyDue_, delayedDestroys_[i].due);
  }
  if (pendingNodeDestroy_.empty() && pendingComponentDestroy_.empty()) return;
  // Callbacks may destroy more; keep going until nothing is left.
  while (!pendingNodeDestroy_.empty() || !pendingComponentDestroy_.empty()) {
    auto comps = std::move(pendingComponentDestroy_);
    pendingComponentDestroy_.clear();
    for (Component* c : comps) destroyComponentNow(*c);
    auto nodes = std::move(pendingNodeDestroy_);
    pendingNodeDestroy_.clear();
    for (Node* n : nodes) destroyNow(*n);
  }
  // Before anything is freed: the callback lists hold no removed component past here.
  auto removed = [](const Component* c) { return c->removed_; };
  std::erase_if(fixedComponents_, removed);
  std::erase_if(frameComponents_, removed);
  std::erase_if(afterFrameComponents_, removed);
  // Unlink and free.
  for (Node* n : lostComponents_) {
    n->lostComponents_ = false;
    if (!n->destroyed_) std::erase_if(n->components_, [](const std::unique_ptr<Component>& c) { return c->removed_; });
  }
  lostComponents_.clear();
  for (Node* n : deadNodes_) {
    if (n->parent_ && !n->parent_->destroyed_) {
      auto& l = n->parent_->childList_;
      l.erase(std::remove(l.begin(), l.end(), n), l.end());
    } else if (!n->parent_) {
      removeFromRoots(*n);
    }
  }
  for (Node* n : deadNodes_) {
    nodes_[n->worldSlot_].reset();
    ++nodeHoles_;
  }
  deadNodes_.clear();
  if (nodeHoles_ * 4 > nodes_.size()) {
    size_t w = 0;
    for (auto& up : nodes_)
      if (up) {
        up->worldSlot_ = w;
        nodes_[w++] = std::move(up);
      }
    nodes_.resize(w);
    nodeHoles_ = 0;
  }
  if (componentHoles_ * 4 > components_.size()) {
    size_t w = 0;
    for (Component* c : components_)
      if (c) {
        c->worldSlot_ = w;
        components_[w++] = c;
      }
    components_.resize(w);
    componentHoles_ = 0;
  }
}

void World::clear() {
  for (auto& up : nodes_)
    if (up) pendingNodeDestroy_.push_back(up.get());
  flushDestroyed();
  invokes_.clear();
}

void World::unloadScene() {
  // Queued like any other destroy: the flush then frees the old scene at once (a reference to
  // it reads as null from here on) and keeps the destroys already asked for.
  for (Node* r : std::vector<Node*>(sceneRoots_)) pendingNodeDestroy_.push_back(r);
  flushDestroyed();
  // Delayed calls and routines of the old scene are gone with their components.
  for (auto* s : serviceOrder_) s->onSceneUnloaded();
}

Node* World::findIn(const std::vector<Node*>& roots, std::string_view nameOrPath, bool includeInactive) const {
  if (nameOrPath.empty()) return nullptr;
  bool isPath = nameOrPath.find('/') != std::string_view::npos;
  if (isPath) {
    std::string_view p = nameOrPath;
    if (p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view rootName = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    for (Node* r : roots) {
      if (r->destroyed_ || r->name != rootName) continue;
      Transform* t = r->transform().find(rest);
      if (t && (includeInactive || t->node().activeInHierarchy())) return &t->node();
    }
    return nullptr;
  }
  // Depth-first by name.
  std::vector<Node*> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    if (n->destroyed_) continue;
    if (!includeInactive && !n->activeInHierarchy_) continue;
    if (n->name == nameOrPath) return n;
    for (auto it = n->childList_.rbegin(); it != n->childList_.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

Node* World::find(std::string_view nameOrPath) const {
  if (Node* n = findIn(sceneRoots_, nameOrPath, false)) return n;
  return findIn(persistentRoots_, nameOrPath, false);
}

Node* World::findAny(std::string_view nameOrPath) const {
  if (Node* n = findIn(sceneRoots_, nameOrPath, true)) return n;
  return findIn(persistentRoots_, nameOrPath, true);
}

std::vector<Node*> World::orderedRoots() const {
  std::vector<Node*> out;
  out.reserve(sceneRoots_.size() + persistentRoots_.size());
  for (Node* n : sceneRoots_)
    if (!n->destroyed_) out.push_back(n);
  for (Node* n : persistentRoots_)
    if (!n->destroyed_) out.push_back(n);
  return out;
}

Node* World::findWithTag(std::string_view tag) const {
  auto all = findAllWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<Node*> World::findAllWithTag(std::string_view tag) const {
  std::vector<Node*> out;
  std::vector<Node*> stack;
  for (Node* r : orderedRoots()) {
    stack.push_back(r);
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      if (!n->activeInHierarchy_ || n->destroyed_) continue;
      if (n->tag_ == tag) out.push_back(n);
      for (auto it = n->childList_.rbegin(); it != n->childList_.rend(); ++it) stack.push_back(*it);
    }
  }
  return out;
}

// ---- lifecycle ----
World::BuildScope::BuildScope(World& w) : w_(w) { ++w_.buildDepth_; }
World::BuildScope::~BuildScope() {
  if (--w_.buildDepth_ == 0) w_.flushBuildQueue();
}

void World::flushBuildQueue() {
  // Creation callbacks may add components; those join the queue and are handled here too.
  ++buildDepth_;
  for (size_t i = 0; i < buildQueue_.size(); ++i) {
    Component* c = buildQueue_[i];
    if (!c->removed_ && c->node_->activeInHierarchy()) createAndEnable(*c);
  }
  buildQueue_.clear();
  --buildDepth_;
}

void World::registerComponent(Component* c) {
  c->worldSlot_ = components_.size();
  components_.push_back(c);
  const TypeInfo& type = c->typeInfo();
  if (type.fixedStep) fixedComponents_.push_back(c);
  if (type.frame) frameComponents_.push_back(c);
  if (type.afterFrame) afterFrameComponents_.push_back(c);
  awaitStart(*c);
  if (buildDepth_ > 0) {
    buildQueue_.push_back(c);
    return;
  }
  if (c->node_->activeInHierarchy()) createAndEnable(*c);
}

void World::awaitStart(Component& c) {
  if (c.awaitingStart_ || c.started_ || c.removed_) return;
  c.awaitingStart_ = true;
  awaitingStart_.push_back(&c);
}

void World::createAndEnable(Component& c) {
  if (!c.created_) {
    c.created_ = true;
    awaitStart(c);
    guarded(c, "onCreate", [&] { c.onCreate(); });
  }
  if (!c.removed_ && c.enabled_ && c.node_->activeInHierarchy() && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    guarded(c, "onEnable", [&] { c.onEnable(); });
  }
}

void World::onNodeActivationChanged(Node& node, bool nowActive) {
  if (nowActive) {
    for (auto& c : node.components_) awaitStart(*c);
    if (buildDepth_ > 0) {
      for (auto& c : node.components_)
        if (!c->removed_ && std::find(buildQueue_.begin(), buildQueue_.end(), c.get()) == buildQueue_.end())
          buildQueue_.push_back(c.get());
      return;
    }
    for (size_t i = 0; i < node.components_.size(); ++i) {
      Component& c = *node.components_[i];
      if (!c.removed_) createAndEnable(c);
    }
  } else {
    for (size_t i = 0; i < node.components_.size(); ++i) {
      Component& c = *node.components_[i];
      if (c.removed_) continue;
      if (c.enabledCalled_) {
        c.enabledCalled_ = false;
        guarded(c, "onDisable", [&] { c.onDisable(); });
      }
      // An inactive object runs no routines.
      stopRoutines(c);
    }
  }
}

void World::onComponentEnabledChanged(Component& c) {
  if (c.enabled_) awaitStart(c);
  if (c.removed_ || !c.node_->activeInHierarchy() || !c.created_) return;
  if (c.enabled_ && !c.enabledCalled_) {
    c.enabledCalled_ = true;
    guarded(c, "onEnable", [&] { c.onEnable(); });
  } else if (!c.enabled_ && c.enabledCalled_) {
    c.enabledCalled_ = false;
    guarded(c, "onDisable", [&] { c.onDisable(); });
  }
}

// ---- messages ----
bool World::sendMessage(Node& node, std::string_view method, const Arg& arg) {
  return deliver(node, method, arg).receivers > 0;
}

bool World::sendMessage(std::string_view objectName, std::string_view method, const Arg& arg) {
  Node* n = find(objectName);
  if (!n) {
    Log::warning("Message " + std::string(method) + ": no active object named " + std::string(objectName) + ".");
    return false;
  }
  return sendMessage(*n, method, arg);
}

// ---- delayed calls ----
namespace {
// Min-heap on (due, order): the earliest call on top, ties in scheduling order.
struct InvokeLater {
  template <class I>
  bool operator()(const I& a, const I& b) const {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
  }
};
}  // namespace

void World::scheduleInvoke(Component& c, std::string_view method, float delay, float repeat) {
  invokes_.push_back({Ref<Component>(&c), std::string(method), time_.time + std::max(0.0f, delay), repeat, invokeOrder_++});
  std::push_heap(invokes_.begin(), invokes_.end(), InvokeLater{});
}

void World::cancelInvokes(const Component& c, std::string_view method) {
  // Cancelled entries stay in the heap with no target and are dropped when they come up.
  for (auto& i : invokes_)
    if (i.target.get() == &c && (method.empty() || i.method == method)) i.target = nullptr;
}

bool World::isInvoking(const Component& c, std::string_view method) const {
  for (auto& i : invokes_)
    if (i.target.get() == &c && (method.empty() || i.method == method)) return true;
  return false;
}

void World::runInvokes() {
  while (!invokes_.empty() && invokes_.front().due <= time_.time) {
    std::pop_heap(invokes_.begin(), invokes_.end(), InvokeLater{});
    Invoke call = std::move(invokes_.back());
    invokes_.pop_back();
    Component* c = call.target.get();
    if (!c || c->removed_) continue;
    if (call.repeat > 0.0f) {
      invokes_.push_back({call.target, call.method, call.due + call.repeat, call.repeat, invokeOrder_++});
      std::push_heap(invokes_.begin(), invokes_.end(), InvokeLater{});
    }
    deliver(*c, call.method, {}, {.label = "Trying to invoke method"});
  }
}

// ---- routines ----
double routineGameTime() { return World::current().time().time; }
double routineRealTime() { return World::current().time().unscaledTime; }
long long routineFrameCount() { return World::current().time().frameCount; }
RoutineId routineStartChild(Routine child) { return World::current().startChildRoutine(std::move(child)); }
RoutineWait& routinePendingWait() {
  static RoutineWait pending;
  return pending;
}

RoutineId World::startRoutine(Component& owner, Routine r) {
  if (!r.valid()) return 0;
  if (!owner.node_->activeInHierarchy()) {
    Log::warning("Routine couldn't be started because the object " + owner.name() + " is inactive.");
    return 0;
  }
  RoutineId id = nextRoutineId_++;
  RoutineEntry e;
  e.id = id;
  e.owner = &owner;
  e.handle = r.release();
  e.parent = runningStack_.empty() ? 0 : runningStack_.back();
  routines_.push_back(std::move(e));
  // Run to the first wait now.
  resumeRoutine(id);
  return id;
}

RoutineId World::startChildRoutine(Routine r) {
  Component* owner = runningRoutineOwner_.get();
  if (!owner) {
    Log::error("A child routine can only be started from inside a routine.");
    return 0;
  }
  return startRoutine(*owner, std::move(r));
}

void World::stopRoutine(const Component& owner, RoutineId id) {
  for (auto& e : routines_)
    if (e.id == id && e.owner.get() == &owner) stopEntry(e);
}

void World::stopRoutines(const Component& owner) {
  for (auto& e : routines_)
    if (e.owner.get() == &owner) stopEntry(e);
}

void World::stopEntry(RoutineEntry& e) {
  if (!e.handle || e.finished) return;
  e.finished = true;
  // A routine that stops itself is destroyed once it has suspended, never while it runs.
  if (isRunning(e.id)) {
    e.stopRequested = true;
    return;
  }
  e.handle.destroy();
  e.handle = {};
}

bool World::isRunning(RoutineId id) const {
  for (RoutineId r : runningStack_)
    if (r == id) return true;
  return false;
}

bool World::routineReady(RoutineEntry& e) {
  auto& w = e.handle.promise().wait.what;
  struct Visitor {
    World& w;
    bool operator()(const RoutineWait::None&) const { return true; }
    bool operator()(const RoutineWait::Seconds& s) const { return w.time_.time >= s.until - 1e-9; }
    bool operator()(const RoutineWait::RealSeconds& s) const { return w.time_.unscaledTime >= s.until - 1e-9; }
    bool operator()(const RoutineWait::Frame& f) const { return w.time_.frameCount > f.after; }
    // Only the end-of-frame pass resumes these.
    bool operator()(const RoutineWait::EndOfFrame&) const { return false; }
    bool operator()(const RoutineWait::Until& u) const { return !u.done || u.done(); }
    bool operator()(const RoutineWait::Load& l) const { return !l.op || l.op->isDone(); }
    bool operator()(const RoutineWait::Child& c) const {
      for (auto& r : w.routines_)
        if (r.id == c.id) return r.finished;
      return true;
    }
  };
  // Game-time waits stand still while time is stopped.
  if (time_.timeScale == 0.0f && std::holds_alternative<RoutineWait::Seconds>(w)) return false;
  return std::visit(Visitor{*this}, w);
}

void World::resumeRoutine(RoutineId id) {
  RoutineEntry* e = entry(id);
  if (!e || !e->handle) return;
  Routine::Handle h = e->handle;
  Ref<Component> prevOwner = runningRoutineOwner_;
  runningRoutineOwner_ = e->owner;
  runningStack_.push_back(id);
  h.promise().wait.what = RoutineWait::None{};
  h.resume();  // may start routines: e is not valid past here
  runningStack_.pop_back();
  runningRoutineOwner_ = prevOwner;
  e = entry(id);
  if (h.promise().error) {
    std::string who = e && e->owner ? e->owner->name() : std::string("?");
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& ex) {
      Log::error("Exception in routine of " + who + ": " + ex.what());
    } catch (...) {
      Log::error("Exception in routine of " + who);
    }
  }
  if (h.done() || e->stopRequested || h.promise().error) {
    h.destroy();
    e->handle = {};
    e->finished = true;
    // A parent waiting on this routine goes on in the same frame.
    RoutineId parent = e->parent;
    if (RoutineEntry* p = parent ? entry(parent) : nullptr; p && p->handle && !p->finished) {
      auto* w = std::get_if<RoutineWait::Child>(&p->handle.promise().wait.what);
      if (w && w->id == id) resumeRoutine(parent);
    }
  }
}

void World::runEndOfFrameRoutines() {
  // Those waiting now; a routine that waits again from here resumes at the next frame's end.
  endOfFrameIds_.clear();
  for (auto& e : routines_) {
    if (e.finished || !e.handle) continue;
    auto* w = std::get_if<RoutineWait::EndOfFrame>(&e.handle.promise().wait.what);
    if (w && w->frame <= time_.frameCount) endOfFrameIds_.push_back(e.id);
  }
  for (RoutineId id : endOfFrameIds_) {
    RoutineEntry* e = entry(id);
    if (!e || e->finished || !e->handle) continue;
    Component* owner = e->owner.get();
    if (!owner || owner->removed_ || !owner->node_->activeInHierarchy()) {
      stopEntry(*e);
      continue;
    }
    resumeRoutine(id);
  }
}

World::RoutineEntry* World::entry(RoutineId id) {
  for (auto& x : routines_)
    if (x.id == id) return &x;
  return nullptr;
}

void World::runRoutines() {
  // Routines started while resuming are appended and wait for the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    RoutineEntry& e = routines_[i];
    if (e.finished || !e.handle) continue;
    Component* owner = e.owner.get();
    if (!owner || owner->removed_ || !owner->node_->activeInHierarchy()) {
      stopEntry(e);
      continue;
    }
    if (!routineReady(e)) continue;
    resumeRoutine(e.id);
  }
  // Drop finished entries unless a parent still waits on them.
  std::erase_if(routines_, [this](const RoutineEntry& e) {
    if (!e.finished) return false;
    for (auto& p : routines_)
      if (!p.finished && p.handle) {
        auto* c = std::get_if<RoutineWait::Child>(&p.handle.promise().wait.what);
        if (c && c->id == e.id) return false;
      }
    return true;
  });
}

// ---- hooks ----
int World::addHook(Phase phase, std::function<void()> fn, int order) {
  // Kept sorted by order; equal orders keep the order they were added in.
  auto at = std::upper_bound(hooks_.begin(), hooks_.end(), order,
                             [](int o, const std::shared_ptr<Hook>& h) { return o < h->order; });
  hooks_.insert(at, std::make_shared<Hook>(Hook{nextHookId_, phase, order, std::move(fn)}));
  phaseHooksStale_ = true;
  return nextHookId_++;
}
void World::removeHook(int id) {
  for (auto& h : hooks_)
    if (h->id == id) {
      h->removed = true;
      // A run in progress may still hold it (a hook that removes itself is running now).
      if (hookRunDepth_ > 0) retiredHooks_.push_back(h);
    }
  std::erase_if(hooks_, [id](const std::shared_ptr<Hook>& h) { return h->id == id; });
  phaseHooksStale_ = true;
}
void World::runHooks(Phase p) {
  // The hooks of each phase are listed once, again only after hooks come or go.
  if (phaseHooksStale_) {
    phaseHooksStale_ = false;
    for (auto& list : phaseHooks_) list.clear();
    for (auto& h : hooks_) phaseHooks_[static_cast<int>(h->phase)].push_back(h.get());
  }
  // A hook may add or remove hooks (a service made on first use): run over a snapshot; a hook
  // removed meanwhile is skipped, and kept alive until no run is in progress.
  std::vector<Hook*>& run = hookRuns_[static_cast<int>(p)];
  const std::vector<Hook*>& listed = phaseHooks_[static_cast<int>(p)];
  run.assign(listed.begin(), listed.end());
  ++hookRunDepth_;
  for (Hook* h : run) {
    if (h->removed) continue;
    try {
      h->fn();
    } catch (const std::exception& e) {
      Log::error(std::string("Exception in engine hook: ") + e.what());
    }
  }
  run.clear();
  if (--hookRunDepth_ == 0) retiredHooks_.clear();
}

// ---- the frame ----
const char* World::passName(Pass p) {
  static const char* const names[kPassCount] = {"input and UI events", "fixed steps (physics)", "frame callbacks",
                                                "delayed calls and routines", "navigation", "animation",
                                                "after-frame callbacks", "render hooks (effects, sound)",
                                                "end of frame (removals)"};
  const int i = static_cast<int>(p);
  return i >= 0 && i < kPassCount ? names[i] : "?";
}

void World::lap(Pass p) {
  if (!passTiming_) return;
  const auto now = std::chrono::steady_clock::now();
  passMs_[static_cast<size_t>(p)] += std::chrono::duration<double, std::milli>(now - lap_).count();
  lap_ = now;
}

World::Counts World::counts() const {
  Counts c;
  c.nodes = nodes_.size();
  for (const Component* comp : components_) c.components += comp != nullptr;
  c.routines = routines_.size();
  c.delayedCalls = invokes_.size();
  for (const auto& h : hooks_) c.hooks += h && !h->removed;
  return c;
}

// First frames go in creation order to the components that were there when the pass began and
// are made, active and enabled when their turn comes (one that a callback of an earlier one
// wakes still gets its turn). Only those awaiting a start are looked at: those found asleep
// leave the list until something makes, enables or activates them again.
void World::runFirstFrames() {
  if (awaitingStart_.empty()) return;
  const size_t end = components_.size();
  auto bySlot = [](const Component* a, const Component* b) { return a->worldSlot_ < b->worldSlot_; };
  startList_.clear();
  for (Component* c : awaitingStart_)
    if (c) {
      c->awaitingStart_ = false;
      startList_.push_back(c);
    }
  awaitingStart_.clear();
  std::sort(startList_.begin(), startList_.end(), bySlot);
  for (size_t i = 0; i < startList_.size(); ++i) {
    Component* c = startList_[i];
    if (c->removed_ || c->started_) continue;
    if (!c->created_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    const size_t before = awaitingStart_.size();
    guarded(*c, "onFirstFrame", [&] { c->onFirstFrame(); });
    // Woken by the callback and still ahead in this pass: they take their turn now.
    for (size_t k = before; k < awaitingStart_.size(); ++k) {
      Component* w = awaitingStart_[k];
      if (!w || w->worldSlot_ <= c->worldSlot_ || w->worldSlot_ >= end) continue;
      auto at = std::upper_bound(startList_.begin() + static_cast<std::ptrdiff_t>(i) + 1, startList_.end(), w, bySlot);
      w->awaitingStart_ = false;
      awaitingStart_[k] = nullptr;
      if (*(at - 1) != w) startList_.insert(at, w);
    }
  }
  std::erase(awaitingStart_, nullptr);
}

void World::frame(float dt) {
  if (frameTap_) frameTap_(dt);
  scenes_.update();

  time_.unscaledDelta = dt;
  float gameDt = std::min(dt, Time::kMaxFrameTime) * time_.timeScale;
  time_.frameDelta = gameDt;
  time_.time += gameDt;
  time_.unscaledTime += dt;

  if (passTiming_) lap_ = std::chrono::steady_clock::now();
  // 1. devices (the input service publishes what was fed, first in the phase), UI pointer events
  runHooks(Phase::Input);
  lap(Pass::Input);

  // 2. fixed steps
  fixedAccumulator_ += gameDt;
  int steps = 0;
  while (fixedAccumulator_ >= Time::kFixedStep - 1e-6f && steps < Time::kMaxFixedStepsPerFrame) {
    time_.inFixedStep = true;
    frameList_.assign(fixedComponents_.begin(), fixedComponents_.end());
    for (Component* c : frameList_)
      if (c && !c->removed_ && c->isActiveAndEnabled() && c->created_) guarded(*c, "onFixedStep", [&] { c->onFixedStep(); });
    runHooks(Phase::PhysicsStep);
    time_.inFixedStep = false;
    time_.fixedTime += Time::kFixedStep;
    fixedAccumulator_ -= Time::kFixedStep;
    ++steps;
  }
  if (steps == Time::kMaxFixedStepsPerFrame) fixedAccumulator_ = 0.0f;
  lap(Pass::FixedSteps);

  // 3. first frame, then every frame (of those that were there when the frame's turn came)
  callList_.assign(frameComponents_.begin(), frameComponents_.end());
  runFirstFrames();
  for (Component* c : callList_)
    if (c && !c->removed_ && c->started_ && c->isActiveAndEnabled()) guarded(*c, "onFrame", [&] { c->onFrame(); });
  lap(Pass::Frame);

  // 4. delayed calls and routines
  runInvokes();
  runRoutines();
  lap(Pass::Routines);

  // 5. navigation agents, then animation
  runHooks(Phase::Navigation);
  lap(Pass::Navigation);
  runHooks(Phase::Animation);
  lap(Pass::Animation);

  // 6. after-frame callbacks
  frameList_.assign(afterFrameComponents_.begin(), afterFrameComponents_.end());
  for (Component* c : frameList_)
    if (c && !c->removed_ && c->started_ && c->isActiveAndEnabled()) guarded(*c, "onAfterFrame", [&] { c->onAfterFrame(); });
  lap(Pass::AfterFrame);

  // 7. render, routines waiting for the end of the frame, then removal of what was destroyed
  runHooks(Phase::Render);
  lap(Pass::RenderHooks);
  runEndOfFrameRoutines();
  flushDestroyed();
  runHooks(Phase::EndOfFrame);
  lap(Pass::EndOfFrame);
  ++time_.frameCount;
}

}  // namespace engine
