#pragma once
// On the boss's body collider ("TrainBody"): hands the weapons' hits to the boss.
#include "engine/core/World.h"
#include "game/BossMgr.h"

class DamageTrain : public engine::Component {
  BR_COMPONENT(DamageTrain)
 public:
  engine::Ref<BossMgr> bossM;

  void BodyDamage(int i);
};
