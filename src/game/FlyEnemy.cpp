/*
 * Steers a flyer in fixed steps and handles its hits, strike and return. It flies ahead by Speed
 * until the player is near, then stops and drifts to the attack point, where the Atk flag starts
 * the animation whose events call AttackPlayer and PutHide. Death only changes Speed, so the same
 * step code carries the body away.
 */
#include "game/FlyEnemy.h"

#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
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
  engine::Transform& t = transform();
  engine::Vector3 at;
  engine::Quaternion turn;
  t.worldPose(at, turn);
  const engine::Vector3 player = Player ? Player->transform().position() : engine::Vector3{};
  // Every step's distance, on the debug channel: it floods a player's console otherwise.
  if (Player && engine::Log::debugEnabled()) engine::Log::debug(engine::formatFloat(engine::Vector3::distance(at, player)));
  at += turn * engine::Vector3{0.0f, 0.0f, Speed * dt};
  const engine::Vector3 point{kAttackX, kFlyerAttackY, kAttackZ};
  const bool homing = Player && Within(at, player, kHomingDistance);
  if (homing) {
    // A dead flyer keeps its negative speed, otherwise it would hang in the air near the player.
    // The pull towards the point is one unit per second, as the step limit is dt itself.
    if (health > 0.0f) Speed = 0.0f;
    at = engine::Vector3::moveTowards(at, point, dt);
  }
  // One write of the world position a step: there are hundreds of these.
  t.setPosition(at);
  if (homing && at == point && ani) ani->setBool("Atk", true);
  // A flyer removed by distance is destroyed and does not go back to the pool.
  if (!homing) RemoveWhenFarBehind();
}

void FlyEnemy::AttackPlayer() { StrikePlayer(Player, Damage); }

void FlyEnemy::PutHide() {
  if (EnemyPool* pool = EnemyPool::Live())
    pool->PutEnemy(EnemyType::FlyE, &node());
  else
    world().destroy(&node());
}

void FlyEnemy::ApplyDamage(int i) {
  // Hits on a dead flyer are ignored, so the 10 coins below are paid at most once per life.
  if (health <= 0.0f) return;
  if (Blood) Blood->play();
  if (ani) ani->setTrigger("hit");
  health -= static_cast<float>(i);
  engine::Log::info(node().name + ":" + engine::formatFloat(health));
  if (health <= 0.0f) {
    if (ani) ani->setBool("Dead", true);
    // The minus sign turns the forward move in onFixedStep into a retreat of 10 units per second;
    // Init restores the starting speed on reuse.
    Speed = -10.0f;
    if (NewGameManager* manager = LevelManager(world())) manager->AddJifen(10);
  }
}
