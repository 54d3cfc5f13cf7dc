// The chase under load: the real Game scene, headless, at the sixth level with a boss that
// cannot die, N pursuers (half dogs, half flyers) released at the start and kept alive near the
// attack point, and a shot ray-cast from the player every 0.1 s, for 300 s of game time.
// Prints simulated seconds per wall second and the cost of a physics step, whole and per
// pursuer (over the same scene without pursuers). --frame S runs frames of S seconds instead
// (1/60 is what a headless run takes), where the per-frame work weighs more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "character/Controller.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/ChaseLinks.h"
#include "game/Enemy.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"

namespace {

using namespace engine;

constexpr double kGameSeconds = 300.0;
constexpr float kShotEvery = 0.1f;
constexpr int kShotDamage = 10;
// Frames as long as the engine takes them by default: fixed steps dominate, as on a slow phone.
float kFrame = Time::kMaxFrameTime;

// Releases the pursuers, puts flyers that went back to the pool out again, and fires.
class ChaseLoad : public Component {
  BR_COMPONENT(ChaseLoad)
 public:
  int count = 0;
  BossMgr* boss = nullptr;
  Node* player = nullptr;
  Node* target = nullptr;  // the boss's body, which the player aims at
  long long shots = 0, hits = 0;

  void onFirstFrame() override {
    for (int i = 0; i < count; ++i) release(i % 2 == 0 ? EnemyType::RunE : EnemyType::FlyE);
  }
  // A flyer that has struck goes back to the pool: out again at the next step.
  void onFixedStep() override {
    EnemyPool* pool = EnemyPool::Live();
    while (pool && !pool->Flyenemy_pools.empty()) release(EnemyType::FlyE);
  }
  void onFrame() override {
    shotClock_ += world().time().frameDelta;
    while (shotClock_ >= kShotEvery) {
      shotClock_ -= kShotEvery;
      shoot();
    }
  }

 private:
  void release(EnemyType type) {
    EnemyPool* pool = EnemyPool::Live();
    Node* e = pool->GetEnemy(type, type == EnemyType::RunE ? boss->DogEnemy.get() : boss->FlyEnemy.get());
    if (!e) return;
    Random& r = world().random();
    float y = type == EnemyType::RunE ? 0.0f : r.range(0.0f, 1.8f);
    e->transform().setPosition({r.range(26.0f, 36.0f), y, Enemy::kAttackZ + r.range(1.0f, 12.0f)});
  }
  void shoot() {
    ++shots;
    RaycastHit hit;
    Vector3 from = player->transform().position() + Vector3{0, 1.4f, 0.5f};
    Vector3 aim = target ? target->transform().position() - from : Vector3::forward();
    if (physics().raycast(from, aim, hit, 200.0f, layers::mask({"Enemy"})) && hit.node() &&
        DamageChaseTarget(*hit.node(), kShotDamage))
      ++hits;
  }
  float shotClock_ = 0.0f;
};
BR_DESCRIBE(ChaseLoad) {}

struct Result {
  int pursuers = 0;
  double wallSeconds = 0, simSeconds = 0, steps = 0;
  long long shots = 0, hits = 0;
  int active = 0;  // pursuers out at the end (flyers between an attack and their release are not)
};

Result run(int pursuers) {
  World world;
  world.store().openInMemory();
  world.store().setInt("Cur_Level", 5);
  world.scenes().loadNow(*Scenes::find("Game"));
  world.frame(kFrame);
  auto* manager = world.findObjectOfType<NewGameManager>();
  BossMgr* boss = manager->Boss;
  boss->Bosshealth = boss->BossMaxHealth = 1e9f;
  // Exactly N: the boss's own releases stay off.
  boss->CreatDog = boss->CreatFly = false;
  // The pool takes back every flyer that has struck (the scene's own cap of a few would destroy
  // those past it when many strike in one frame).
  if (EnemyPool* pool = EnemyPool::Live()) pool->maxflye = static_cast<float>(pursuers);
  for (Node* t : {boss->DogEnemy.get(), boss->FlyEnemy.get()})
    for (Enemy* e : t->getAll<Enemy>()) e->health = e->Maxhealth = 1e9f;
  // The player outlives the pursuers' strikes: a loss would stop game time and the run with it.
  if (auto* player = world.findObjectOfType<Brantwell::QFX::Scripts::Controller>()) player->health = 1e9f;
  auto* load = world.createNode("ChaseLoad")->add<ChaseLoad>();
  load->count = pursuers;
  load->boss = boss;
  load->player = boss->Player;
  load->target = world.find("TrainBody");
  manager->CloseStart();
  // A sliver of a frame releases the pursuers (their making is set-up, not the chase).
  world.frame(0.001f);

  const double startTime = world.time().time;
  double startFixed = world.time().fixedTime;
  auto t0 = std::chrono::steady_clock::now();
  while (world.time().time < kGameSeconds) {
    world.frame(kFrame);
    if (world.time().timeScale == 0.0f) {
      std::fprintf(stderr, "chase: game time stopped at %.1f s (the level ended?)\n", world.time().time);
      std::exit(1);
    }
  }
  Result r;
  r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.steps = (world.time().fixedTime - startFixed) / Time::kFixedStep;
  r.simSeconds = world.time().time - startTime;
  r.pursuers = pursuers;
  r.shots = load->shots;
  r.hits = load->hits;
  r.active = static_cast<int>(world.findObjectsOfType<Enemy>().size());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Log::setPrint(false);
  std::vector<int> counts{0, 10, 50, 200, 1000};
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--frame") {
    kFrame = std::min(static_cast<float>(std::atof(argv[2])), Time::kMaxFrameTime);
    if (!(kFrame > 0)) {
      std::fprintf(stderr, "--frame takes a frame length in seconds\n");
      return 2;
    }
    first = 3;
  }
  if (argc > first) {
    counts = {0};
    for (int i = first; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  }
  std::printf("chase: %.0f s of game time a run, frames of %.3f s, a shot every %.1f s\n", kGameSeconds, kFrame, kShotEvery);
  std::printf("%10s %8s %16s %12s %22s %8s\n", "pursuers", "active", "sim s / wall s", "us / step", "us / step / pursuer", "hits");
  double baseline = 0;
  for (int n : counts) {
    Result r = run(n);
    double perStep = r.wallSeconds * 1e6 / r.steps;
    if (n == 0) baseline = perStep;
    std::string perPursuer = n > 0 ? std::to_string((perStep - baseline) / n) : "-";
    std::printf("%10d %8d %16.0f %12.1f %22s %8lld\n", n, r.active, r.simSeconds / r.wallSeconds, perStep, perPursuer.c_str(),
                r.hits);
    std::fflush(stdout);
  }
  return 0;
}
