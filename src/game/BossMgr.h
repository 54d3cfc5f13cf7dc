#pragma once
// The level's boss. For now it carries what the level manager sets up at level start: health,
// speed and the two spawn switches. The chase itself comes with the boss's own behaviour.
#include "engine/core/World.h"

class BossMgr : public engine::Component {
  BR_COMPONENT(BossMgr)
 public:
  float BossSpeed = 0.0f;
  float Bosshealth = 0.0f;
  float BossMaxHealth = 0.0f;
  bool CreatFly = false;
  bool CreatDog = false;
};
