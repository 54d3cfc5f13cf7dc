/*
 * Runs the boss fight from a fixed step that moves the boss by BossSpeed and Hor_move, while hits,
 * animation events and delayed calls change those values between steps. Within attack range the
 * step sets isAttack, which drives the "Attack" animation; that animation's events strike the
 * player, throw the boss back and clear the flag. Half a second after the first frame two routines
 * start releasing dogs and flyers from the pool. AppDamage takes health off and schedules either
 * the recovery or the win.
 */
#include "game/BossMgr.h"

#include <algorithm>
#include <limits>

#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "game/ChaseLinks.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"

BR_DESCRIBE(BossMgr) {
  d.field("BossSpeed", &BossMgr::BossSpeed);
  d.field("HorSpeed", &BossMgr::HorSpeed);
  d.field("Player", &BossMgr::Player);
  d.field("isAttack", &BossMgr::isAttack);
  d.field("Bosshealth", &BossMgr::Bosshealth);
  d.field("BossMaxHealth", &BossMgr::BossMaxHealth);
  d.field("HealthPanel", &BossMgr::HealthPanel);
  d.field("healthbar", &BossMgr::healthbar);
  d.field("Face", &BossMgr::Face);
  d.field("Hor_move", &BossMgr::Hor_move);
  d.field("timer", &BossMgr::timer);
  d.field("onlyChangSpeed", &BossMgr::onlyChangSpeed);
  d.field("DogCreatePos", &BossMgr::DogCreatePos);
  d.field("FlyEnemy", &BossMgr::FlyEnemy);
  d.field("DogEnemy", &BossMgr::DogEnemy);
  d.field("CreatFly", &BossMgr::CreatFly);
  d.field("CreatDog", &BossMgr::CreatDog);
  d.field("blood", &BossMgr::blood);
  d.method("AppDamage", &BossMgr::AppDamage);
  d.method("GameWin", &BossMgr::GameWin);
  d.method("AttackPlayer", &BossMgr::AttackPlayer);
  d.method("AniAttackBack", &BossMgr::AniAttackBack);
  d.method("AnimaAttackOver", &BossMgr::AnimaAttackOver);
  d.method("HorMove", &BossMgr::HorMove);
  d.method("Initrelay", &BossMgr::Initrelay);
  d.method("FaceRecover", &BossMgr::FaceRecover);
}

namespace {
constexpr float kSlowDownDistance = 34.0f;
constexpr float kAttackDistance = 8.0f;
constexpr float kSidewaysEvery = 2.0f;
constexpr float kStrikeDamage = 25.0f;

std::string missing(const char* what, const char* feature) {
  return std::string("<color=red>Missing object</color> [") + what + "] on the boss; " + feature + " off.";
}
}  // namespace

void BossMgr::onCreate() {
  SetFace(kFaceNormal);
  Ani = node().get<engine::AnimController>();
  // Missing parts bring a warning here and no stop; the later code tests each of these references
  // before using it.
  if (!Ani) engine::Log::warning(missing("AnimController", "its animations and attack strikes"));
  if (!Face) engine::Log::warning(missing("Face", "the hit flash"));
  if (!Player) engine::Log::warning(missing("Player", "the approach and the attack"));
  if (!blood) engine::Log::warning(missing("blood", "the blood on hits"));
  if (!HealthPanel || !healthbar) engine::Log::warning(missing("HealthPanel", "the health bar"));
}

void BossMgr::onFirstFrame() { invoke("Initrelay", 0.5f); }

void BossMgr::onFixedStep() {
  const float dt = world().time().delta();
  // Repeated on each step after death, so a FaceRecover or attack event still pending from before
  // cannot send the boss forward again.
  if (Bosshealth <= 0.0f) {
    BossSpeed = -10.0f;
    HorSpeed = 0.0f;
  }
  timer += dt;
  // Without a player the infinite distance fails both range tests, so the boss keeps its speed and
  // goes on drifting sideways.
  const float distance =
      Player ? engine::Vector3::distance(transform().position(), Player->transform().position()) : std::numeric_limits<float>::infinity();
  // The flag lets this happen once. Otherwise each step within 34 units would put the speed back
  // to 0.2 and undo the knockback of a hit or the retreat after a strike.
  if (distance < kSlowDownDistance && !onlyChangSpeed) {
    BossSpeed = 0.2f;
    onlyChangSpeed = true;
  }
  if (distance < kAttackDistance) {
    engine::Log::info("攻击后退");
    // The flag outlasts the short distance: it holds until AnimaAttackOver, and meanwhile no new
    // sideways drift is chosen. The timer runs on, so a choice may follow as soon as the attack
    // ends.
    isAttack = true;
  } else if (!isAttack && timer >= kSidewaysEvery) {
    HorMove();
    timer = 0.0f;
  }
  transform().translate(engine::Vector3::forward() * (BossSpeed * dt));
  transform().translate(engine::Vector3::right() * (Hor_move * HorSpeed * dt));
  if (Ani) Ani->setBool("Attack", isAttack);
}

// Outside 27 to 33 the drift has a fixed size of 2, twice the largest random one; the step then
// scales it by HorSpeed.
void BossMgr::HorMove() {
  float x = transform().position().x;
  if (x < 27.0f)
    Hor_move = -2.0f;
  else if (x > 33.0f)
    Hor_move = 2.0f;
  else
    Hor_move = world().random().range(-1.0f, 1.0f);
}

void BossMgr::SetFace(const engine::Color& c) {
  if (Face) Face->setColor(c);
}

void BossMgr::AppDamage(int damage) {
  SetFace(kFaceHit);
  Bosshealth -= static_cast<float>(damage);
  if (blood) blood->play();
  // The hit pushes the boss back until FaceRecover, or an attack event, sets another speed.
  BossSpeed = -1.0f;
  if (HealthPanel) HealthPanel->setActive(true);
  // A boss authored without a maximum shows an empty bar rather than a broken one.
  if (healthbar) healthbar->setValue(BossMaxHealth > 0.0f ? Bosshealth / BossMaxHealth : 0.0f);
  // Damage up to 20 pays 2 and anything above pays 5, so a hit of 21 already earns the higher sum.
  if (NewGameManager* manager = LevelManager(world())) manager->AddJifen(damage <= 20 ? 2 : 5);
  if (Bosshealth <= 0.0f) {
    if (Ani) Ani->setBool("Death", true);
    // The flyer routine tests this before its wait, not after, so one flyer already being waited
    // for may still appear.
    CreatFly = false;
    invoke("GameWin", 2.0f);
  } else {
    invoke("FaceRecover", 0.5f);
  }
}

void BossMgr::FaceRecover() {
  SetFace(kFaceNormal);
  BossSpeed = 0.3f;
}

void BossMgr::GameWin() {
  // Every hit on the dead boss schedules a win; two hits in one frame (a bullet and a blast)
  // must not pay the reward and the time bonus twice.
  if (winForwarded_) return;
  if (NewGameManager* manager = LevelManager(world())) {
    // Set once a manager is found, so a call that finds none leaves the win open for a later one,
    // and set before the hand-over, so a nested call cannot repeat it.
    winForwarded_ = true;
    manager->GameWin();
  }
}

void BossMgr::AttackPlayer() {
  if (Player) StrikePlayer(Player, kStrikeDamage);
}

void BossMgr::AniAttackBack() {
  // No drift is chosen while isAttack is set, so the retreat stays straight.
  Hor_move = 0.0f;
  BossSpeed = -30.0f;
}

void BossMgr::AnimaAttackOver() {
  // If the player is still within 8 units, the next fixed step sets the flag again and another
  // attack follows.
  isAttack = false;
  BossSpeed = 0.1f;
}

void BossMgr::Initrelay() {
  NewGameManager* manager = LevelManager(world());
  if (!manager) return;
  // The bounds are passed by value, so later changes in the manager do not reach the running
  // routines.
  startRoutine(CreateDogEnemy(manager->DogMin, manager->DogMax));
  startRoutine(CreateFlyEnemy(manager->FlyMin, manager->FlyMax));
}

namespace {
// A uniform wait between the bounds, whichever way round they are given.
float between(engine::World& w, float a, float b) { return std::max(0.0f, w.random().range(std::min(a, b), std::max(a, b))); }
}  // namespace

engine::Routine BossMgr::CreateDogEnemy(float minSecond, float maxSecond) {
  // A zero bound is reported but does not end the routine by itself: 0 and 3 go on after one
  // frame, while 3 and 0 stop at the next test.
  if (minSecond == 0.0f || maxSecond == 0.0f) {
    engine::Log::error("取值错误");
    co_await engine::NextFrame{};
  }
  // With no positive upper bound every wait would be empty: a dog a frame, for ever.
  if (maxSecond <= 0.0f) co_return;
  const std::string line = "取值！！" + engine::formatFloat(minSecond) + ":" + engine::formatFloat(maxSecond);
  while (CreatDog) {
    // Waiting at the top of the loop delays the first dog too, and gives the continue below a wait
    // before it tries the pool again.
    co_await engine::WaitSeconds{between(world(), minSecond, maxSecond)};
    engine::Log::info(line);
    // Looked up after each wait, since the pool may have gone in the meantime.
    EnemyPool* pool = EnemyPool::Live();
    if (!pool || !DogCreatePos) {
      WarnOncePerScene(world(), "BossMgr.dogs", missing(pool ? "DogCreatePos" : "EnemyPool", "the dogs"));
      co_return;
    }
    engine::Node* dog = pool->GetEnemy(EnemyType::RunE, DogEnemy);
    // An empty answer from the pool costs this turn alone, whereas a missing pool or spawn point
    // ends the routine.
    if (!dog) continue;
    engine::Vector3 at = DogCreatePos->transform().position();
    dog->transform().setPosition({world().random().range(26.0f, 36.0f), at.y, at.z});
  }
}

engine::Routine BossMgr::CreateFlyEnemy(float minSecond, float maxSecond) {
  while (CreatFly) {
    co_await engine::WaitSeconds{between(world(), minSecond, maxSecond)};
    EnemyPool* pool = EnemyPool::Live();
    if (!pool) {
      WarnOncePerScene(world(), "BossMgr.flyers", missing("EnemyPool", "the flyers"));
      co_return;
    }
    engine::Node* fly = pool->GetEnemy(EnemyType::FlyE, FlyEnemy);
    if (!fly) continue;
    // An even draw between two sides: up to 2 puts the flyer 8 to the boss's higher-x side, above
    // 2 puts it 5 to the other.
    float r = world().random().range(0.0f, 4.0f);
    float h = world().random().range(0.0f, 1.8f);
    // Read after the wait, so the flyer appears beside where the boss is now.
    engine::Vector3 boss = transform().position();
    fly->transform().setPosition({r <= 2.0f ? boss.x + 8.0f : boss.x - 5.0f, h, boss.z});
  }
}
