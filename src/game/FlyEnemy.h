#pragma once
// The flying creature: flies ahead along its own forward axis, homes in on the point in front
// of the player's head once within 15 m, strikes through its attack animation and goes back
// to the pool when its attack (or its death) animation is over.
#include "game/Enemy.h"

namespace engine {
class AnimController;
class ParticleSystem;
}  // namespace engine

class FlyEnemy : public Enemy {
  BR_COMPONENT(FlyEnemy)
 public:
  engine::Ref<engine::ParticleSystem> Blood;

  void onCreate() override;
  void onFixedStep() override;

  void ApplyDamage(int i);
  // Animation events.
  void AttackPlayer();
  void PutHide();

 private:
  engine::Ref<engine::AnimController> ani;
};
