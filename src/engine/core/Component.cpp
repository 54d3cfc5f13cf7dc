/*
 * Passes a component's requests on to its world, which keeps the delayed calls and routines, with
 * the component itself as the owner. Calls by name go through deliver() instead. Most methods
 * reach the world through the node, so they need an attached component.
 */
#include "engine/core/Component.h"

#include "engine/core/Deliver.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

void logCallbackException(const Component& c, const char* what, const std::exception* e) {
  std::string line = "Exception in " + c.name() + " (" + c.typeInfo().name + ")." + what;
  if (e) line += std::string(": ") + e->what();
  Log::error(line);
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before attachment only the flag changes, since world() would dereference a null node.
  if (node_) world().onComponentEnabledChanged(*this);
}

void Component::invoke(std::string_view method, float delay) { world().scheduleInvoke(*this, method, delay, -1.0f); }
void Component::invokeRepeating(std::string_view method, float delay, float repeat) {
  world().scheduleInvoke(*this, method, delay, repeat);
}
void Component::cancelInvoke() { world().cancelInvokes(*this, {}); }
void Component::cancelInvoke(std::string_view method) {
  // An empty name is ignored, because cancelInvokes() gets an empty one to cancel them all.
  if (!method.empty()) world().cancelInvokes(*this, method);
}
bool Component::isInvoking(std::string_view method) const { return world().isInvoking(*this, method); }

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

bool Component::callMethod(std::string_view method, const Arg& arg, std::string* error) {
  Delivery d = deliver(*this, method, arg, {.logMissing = false, .logFailure = false});
  // Written on success too, replacing whatever text the caller had there.
  if (error) *error = d.error;
  return d.ok();
}

const TypeInfo& componentRootType() {
  static const TypeInfo& t = describeByHand<Component>("Component", TypeKind::Component, true, [](auto& d) {
    d.property("enabled", &Component::enabled, &Component::setEnabled);
  });
  return t;
}

}  // namespace engine
