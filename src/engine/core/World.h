#pragma once
// The world: every node, the frame loop, time, delayed calls, routines, messages, scenes and
// the services that engine modules (physics, animation, rendering, UI) hang on it.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Layers.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"
#include "engine/core/Scenes.h"
#include "engine/core/Time.h"
#include "engine/core/WorldService.h"

namespace engine {

class Input;
class KeyValueStore;

// Points in the frame where engine modules run their own work.
enum class Phase {
  Input,        // after devices are polled: UI pointer events
  PhysicsStep,  // inside each fixed step, after the fixed-step callbacks: physics world, triggers
  Navigation,   // after routines: navigation agents move, so animation sees where they went
  Animation,    // after navigation: state machines, root motion, events, IK
  Render,       // after the after-frame callbacks; skipped headless by the renderer itself
  EndOfFrame,   // after destroyed objects are removed
};


enum class Platform { Desktop, Phone };
// "desktop", "mobile"; false for any other name.
bool platformFromName(std::string_view name, Platform& out);
const char* platformName(Platform p);

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The live world: the last one constructed that still exists.
  static World& current();
  static bool exists();

  Time& time() { return time_; }
  // The input devices and the key-value store are services like the others; these reach them
  // (each is defined by its own module). The input service is kept at hand: bindings ask for it
  // a hundred times a frame.
  Input& input() { return input_ ? *input_ : makeInput(); }
  KeyValueStore& store();
  Scenes& scenes() { return scenes_; }
  Resources& resources() { return resources_; }
  Random& random() { return random_; }

  // ---- nodes ----
  Node* createNode(std::string name, Node* parent = nullptr);
  // A root kept out of the scene, never active: templates live here.
  Node* createTemplate(std::string name);
  // Copies a template (or any node): "(Clone)" is appended to the root's name, components are
  // deep-copied and references inside the copied tree point into the copy.
  Node* instantiate(const Node& original, Node* parent = nullptr);
  Node* instantiate(const Node& original, const Vector3& position, const Quaternion& rotation,
                    Node* parent = nullptr);
  // Removal happens at the end of the frame (or after delay seconds of game time).
  void destroy(Node* node, float delaySeconds = 0.0f);
  void destroy(Component* component, float delaySeconds = 0.0f);
  void keepAcrossLoads(Node* node);

  // Finds among active objects, scene first, then those that survive loads.
  Node* find(std::string_view nameOrPath) const;
  Node* findWithTag(std::string_view tag) const;
  std::vector<Node*> findAllWithTag(std::string_view tag) const;
  // Like find but includes inactive objects (never templates).
  Node* findAny(std::string_view nameOrPath) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Node* r : orderedRoots())
      if (T* t = r->getInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Node* r : orderedRoots()) {
      auto part = r->getAllInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  // Roots of the active scene followed by the roots that survive loads.
  std::vector<Node*> orderedRoots() const;
  const std::vector<Node*>& sceneRoots() const { return sceneRoots_; }
  const std::vector<Node*>& persistentRoots() const { return persistentRoots_; }
  const std::vector<Node*>& templateRoots() const { return templateRoots_; }

  // ---- messages ----
  // Calls the method on every component of the named active object that describes it.
  // Missing object or method: a warning line, false.
  bool sendMessage(std::string_view objectName, std::string_view method, const Arg& arg = {});
  bool sendMessage(Node& node, std::string_view method, const Arg& arg = {});

  // ---- the frame ----
  // Advances one frame of dt real seconds.
  void frame(float dt);
  // Engine modules' work at a point of the frame. Within a phase, hooks run by order (lower
  // first), then in the order they were added.
  int addHook(Phase phase, std::function<void()> fn, int order = 0);

  // Work put off until the scene is looked at (bones that carry only looks are posed when
  // needed): the service that puts it off sets the hook and marks the world unsettled. Drawing,
  // hashing, console commands and every change of the tree (new nodes, components, parents)
  // settle it first, so that whatever reads it sees the same in a window and headless.
  void setSettleHook(std::function<void()> hook) { settleHook_ = std::move(hook); }
  void markUnsettled() { unsettled_ = true; }
  void settle() {
    if (!unsettled_) return;
    unsettled_ = false;
    if (settleHook_) settleHook_();
  }
  // Bumped by every change of the tree: services that keep a view of a subtree look again.
  std::uint64_t treeVersion() const { return treeVersion_; }
  void treeChanged() {
    settle();
    ++treeVersion_;
  }
  void removeHook(int id);

  // While a build scope is open, new components are created (awake) and enabled only when the
  // outermost scope closes, so builders can set fields first.
  class BuildScope {
   public:
    explicit BuildScope(World& w);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& w_;
  };

  // ---- services ----
  // Each kind of service has a slot of its own, numbered on first use: found by index, not by
  // hashing its type (many are looked up every frame).
  template <class S>
  S& service() {
    const size_t slot = serviceSlot<S>();
    if (slot < services_.size() && services_[slot]) return static_cast<S&>(*services_[slot]);
    auto s = std::make_unique<S>(*this);
    S& ref = *s;
    if (slot >= services_.size()) services_.resize(slot + 1);
    services_[slot] = std::move(s);
    serviceOrder_.push_back(&ref);
    return ref;
  }
  template <class S>
  S* findService() {
    const size_t slot = serviceSlot<S>();
    return slot < services_.size() ? static_cast<S*>(services_[slot].get()) : nullptr;
  }

  // Wall time spent in each pass of the frame, summed while timing is on (the benchmarks name
  // the passes that cost most).
  enum class Pass { Input, FixedSteps, Frame, Routines, Navigation, Animation, AfterFrame, RenderHooks, EndOfFrame, Count };
  static constexpr int kPassCount = static_cast<int>(Pass::Count);
  static const char* passName(Pass p);
  void setPassTiming(bool on) { passTiming_ = on; }
  bool passTiming() const { return passTiming_; }
  const std::array<double, kPassCount>& passMilliseconds() const { return passMs_; }

  // What the world holds now: a soak watches these for leaks.
  struct Counts {
    size_t nodes = 0, components = 0, routines = 0, delayedCalls = 0, hooks = 0;
  };
  Counts counts() const;

  // ---- application ----
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  int targetFrameRate() const { return targetFrameRate_; }
  Platform platform() const { return platform_; }
  void setPlatform(Platform p) { platform_ = p; }
  bool headless() const { return headless_; }
  void setHeadless(bool h) { headless_ = h; }
  // Nothing may depend on the wall clock: headless runs, recorded and replayed ones. Work spread
  // over frames by a time budget finishes within its frame instead.
  bool lockstep() const { return headless_ || lockstep_; }
  void setLockstep(bool on) { lockstep_ = on; }
  // Runs at the start of every frame with its time step, which it may replace: a recording
  // notes each frame's time and a replay gives the recorded one back.
  using FrameTap = std::function<void(float& dt)>;
  void setFrameTap(FrameTap tap) { frameTap_ = std::move(tap); }

  // ---- internal to the engine ----
  void registerComponent(Component* c);
  void onNodeActivationChanged(Node& node, bool nowActive);
  void onComponentEnabledChanged(Component& c);
  void scheduleInvoke(Component& c, std::string_view method, float delay, float repeat);
  void cancelInvokes(const Component& c, std::string_view method);  // empty = all
  bool isInvoking(const Component& c, std::string_view method) const;
  RoutineId startRoutine(Component& owner, Routine r);
  void stopRoutine(const Component& owner, RoutineId id);
  void stopRoutines(const Component& owner);
  RoutineId startChildRoutine(Routine r);
  void unloadScene();
  void removeFromRoots(Node& node);
  void addRoot(Node& node, int kind);
  // Destroys every node now, scene and surviving alike (tests, shutdown).
  void clear();

 private:
  struct Invoke {
    Ref<Component> target;
    std::string method;
    double due;
    float repeat;
    long long order;
  };
  struct RoutineEntry {
    RoutineId id;
    Ref<Component> owner;
    Routine::Handle handle;
    RoutineId parent = 0;
    bool finished = false;
    bool stopRequested = false;
  };
  struct DelayedDestroy {
    RefBase target;
    bool isNode;
    double due;
  };
  struct Hook {
    int id;
    Phase phase;
    int order;
    std::function<void()> fn;
    bool removed = false;
  };

  void runHooks(Phase p);
  void runInvokes();
  void runRoutines();
  void runEndOfFrameRoutines();
  bool routineReady(RoutineEntry& e);
  void resumeRoutine(RoutineId id);
  void stopEntry(RoutineEntry& e);
  bool isRunning(RoutineId id) const;
  RoutineEntry* entry(RoutineId id);
  void flushDestroyed();
  void createAndEnable(Component& c);
  void destroyNow(Node& node);
  void destroyComponentNow(Component& c);
  // What a copy made of what: originals paired with their copies (nodes and components), and
  // the copied components alone, whose references are then pointed into the copy.
  struct CopyMap {
    std::vector<std::pair<const Object*, Object*>> pairs;
    std::vector<Component*> components;
  };
  CopyMap copyMap_;
  bool copyMapInUse_ = false;
  Node* copyTree(const Node& src, Node* parent, CopyMap& map, RefCopyWatch* watch);
  void flushBuildQueue();
  // A component that has not had its first frame and may now be due one (made, enabled or
  // activated): the frame looks only at these, not at every component.
  void awaitStart(Component& c);
  void runFirstFrames();
  Node* findIn(const std::vector<Node*>& roots, std::string_view nameOrPath, bool includeInactive) const;

  static World* current_;
  World* previous_ = nullptr;

  Time time_;
  Scenes scenes_;
  Resources resources_;
  Random random_;

  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<Node*> sceneRoots_, persistentRoots_, templateRoots_;
  std::vector<Component*> components_;  // creation order; removed ones become nullptr until compacted
  std::vector<Component*> fixedComponents_;  // those with an onFixedStep of their own, in creation order
  std::vector<Component*> frameComponents_;  // those with an onFrame of their own, in creation order
  std::vector<Component*> afterFrameComponents_;  // those with an onAfterFrame of their own
  // Not started, and made, enabled or activated since last looked at; any order (holes are null).
  std::vector<Component*> awaitingStart_;
  std::vector<Component*> startList_;   // reused each frame
  std::vector<Component*> frameList_;   // reused each frame
  std::vector<Component*> callList_;
  // Removed nodes and components leave holes (null) in nodes_ and components_, closed up when
  // a quarter of the list is holes: a frame that removes a tracer need not walk every node.
  size_t nodeHoles_ = 0, componentHoles_ = 0;
  std::vector<Node*> lostComponents_;  // live nodes holding removed components
  std::vector<Node*> deadNodes_;       // destroyed, not yet freed
  std::vector<Node*> pendingNodeDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::vector<DelayedDestroy> delayedDestroys_;
  // The earliest due time among them, so a frame with none due does not look at each.
  double nextDestroyDue_ = 0.0;
  std::vector<Component*> buildQueue_;
  int buildDepth_ = 0;

  std::vector<Invoke> invokes_;
  long long invokeOrder_ = 0;
  std::vector<RoutineEntry> routines_;
  RoutineId nextRoutineId_ = 1;
  std::vector<RoutineId> runningStack_;
  std::vector<RoutineId> endOfFrameIds_;  // reused each frame
  Ref<Component> runningRoutineOwner_;

  std::vector<std::shared_ptr<Hook>> hooks_;
  // One buffer per phase: a hook of one phase may run a nested frame phase of another.
  std::vector<Hook*> hookRuns_[6];
  // Each phase's hooks in running order, listed again when hooks come or go.
  std::vector<Hook*> phaseHooks_[6];
  bool phaseHooksStale_ = true;
  int hookRunDepth_ = 0;
  std::vector<std::shared_ptr<Hook>> retiredHooks_;
  int nextHookId_ = 1;
  static size_t nextServiceSlot();
  template <class S>
  static size_t serviceSlot() {
    static const size_t slot = nextServiceSlot();
    return slot;
  }
  std::vector<std::unique_ptr<WorldService>> services_;  // by slot
  // The input service once made; cleared by its destructor.
  Input* input_ = nullptr;
  Input& makeInput();
  friend class Input;
  std::vector<WorldService*> serviceOrder_;

  float fixedAccumulator_ = 0.0f;
  bool quitRequested_ = false;
  int targetFrameRate_ = -1;
  Platform platform_ = Platform::Desktop;
  bool headless_ = true;
  bool unsettled_ = false;
  std::function<void()> settleHook_;
  std::uint64_t treeVersion_ = 0;
  bool lockstep_ = false;
  bool passTiming_ = false;
  std::array<double, kPassCount> passMs_{};
  std::chrono::steady_clock::time_point lap_{};
  void lap(Pass p);
  FrameTap frameTap_;
};

// The live world's time.
inline Time& time() { return World::current().time(); }

}  // namespace engine
