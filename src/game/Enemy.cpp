/*
 * Saves a pursuer's four stats on its first frame so that Init can undo what one life did to them.
 * Init called before that frame would set all four to zero. The class also finds the player by tag
 * and clears away the dead.
 */
#include "game/Enemy.h"

#include "game/ChaseLinks.h"

BR_DESCRIBE(Enemy) {
  d.field("Player", &Enemy::Player);
  d.field("isEnemyType", &Enemy::isEnemyType);
  d.field("health", &Enemy::health);
  d.field("Maxhealth", &Enemy::Maxhealth);
  d.field("Damage", &Enemy::Damage);
  d.field("Speed", &Enemy::Speed);
  d.method("Init", &Enemy::Init);
}

void Enemy::onFirstFrame() {
  temphealth = health;
  tempMaxhealth = Maxhealth;
  tempDamage = Damage;
  tempSpeed = Speed;
}

void Enemy::Init() {
  health = temphealth;
  Maxhealth = tempMaxhealth;
  Damage = tempDamage;
  Speed = tempSpeed;
}

void Enemy::FindPlayer() {
  Player = world().findWithTag("Player");
  if (!Player)
    WarnOncePerScene(world(), "Enemy.Player",
                     "<color=red>Missing object</color> tagged Player: the pursuers run on and strike no one.");
}

bool Enemy::RemoveWhenFarBehind() {
  // A living pursuer is kept at whatever distance; a dead one goes once its z reaches 180.
  if (health > 0.0f || transform().position().z < kRemoveBeyond) return false;
  world().destroy(&node());
  return true;
}
