#include "game/FlyEnemy.h"

#include "engine/core/Log.h"
#include "game/ChaseLinks.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"

BR_DESCRIBE_DERIVED(FlyEnemy, Enemy) {
  d.field("Blood", &FlyEnemy::Blood);
  d.method("ApplyDamage", &FlyEnemy::ApplyDamage);
  d.method("AttackPlayer", &FlyEnemy::AttackPlayer);
  d.method("PutHide", &FlyEnemy::PutHide);
}

void FlyEnemy::onCreate() {
  FindPlayer();
  ani = node().get<engine::AnimController>();
}

void FlyEnemy::onFixedStep() {
  const float dt = world().time().delta();
  const bool hasPlayer = Player;
  // Every step's distance, on the debug channel: it floods a player's console otherwise.
  if (hasPlayer && engine::Log::debugEnabled())
    engine::Log::debug(engine::formatFloat(engine::Vector3::distance(transform().position(), Player->transform().position())));
  transform().translate(engine::Vector3::forward() * (Speed * dt));
  if (RemoveWhenFarBehind() || !hasPlayer) return;
  engine::Vector3 at = transform().position();
  if (engine::Vector3::distance(at, Player->transform().position()) >= kHomingDistance) return;
  if (health > 0.0f) Speed = 0.0f;
  const engine::Vector3 point{kAttackX, kFlyerAttackY, kAttackZ};
  at = engine::Vector3::moveTowards(at, point, dt);
  transform().setPosition(at);
  if (at == point && ani) ani->setBool("Atk", true);
}

void FlyEnemy::AttackPlayer() { StrikePlayer(Player, Damage); }

void FlyEnemy::PutHide() {
  if (EnemyPool* pool = EnemyPool::Live())
    pool->PutEnemy(EnemyType::FlyE, &node());
  else
    world().destroy(&node());
}

void FlyEnemy::ApplyDamage(int i) {
  if (health <= 0.0f) return;
  if (Blood) Blood->play();
  if (ani) ani->setTrigger("hit");
  health -= static_cast<float>(i);
  engine::Log::info(node().name + ":" + engine::formatFloat(health));
  if (health <= 0.0f) {
    if (ani) ani->setBool("Dead", true);
    Speed = -10.0f;
    if (NewGameManager* manager = LevelManager(world())) manager->AddJifen(10);
  }
}
