#pragma once
// Callbacks of UI controls: listeners added by code (each with an id, all removable at once)
// and persistent calls set up by scene content, which name a node, a component type and a
// method and are called through the type descriptions.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Node;

// One by-name call of scene content: on `target`, the component of type `component` (empty:
// every component that describes the method), method `method`, with `arg` (none: the event's
// own value when it has one and the method takes it).
struct UiCall {
  Ref<Node> target;
  std::string component;
  std::string method;
  Arg arg;
};

// Runs one persistent call; a missing target, component or method is logged, not thrown.
void runUiCall(const UiCall& call, const Arg& eventValue);
// Runs one listener, logging anything it throws, so one faulty listener cannot stop the others.
void guardUiListener(const std::function<void()>& fn);

template <class... A>
class UiSignal {
 public:
  using Listener = std::function<void(A...)>;

  UiSignal() = default;
  // Listeners added by code belong to the object that added them; a copy of a template keeps
  // only the persistent calls, which copies remap.
  UiSignal(const UiSignal& o) : persistent(o.persistent) {}
  UiSignal& operator=(const UiSignal& o) {
    persistent = o.persistent;
    return *this;
  }
  // Moving (a vector of trigger entries growing) keeps everything.
  UiSignal(UiSignal&& o) noexcept = default;
  UiSignal& operator=(UiSignal&& o) noexcept = default;

  // Returns an id for removeListener. An empty function is allowed and does nothing.
  int addListener(Listener fn) {
    listeners_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
  }
  bool removeListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->first == id) {
        listeners_.erase(it);
        return true;
      }
    return false;
  }
  // Removes the listeners added by code; persistent calls are scene data and stay.
  void removeAllListeners() { listeners_.clear(); }
  int listenerCount() const { return static_cast<int>(listeners_.size()); }

  void addPersistent(Node* target, std::string component, std::string method, Arg arg = {}) {
    persistent.push_back({Ref<Node>(target), std::move(component), std::move(method), std::move(arg)});
  }

  // Persistent calls first, then listeners in the order they were added. A listener may add or
  // remove listeners (even all of them) while it runs: this call still runs the ones it started with.
  void invoke(A... a) {
    if (!persistent.empty()) {
      Arg value = toArg(a...);
      auto calls = persistent;
      for (const auto& c : calls) runUiCall(c, value);
    }
    if (listeners_.empty()) return;
    auto snapshot = listeners_;
    for (auto& [id, fn] : snapshot)
      if (fn) guardUiListener([&] { fn(a...); });
  }

  std::vector<UiCall> persistent;

 private:
  static Arg toArg() { return {}; }
  template <class V>
  static Arg toArg(const V& v) {
    if constexpr (std::is_same_v<std::decay_t<V>, float>) return v;
    else if constexpr (std::is_same_v<std::decay_t<V>, int>) return v;
    else if constexpr (std::is_same_v<std::decay_t<V>, bool>) return v ? 1 : 0;
    else if constexpr (std::is_convertible_v<V, std::string>) return std::string(v);
    else return {};
  }

  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

using UiEvent = UiSignal<>;
using UiFloatEvent = UiSignal<float>;
using UiTextEvent = UiSignal<const std::string&>;
using UiVector2Event = UiSignal<Vector2>;

// Text form of persistent calls for the console; references are remapped by copies.
std::string formatUiCalls(const std::vector<UiCall>& calls);

template <class... A>
struct FieldTraits<UiSignal<A...>> {
  static constexpr bool supported = true;
  static std::string format(const UiSignal<A...>& v) { return formatUiCalls(v.persistent); }
  static bool parse(UiSignal<A...>&, std::string_view) { return false; }
  static void visitRefs(UiSignal<A...>& v, const std::function<void(RefBase&)>& f) {
    for (auto& c : v.persistent) f(c.target);
  }
  static Object* target(const UiSignal<A...>&) { return nullptr; }
};

}  // namespace engine
