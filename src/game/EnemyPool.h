#pragma once
// The scene's pool of pursuers: hands out copies of the enemy templates and takes flyers back
// when they are done, so that dead flyers are reused instead of made anew. Dogs are never
// pooled; every dog is a new copy.
#include <deque>

#include "engine/core/World.h"
#include "game/Enemy.h"

class EnemyPool : public engine::Component {
  BR_COMPONENT(EnemyPool)
 public:
  // The live pool; a second one made while it lives leaves it in place.
  static engine::Ref<EnemyPool> Instacne;
  // Instacne, unless its scene has gone.
  static EnemyPool* Live();

  engine::Ref<engine::Node> EnemyParent;
  std::deque<engine::Ref<engine::Node>> Flyenemy_pools;
  std::deque<engine::Ref<engine::Node>> DogEnemy_pools;
  float maxflye = 0.0f;
  float maxDog = 8.0f;

  void onCreate() override;

  // A pursuer of the kind: the oldest one queued, active again with its starting stats, or a
  // new copy of the template under EnemyParent. Nothing for any other kind or without a template.
  engine::Node* GetEnemy(EnemyType type, engine::Node* enemyTemplate);
  // Takes a flyer back (inactive) while the queue is within maxflye, else destroys it. An
  // object already queued stays queued once; other kinds are left alone.
  void PutEnemy(EnemyType type, engine::Node* enemy);
  void ceshi();

 private:
  std::deque<engine::Ref<engine::Node>>* QueueFor(EnemyType type);
};
