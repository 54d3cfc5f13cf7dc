#pragma once
// The demo scene is put together from parts, one per engine module that wants to show itself.
#include <functional>

namespace engine {
class World;
}

namespace content {
// Registers a builder that adds its objects to the demo scene; call from a static initializer.
bool addDemoPart(std::function<void(engine::World&)> part);
}  // namespace content
