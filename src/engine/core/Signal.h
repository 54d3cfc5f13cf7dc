#pragma once
// A signal: persistent calls set up by scene content (a node, a component type, a method, an
// argument; called by name through deliver, remapped by copies) and listeners added by code.
// A listener may be tied to an owner object: once the owner is gone the listener is skipped
// and dropped, so a component that wires a button needs no clean-up of its own.
//
//   button->onClick.addListener(this, [this, i] { GunPiece(i); });   // tied to this component
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace engine {

class Node;

// One by-name call of scene content: on `target`, the component of type `component` (empty:
// every component that describes the method), method `method`, with `arg` (none: the signal's
// own value when it has one and the method takes it).
struct PersistentCall {
  Ref<Node> target;
  std::string component;
  std::string method;
  Arg arg;
};

// Runs one persistent call; a missing target, component or method is logged, not thrown.
void runPersistentCall(const PersistentCall& call, const Arg& signalValue);
// Runs one listener, logging anything it throws, so one faulty listener cannot stop the others.
void guardListener(const std::function<void()>& fn);
// Text form of persistent calls for the console.
std::string formatPersistentCalls(const std::vector<PersistentCall>& calls);

namespace detail {
template <class V>
Arg signalArg(const V& v) {
  using D = std::decay_t<V>;
  if constexpr (std::is_same_v<D, float>) return v;
  else if constexpr (std::is_same_v<D, int>) return v;
  else if constexpr (std::is_same_v<D, bool>) return v ? 1 : 0;
  else if constexpr (std::is_convertible_v<V, std::string>) return std::string(v);
  else return {};
}
}  // namespace detail

template <class... A>
class Signal {
 public:
  using Listener = std::function<void(A...)>;

  Signal() = default;
  // Listeners added by code belong to the object that added them; a copy of a template keeps
  // only the persistent calls, which copies remap.
  Signal(const Signal& o) : persistent(o.persistent) {}
  Signal& operator=(const Signal& o) {
    persistent = o.persistent;
    return *this;
  }
  // Moving (a vector of signals growing) keeps everything.
  Signal(Signal&& o) noexcept = default;
  Signal& operator=(Signal&& o) noexcept = default;

  // Returns an id for removeListener. An empty function is allowed and does nothing.
  int addListener(Listener fn) { return add(nullptr, std::move(fn)); }
  // A listener that runs only while owner exists.
  int addListener(const Object* owner, Listener fn) { return add(owner, std::move(fn)); }
  bool removeListener(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
      if (it->id == id) {
        listeners_.erase(it);
        return true;
      }
    return false;
  }
  // Removes the listeners added by code; persistent calls are scene data and stay.
  void removeAllListeners() { listeners_.clear(); }
  // Listeners whose owner is gone are not counted.
  int listenerCount() const {
    int n = 0;
    for (auto& l : listeners_) n += l.alive() ? 1 : 0;
    return n;
  }

  void addPersistent(Node* target, std::string component, std::string method, Arg arg = {}) {
    persistent.push_back({Ref<Node>(target), std::move(component), std::move(method), std::move(arg)});
  }

  // Persistent calls first, then listeners in the order they were added. A listener may add or
  // remove listeners (even all of them) while it runs: this call still runs the ones it started
  // with, except those whose owner went away meanwhile.
  void invoke(A... a) {
    if (!persistent.empty()) {
      Arg value = toArg(a...);
      auto calls = persistent;
      for (const auto& c : calls) runPersistentCall(c, value);
    }
    if (listeners_.empty()) return;
    std::erase_if(listeners_, [](const Entry& l) { return !l.alive(); });
    auto snapshot = listeners_;
    for (auto& l : snapshot)
      if (l.fn && l.alive()) guardListener([&] { l.fn(a...); });
  }

  std::vector<PersistentCall> persistent;

 private:
  struct Entry {
    int id;
    bool owned;
    RefBase owner;
    Listener fn;
    bool alive() const { return !owned || owner.object() != nullptr; }
  };
  int add(const Object* owner, Listener fn) {
    listeners_.push_back({nextId_, owner != nullptr, RefBase(owner), std::move(fn)});
    return nextId_++;
  }
  static Arg toArg() { return {}; }
  template <class V>
  static Arg toArg(const V& v) {
    return detail::signalArg(v);
  }

  std::vector<Entry> listeners_;
  int nextId_ = 1;
};

template <class... A>
struct FieldTraits<Signal<A...>> {
  static constexpr bool supported = true;
  static std::string format(const Signal<A...>& v) { return formatPersistentCalls(v.persistent); }
  static bool parse(Signal<A...>&, std::string_view) { return false; }
  static void visitRefs(Signal<A...>& v, const RefVisitor& f) {
    for (auto& c : v.persistent) f(c.target);
  }
};

}  // namespace engine
