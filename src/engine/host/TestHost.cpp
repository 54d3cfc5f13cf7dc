/*
 * Records each call by name, then throws if that name or "all" is in the failing set.
 */
#include "engine/host/TestHost.h"

namespace engine {

void TestHost::invoke(std::string_view method) {
  calls_.emplace_back(method);
  if (fails(method)) throw HostError("test host was told to fail " + std::string(method));
}

// Passing one name leaves an "all" entry in force.
void TestHost::pass(std::string_view method) {
  if (method == "all")
    failing_.clear();
  else
    failing_.erase(std::string(method));
}

bool TestHost::fails(std::string_view method) const {
  return failing_.count("all") > 0 || failing_.count(method) > 0;
}

}  // namespace engine
