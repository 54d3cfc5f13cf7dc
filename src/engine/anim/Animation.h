#pragma once
// The world's animation phase: after routines, every enabled controller advances its state
// machines and pose, then root motion is handed out, then clip events fire, then the IK pass runs.
#include <vector>

#include "engine/core/World.h"

namespace engine {

class AnimController;

class Animation : public WorldService {
 public:
  explicit Animation(World& world);
  ~Animation() override;
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  // Controllers join while enabled, in the order they were enabled.
  void add(AnimController* c);
  void remove(AnimController* c);
  const std::vector<AnimController*>& controllers() const { return list_; }

  // One animation phase (the world's hook calls it after routines).
  void run();
  // Poses every controller's bones that wait to be posed (World::settle calls it).
  void settle();
  void waitForSettle(AnimController* c);
  void forget(AnimController* c);

 private:
  World& world_;
  int hook_ = 0;
  std::vector<AnimController*> list_;
  std::vector<AnimController*> frame_;  // this phase's snapshot, reused
  std::vector<AnimController*> unsettled_;  // poses that wait, enabled or not
};

}  // namespace engine
