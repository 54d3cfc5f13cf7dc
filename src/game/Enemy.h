#pragma once
// What the boss's two kinds of pursuer share: the player they hunt, their four stats and the
// starting values the pool restores when it hands a pursuer out again.
#include <cmath>

#include "engine/core/World.h"

// The kinds the pool knows. NorE stands for "no pooled kind".
enum class EnemyType : int { FlyE = 0, NorE = 1, RunE = 2 };

class Enemy : public engine::Component {
  BR_COMPONENT(Enemy)
 public:
  // The attack point near the player that every pursuer homes in on; flyers at this height.
  static constexpr float kAttackX = 30.0f;
  static constexpr float kAttackZ = 24.61f;
  static constexpr float kFlyerAttackY = 1.85f;
  // Within this distance of the player a pursuer stops running and homes in.
  static constexpr float kHomingDistance = 15.0f;
  // A dead pursuer recedes with the landscape; once this far beyond the attack point (the
  // track ends 150 m out) it is gone from every view and is removed.
  static constexpr float kRemoveBeyond = 180.0f;

  engine::Ref<engine::Node> Player;
  EnemyType isEnemyType = EnemyType::NorE;
  float health = 0.0f;
  float Maxhealth = 0.0f;
  float Damage = 0.0f;
  float Speed = 0.0f;

  // Exactly Vector3::distance(a, b) < range, with the square root taken only near the edge:
  // every pursuer asks this every step.
  static bool Within(const engine::Vector3& a, const engine::Vector3& b, float range) {
    const float sq = (a - b).sqrMagnitude(), edge = range * range;
    if (sq < edge * 0.999f) return true;
    if (sq > edge * 1.001f) return false;
    return std::sqrt(sq) < range;
  }

  void onFirstFrame() override;
  // Puts the starting stats back (what the pool does when it reuses a pursuer).
  void Init();

 protected:
  // Finds the player by its tag; one warning per scene when there is none.
  void FindPlayer();
  // Removes a dead pursuer that has receded out of the chase; true when it did.
  bool RemoveWhenFarBehind();

 private:
  friend class EnemyPool;
  float temphealth = 0.0f;
  float tempMaxhealth = 0.0f;
  float tempDamage = 0.0f;
  float tempSpeed = 0.0f;
};
