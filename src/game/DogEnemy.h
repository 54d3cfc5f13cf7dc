#pragma once
// The running dog: runs ahead along its own forward axis, homes in on the attack point once
// within 15 m of the player, and leaps at the player through its attack animation's events.
#include "game/Enemy.h"

namespace engine {
class AnimController;
class ParticleSystem;
}  // namespace engine

class DogEnemy : public Enemy {
  BR_COMPONENT(DogEnemy)
 public:
  engine::Ref<engine::ParticleSystem> blood;

  void onCreate() override;
  void onFixedStep() override;

  void ApplyDamage(int i);
  // Animation events of the attack leap.
  void AttakJump();
  void AttakPlayer();
  void AttackFloor();

  // The attack leap is under way; public only so the console can read it.
  bool jumpstate = false;

 private:
  engine::Ref<engine::AnimController> ani;
};
