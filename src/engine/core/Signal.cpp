/*
 * Runs the two kinds of signal subscriber and prints the persistent ones. A persistent call is
 * resolved by name on each run and handed to deliver, while a code listener is a plain function
 * run inside a catch-all.
 */
#include "engine/core/Signal.h"

#include "engine/core/Deliver.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

void runPersistentCall(const PersistentCall& call, const Arg& signalValue) {
  Node* n = call.target.get();
  if (!n) {
    Log::warning("Call " + call.component + "." + call.method + ": its target object is gone");
    return;
  }
  DeliverPolicy policy{.label = "Call"};
  if (!call.component.empty()) {
    // An empty component name leaves `only` unset, so the policy names no component type.
    policy.only = TypeInfo::find(call.component);
    if (!policy.only) {
      Log::warning("Call on " + n->path() + ": unknown component type " + call.component);
      return;
    }
  }
  // A stored argument wins over the signal's value, which is used only when the call holds none.
  deliver(*n, call.method, std::holds_alternative<std::monostate>(call.arg) ? signalValue : call.arg, policy);
}

void guardListener(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(std::string("Exception in a listener: ") + e.what());
  } catch (...) {
    Log::error("Exception in a listener");
  }
}

std::string formatPersistentCalls(const std::vector<PersistentCall>& calls) {
  // A dead target prints as null: `[null:*.Fire(3)]` has no component type and a stored argument
  // of 3.
  std::string s = "[";
  for (size_t i = 0; i < calls.size(); ++i) {
    const PersistentCall& c = calls[i];
    if (i) s += ", ";
    s += nodePathOrNone(c.target.object());
    s += ':';
    s += c.component.empty() ? std::string_view("*") : std::string_view(c.component);
    s += '.';
    s += c.method;
    if (!std::holds_alternative<std::monostate>(c.arg)) {
      s += '(';
      s += argToString(c.arg);
      s += ')';
    }
  }
  return s + "]";
}

}  // namespace engine
