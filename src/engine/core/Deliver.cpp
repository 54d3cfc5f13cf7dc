/*
 * Finds a described method by name and calls it on one component or on a node's components. Both
 * overloads first ask whether the type has the name at all, then ask again with the argument to
 * pick an overload, so a missing receiver and a misfit argument stay separate outcomes. The call
 * itself goes through callOne; the policy filters types and decides what is logged, and the
 * returned Delivery carries the reason either way.
 */
#include "engine/core/Deliver.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// A method without a parameter gets no argument, whatever the caller had to give.
void callOne(Component& c, const MethodInfo& m, const Arg& arg) {
  const Arg none;
  guarded(c, m.name.c_str(), [&] { m.call(c, m.arg == ArgKind::None ? none : arg); });
}
}  // namespace

Delivery deliver(Node& node, std::string_view method, const Arg& arg, const DeliverPolicy& policy) {
  Delivery d;
  // By index over a snapshot of the count: a call may add components to the node; those wait
  // for the next delivery.
  const size_t count = node.components().size();
  // The second bound covers a call that shrinks the list, which would leave the saved count too
  // large.
  for (size_t i = 0; i < count && i < node.components().size(); ++i) {
    Component* c = node.components()[i].get();
    if (node.isRemoved(c)) continue;
    const TypeInfo& t = c->typeInfo();
    if (policy.only && !t.isA(*policy.only)) continue;
    if (!t.findMethod(method)) continue;
    ++d.receivers;
    std::string why;
    const MethodInfo* m = t.findMethod(method, arg, &why);
    if (!m) {
      // Only the first misfit is kept. With two receivers and one misfit the result is receivers
      // 2, called 1, so ok() is false.
      if (d.error.empty()) d.error = why;
      if (policy.logFailure)
        Log::error(std::string(policy.label) + " " + std::string(method) + " to " + node.name + ": " + why);
      continue;
    }
    callOne(*c, *m, arg);
    ++d.called;
  }
  if (d.receivers == 0) {
    d.error = policy.only ? std::string(policy.label) + " on " + node.path() + ": no " + policy.only->name +
                                " there has a method " + std::string(method)
                          : std::string(policy.label) + " " + std::string(method) + " to " + node.name +
                                " has no receiver.";
    if (policy.logMissing) Log::warning(d.error);
  }
  return d;
}

Delivery deliver(Component& c, std::string_view method, const Arg& arg, const DeliverPolicy& policy) {
  Delivery d;
  const TypeInfo& t = c.typeInfo();
  if (!t.findMethod(method) || (policy.only && !t.isA(*policy.only))) {
    d.error = t.name + " has no method " + std::string(method);
    if (policy.logMissing)
      Log::warning(std::string(policy.label) + " " + t.name + "." + std::string(method) + " couldn't be called.");
    return d;
  }
  // Counted before the argument check, so a misfit returns receivers 1 and called 0.
  d.receivers = 1;
  const MethodInfo* m = t.findMethod(method, arg, &d.error);
  if (!m) {
    if (policy.logFailure) Log::error(std::string(policy.label) + " " + std::string(method) + " to " + c.name() + ": " + d.error);
    return d;
  }
  callOne(c, *m, arg);
  d.called = 1;
  return d;
}

}  // namespace engine
