#pragma once
// An engine module's per-world state (physics, audio, input, the store, ...), created on first
// use through World::service and dropped with the world.

namespace engine {

class WorldService {
 public:
  virtual ~WorldService() = default;
  // Called before a new scene is built (after the old objects are gone).
  virtual void onSceneUnloaded() {}
  // A foundation (input, the store) outlives every other service of its world, whenever it was
  // made: the others may use it to the end.
  virtual bool foundation() const { return false; }
};

}  // namespace engine
