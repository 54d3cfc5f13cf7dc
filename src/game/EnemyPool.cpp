/*
 * Lends out pursuer nodes and takes flyers back. GetEnemy picks the queue for the kind and either
 * wakes the oldest waiting node or copies the template. PutEnemy puts a returned flyer to sleep at
 * the back of its queue, or destroys it when the queue is over its limit.
 */
#include "game/EnemyPool.h"

#include <algorithm>

#include "engine/core/Log.h"

BR_DESCRIBE(EnemyPool) {
  d.field("EnemyParent", &EnemyPool::EnemyParent);
  d.field("Flyenemy_pools", &EnemyPool::Flyenemy_pools);
  d.field("DogEnemy_pools", &EnemyPool::DogEnemy_pools);
  d.field("maxflye", &EnemyPool::maxflye);
  d.field("maxDog", &EnemyPool::maxDog);
  d.method("ceshi", &EnemyPool::ceshi);
}

engine::Ref<EnemyPool> EnemyPool::Instacne;

EnemyPool* EnemyPool::Live() {
  EnemyPool* p = Instacne;
  return p && !p->node().isDestroyed() ? p : nullptr;
}

void EnemyPool::onCreate() {
  // A pool whose node is destroyed no longer counts as live, so the pool of a new scene can take
  // its place.
  if (!Live()) Instacne = this;
}

std::deque<engine::Ref<engine::Node>>* EnemyPool::QueueFor(EnemyType type) {
  switch (type) {
    case EnemyType::RunE: return &DogEnemy_pools;
    case EnemyType::FlyE: return &Flyenemy_pools;
    case EnemyType::NorE: break;
  }
  return nullptr;
}

engine::Node* EnemyPool::GetEnemy(EnemyType type, engine::Node* enemyTemplate) {
  auto* queue = QueueFor(type);
  if (!queue) {
    engine::Log::info("返回为空");
    return nullptr;
  }
  // Objects destroyed while they waited (a scene tool, a test) are passed over.
  while (!queue->empty() && (!queue->front() || queue->front()->isDestroyed())) queue->pop_front();
  if (queue->empty()) {
    if (!enemyTemplate) {
      engine::Log::warning("<color=red>Missing object</color> [enemy template] for the pool; no pursuer made.");
      return nullptr;
    }
    engine::Node* copy = world().instantiate(*enemyTemplate, EnemyParent.get());
    engine::Log::info("创造了！！");
    return copy;
  }
  engine::Node* reused = queue->front();
  queue->pop_front();
  reused->setActive(true);
  // A returned flyer still has the health and speed it ended with; without this it would come back
  // dead or standing still.
  for (Enemy* e : reused->getAll<Enemy>()) e->Init();
  return reused;
}

void EnemyPool::PutEnemy(EnemyType type, engine::Node* enemy) {
  if (type != EnemyType::FlyE || !enemy || enemy->isDestroyed()) return;
  // Destroyed entries go first, or they would count against maxflye below.
  std::erase_if(Flyenemy_pools, [](const engine::Ref<engine::Node>& n) { return !n || n->isDestroyed(); });
  // Queued twice it would be handed out twice, to two callers at once.
  if (std::any_of(Flyenemy_pools.begin(), Flyenemy_pools.end(), [&](const auto& n) { return n.get() == enemy; })) return;
  // The size is taken before the push, so the queue can reach maxflye + 1: with maxflye 0 one
  // flyer is kept and the next is destroyed.
  if (maxflye >= static_cast<float>(Flyenemy_pools.size())) {
    Flyenemy_pools.push_back(enemy);
    enemy->setActive(false);
  } else {
    world().destroy(enemy);
  }
}

void EnemyPool::ceshi() { engine::Log::info("一个测试"); }
