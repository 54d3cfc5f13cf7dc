#include "game/DogEnemy.h"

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
  transform().translate(engine::Vector3::forward() * (Speed * dt));
  if (RemoveWhenFarBehind() || !Player) return;
  engine::Vector3 at = transform().position();
  if (engine::Vector3::distance(at, Player->transform().position()) >= kHomingDistance) return;
  if (at.z == kAttackZ && at.x == kAttackX) {
    if (ani) ani->setBool("Atk", true);
    return;
  }
  if (health <= 0.0f) return;
  if (!jumpstate) Speed = 0.0f;
  transform().setPosition(engine::Vector3::moveTowards(at, {kAttackX, at.y, kAttackZ}, dt));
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
