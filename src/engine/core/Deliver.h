#pragma once
// Calls by name. Messages to objects, delayed calls, the console's call, animation events and
// UI calls all go through deliver: it picks the described method (the overload that fits the
// argument), checks the argument, runs the call with the engine's one exception policy (what
// escapes is logged with the object, the type and the method; the caller goes on) and reports
// a missing receiver or a misfit argument as the policy says.
#include <string>
#include <string_view>

#include "engine/core/TypeInfo.h"

namespace engine {

class Component;
class Node;

struct DeliverPolicy {
  // Starts every line that the delivery logs: "Message", "UI call", "Animation event".
  std::string_view label = "Message";
  // Only components of this type (or derived from it) receive.
  const TypeInfo* only = nullptr;
  // A warning line when no component describes the method.
  bool logMissing = true;
  // An error line when the argument does not fit the method.
  bool logFailure = true;
};

struct Delivery {
  int receivers = 0;  // components that describe the method
  int called = 0;     // of those, the ones called (the argument fitted)
  // Why nothing received, or the first misfit argument; empty when every receiver was called.
  std::string error;
  bool ok() const { return receivers > 0 && called == receivers; }
};

// Every component of the node (or those of policy.only) that describes the method.
Delivery deliver(Node& node, std::string_view method, const Arg& arg = {}, const DeliverPolicy& policy = {});
// One component.
Delivery deliver(Component& component, std::string_view method, const Arg& arg = {},
                 const DeliverPolicy& policy = {});

}  // namespace engine
