#include "engine/core/Component.h"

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
  if (node_) world().onComponentEnabledChanged(*this);
}

void Component::invoke(std::string_view method, float delay) { world().scheduleInvoke(*this, method, delay, -1.0f); }
void Component::invokeRepeating(std::string_view method, float delay, float repeat) {
  world().scheduleInvoke(*this, method, delay, repeat);
}
void Component::cancelInvoke() { world().cancelInvokes(*this, {}); }
void Component::cancelInvoke(std::string_view method) {
  if (!method.empty()) world().cancelInvokes(*this, method);
}
bool Component::isInvoking(std::string_view method) const { return world().isInvoking(*this, method); }

RoutineId Component::startRoutine(Routine r) { return world().startRoutine(*this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(*this, id); }
void Component::stopAllRoutines() { world().stopRoutines(*this); }

bool Component::callMethod(std::string_view method, const Arg& arg, std::string* error) {
  const MethodInfo* m = typeInfo().findMethod(method);
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (!m) return fail(typeInfo().name + " has no method " + std::string(method));
  // Check the argument fits before calling, so a wrong type never reaches the game's code.
  switch (m->arg) {
    case ArgKind::None:
      break;
    case ArgKind::Int: {
      int v;
      if (!argAsInt(arg, v)) return fail(typeInfo().name + "." + m->name + " takes an int, got '" + argToString(arg) + "'");
      break;
    }
    case ArgKind::Float: {
      float v;
      if (!argAsFloat(arg, v))
        return fail(typeInfo().name + "." + m->name + " takes a float, got '" + argToString(arg) + "'");
      break;
    }
    case ArgKind::String:
      if (std::holds_alternative<std::monostate>(arg))
        return fail(typeInfo().name + "." + m->name + " takes a string argument");
      break;
  }
  try {
    m->call(*this, arg);
  } catch (const std::exception& e) {
    Log::error("Exception in " + name() + "." + m->name + ": " + e.what());
  } catch (...) {
    Log::error("Exception in " + name() + "." + m->name);
  }
  return true;
}

}  // namespace engine
