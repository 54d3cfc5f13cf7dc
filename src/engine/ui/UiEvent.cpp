/*
 * Runs the calls that a UI signal stores as data, guards listeners written in code and formats
 * stored calls as text. A call is resolved when it runs: the target node, then the component type,
 * then the method by name. What cannot be resolved is logged and skipped.
 */
#include "engine/ui/UiEvent.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace engine {

void runUiCall(const UiCall& call, const Arg& eventValue) {
  Node* n = call.target.get();
  if (!n) {
    Log::warning("UI call " + call.component + "." + call.method + ": its target object is gone");
    return;
  }
  const TypeInfo* want = nullptr;
  if (!call.component.empty()) {
    want = TypeInfo::find(call.component);
    if (!want) {
      Log::warning("UI call on " + n->path() + ": unknown component type " + call.component);
      return;
    }
  }
  // monostate marks a call without an argument of its own; it passes on the event's value.
  const Arg& arg = std::holds_alternative<std::monostate>(call.arg) ? eventValue : call.arg;
  bool any = false;
  // Index loop: the call may add components to the node.
  for (size_t i = 0; i < n->components().size(); ++i) {
    Component* c = n->components()[i].get();
    // Without a component name each live component with the method is called, not just the first;
    // a named type also admits derived ones.
    if (n->isRemoved(c) || (want && !c->typeInfo().isA(*want))) continue;
    const MethodInfo* m = c->typeInfo().findMethod(call.method);
    if (!m) continue;
    // Set before the call, so a failing method is reported by its own error and not also as
    // missing.
    any = true;
    std::string error;
    if (!c->callMethod(call.method, m->arg == ArgKind::None ? Arg{} : arg, &error))
      Log::warning("UI call on " + n->path() + ": " + error);
  }
  if (!any)
    Log::warning("UI call on " + n->path() + ": no " + (call.component.empty() ? std::string("component") : call.component) +
                 " there has a method " + call.method);
}

// Logs and swallows whatever the listener throws, so the code that raised the event carries on.
void guardUiListener(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(std::string("Exception in a UI listener: ") + e.what());
  } catch (...) {
    Log::error("Exception in a UI listener");
  }
}

std::string formatUiCalls(const std::vector<UiCall>& calls) {
  std::string s = "[";
  // Each call reads path:component.method, with * for an unnamed component and the argument in
  // brackets if the call has one.
  for (size_t i = 0; i < calls.size(); ++i) {
    const UiCall& c = calls[i];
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
