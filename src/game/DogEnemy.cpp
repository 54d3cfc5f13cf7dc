#include "game/DogEnemy.h"

#include "engine/anim/AnimController.h"
#include "engine/render/ParticleSystem.h"
#include "game/ChaseLinks.h"
#include "game/NewGameManager.h"

BR_DESCRIBE_DERIVED(DogEnemy, Enemy) {
  d.field("blood", &DogEnemy::blood);
  d.field("jumpstate", &DogEnemy::jumpstate);
  d.method("ApplyDamage", &DogEnemy::ApplyDamage);
  d.method("AttakJump", &DogEnemy::AttakJump);
  d.method("AttakPlayer", &DogEnemy::AttakPlayer);
  d.method("AttackFloor", &DogEnemy::AttackFloor);
}

void DogEnemy::onCreate() {
  FindPlayer();
  ani = node().get<engine::AnimController>();
}

void DogEnemy::onFixedStep() {
  const float dt = world().time().delta();
  engine::Transform& t = transform();
  // One read (position and rotation in one walk up the parents) and one write of the world
  // pose a step: there are hundreds of these.
  engine::Vector3 at;
  engine::Quaternion turn;
  t.worldPose(at, turn);
  at += turn * engine::Vector3{0.0f, 0.0f, Speed * dt};
  if (Player && health > 0.0f && Within(at, Player->transform().position(), kHomingDistance) &&
      !(at.z == kAttackZ && at.x == kAttackX)) {
    if (!jumpstate) Speed = 0.0f;
    at = engine::Vector3::moveTowards(at, {kAttackX, at.y, kAttackZ}, dt);
    t.setPosition(at);
    return;
  }
  t.setPosition(at);
  if (RemoveWhenFarBehind() || !Player) return;
  // At the attack point (exactly: homing in lands on it) the leap starts.
  if (at.z == kAttackZ && at.x == kAttackX && Within(at, Player->transform().position(), kHomingDistance))
    if (ani) ani->setBool("Atk", true);
}

void DogEnemy::AttakJump() {
  jumpstate = true;
  Speed = 8.0f;
}

void DogEnemy::AttakPlayer() { StrikePlayer(Player, Damage); }

void DogEnemy::AttackFloor() {
  Speed = -50.0f;
  if (ani) ani->setBool("Atk", false);
  jumpstate = false;
}

void DogEnemy::ApplyDamage(int i) {
  if (health <= 0.0f) return;
  if (ani) ani->setTrigger("hit");
  health -= static_cast<float>(i);
  if (blood) blood->play();
  if (health <= 0.0f) {
    if (ani) ani->setBool("Dead", true);
    Speed = -10.0f;
    if (NewGameManager* manager = LevelManager(world())) manager->AddJifen(15);
  }
}
