// The weapons' cost: bullet attacks by ray against a surfaced scene, where every shot takes the
// hit routine's ricochet and penetration paths (with the heap allocations per attack: none once
// warm, when the effects are de-duplicated on their spot), the same with a tracer and a muzzle
// flash per shot, and a whole headless Game scene with the assault rifle firing for 300 s of
// game time while 50 pursuers run at the player.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "character/Controller.h"
#include "content/actors/Player.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/store/KeyValueStore.h"
#include "inventory/InventoryManager.h"
#include "weapons/DestroyObject.h"
#include "weapons/Surface.h"
#include "weapons/WeaponController.h"
#include "engine/input/Input.h"
#include "game/BossMgr.h"
#include "game/Enemy.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"

namespace {

std::atomic<long long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::DestroyObject;
using Brantwell::QFX::Scripts::Surface;
using Brantwell::QFX::Scripts::SurfaceParameters;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Node;
using engine::Vector3;

// A range with a character holding a rifle, and in front of it: a thin metal plate it shoots
// through, a wall behind that, and a slanted plate that bullets glance off.
struct Range {
  engine::World world;
  WeaponController* rifle = nullptr;
  Node* camera = nullptr;

  explicit Range(bool effects) {
    engine::Log::setPrint(false);
    world.store().openInMemory();
    Node* templates = world.createNode("Templates");
    templates->setActive(false);
    auto surface = [&](int ricochet, float width) {
      auto m = std::make_shared<SurfaceParameters>();
      Node* sparks = world.createNode("Sparks", templates);
      sparks->add<DestroyObject>()->destroyTime = 0.5f;
      m->Sparks = sparks;
      m->Hit = sparks;
      m->ricochetChance = ricochet;
      m->penetrationWidth = width;
      return m;
    };
    auto box = [&](const char* name, Vector3 at, Vector3 size, std::shared_ptr<SurfaceParameters> m, float tilt) {
      Node* n = world.createNode(name);
      n->transform().setPosition(at);
      n->transform().setEulerAngles({tilt, 0, 0});
      n->add<engine::BoxCollider>()->size = size;
      n->add<Surface>()->Material = std::move(m);
    };
    box("Floor", {0, -0.5f, 0}, {200, 1, 200}, surface(0, 0), 0);
    box("Plate", {0, 1.5f, 8}, {6, 6, 0.1f}, surface(0, 0.3f), 0);
    box("Wall", {0, 1.5f, 14}, {12, 8, 1}, surface(0, 0), 0);
    box("Glance", {0, 1.5f, 20}, {12, 8, 0.5f}, surface(100, 0), 75);

    camera = world.createNode("Main Camera");
    camera->add<engine::Camera>();
    auto* c = content::buildPlayer(world, {0, 0, 0}, 0);
    c->thisCamera = camera;
    c->TypeOfCamera = CameraType::FirstPerson;
    camera->transform().setPosition({0, 1.6f, 0});

    Node* weapon = world.createNode("Rifle", templates);
    weapon->add<engine::AudioSource>()->playOnAwake = false;
    auto* w = weapon->add<WeaponController>();
    Node* muzzle = world.createNode("AttackSpawnPoint", weapon);
    muzzle->transform().setLocalPosition({0, 0, 0.6f});
    auto& a = w->Attacks[0];
    a.AttackSpawnPoint = muzzle;
    a.AttackAudio = engine::AudioClip::click();
    a.BulletsSettings[0] = {true, 20, 0.1f, 0, 0, nullptr};
    if (effects) {
      Node* tracer = world.createNode("Tracer", templates);
      tracer->add<engine::LineRenderer>();
      tracer->add<DestroyObject>()->destroyTime = 0.1f;
      a.bulletTrail = tracer;
      Node* flash = world.createNode("Flash", templates);
      a.MuzzleFlash = flash;
    }
    c->inventoryManager->AddWeapon(*weapon, 0);
    for (int i = 0; i < 120; ++i) world.frame(1.0f / 60.0f);
    rifle = c->inventoryManager->WeaponController;
  }

  // One shot straight ahead through the plate into the wall, one at the glancing plate.
  void volley(int shots) {
    for (int i = 0; i < shots; ++i) {
      camera->transform().lookAt(i % 2 ? Vector3{0, 1.5f, 14} : Vector3{0, 3.0f, 20});
      rifle->rateOfAttackTimer = 1;
      rifle->current().curAmmo = 30;
      rifle->BulletAttack();
    }
  }
};

void BM_BulletAttacks(benchmark::State& state) {
  const bool effects = state.range(0) != 0;
  Range range(effects);
  if (!range.rifle) {
    state.SkipWithError("the character took no weapon");
    return;
  }
  // With effects, each shot leaves copies that live up to a second: a volley is followed by
  // that second of game time (not timed), so the copies come and go as they do in play.
  const int volley = effects ? 100 : 1000;
  const int settle = effects ? 75 : 1;
  range.volley(volley);
  for (int i = 0; i < settle; ++i) range.world.frame(1.0f / 60.0f);
  long long allocs = 0, attacks = 0;
  for (auto _ : state) {
    const long long a0 = allocations.load();
    range.volley(volley);
    allocs += allocations.load() - a0;
    attacks += volley;
    state.PauseTiming();
    for (int i = 0; i < settle; ++i) range.world.frame(1.0f / 60.0f);
    state.ResumeTiming();
  }
  // Seconds per attack, printed with its SI prefix (u: microseconds).
  state.counters["time/attack"] =
      benchmark::Counter(static_cast<double>(attacks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/attack"] = static_cast<double>(allocs) / static_cast<double>(attacks);
  state.SetLabel(effects ? "tracer and muzzle flash" : "hit routine only");
}
BENCHMARK(BM_BulletAttacks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- the whole Game scene ----

constexpr double kGameSeconds = 300.0;

// Keeps N pursuers out near the player (flyers that went back to the pool go out again), as the
// chase benchmark does.
class PursuerLoad : public engine::Component {
  BR_COMPONENT(PursuerLoad)
 public:
  int count = 0;
  BossMgr* boss = nullptr;
  void onFirstFrame() override {
    for (int i = 0; i < count; ++i) release(i % 2 == 0 ? EnemyType::RunE : EnemyType::FlyE);
  }
  void onFrame() override {
    EnemyPool* pool = EnemyPool::Live();
    while (pool && !pool->Flyenemy_pools.empty()) release(EnemyType::FlyE);
  }

 private:
  void release(EnemyType type) {
    EnemyPool* pool = EnemyPool::Live();
    Node* e = pool ? pool->GetEnemy(type, type == EnemyType::RunE ? boss->DogEnemy.get() : boss->FlyEnemy.get()) : nullptr;
    if (!e) return;
    engine::Random& r = world().random();
    e->transform().setPosition({r.range(26.0f, 36.0f), type == EnemyType::RunE ? 0.0f : r.range(0.0f, 1.8f),
                                Enemy::kAttackZ + r.range(1.0f, 12.0f)});
  }
};
BR_DESCRIBE(PursuerLoad) {}

void BM_GameSceneRifleAtPursuers(benchmark::State& state) {
  const int pursuers = static_cast<int>(state.range(0));
  // 60 frames a second as on a desktop, or frames as long as the engine takes them (3 a second),
  // as the chase benchmark runs.
  const float frame = 1.0f / static_cast<float>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    engine::World world;
    world.store().openInMemory();
    world.store().setInt("Cur_Level", 5);
    world.store().setInt("Weapon03", 1);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    world.frame(1.0f / 60.0f);
    auto* manager = world.findObjectOfType<NewGameManager>();
    BossMgr* boss = manager->Boss;
    boss->Bosshealth = boss->BossMaxHealth = 1e9f;
    boss->CreatDog = boss->CreatFly = false;
    for (Node* t : {boss->DogEnemy.get(), boss->FlyEnemy.get()})
      for (Enemy* e : t->getAll<Enemy>()) e->health = e->Maxhealth = 1e9f;
    auto* load = world.createNode("PursuerLoad")->add<PursuerLoad>();
    load->count = pursuers;
    load->boss = boss;
    manager->CloseStart();
    auto* inventory = manager->inventoryManager.get();
    // The rifle in slot 3, in automatic fire, its reserve bottomless; the view up at the boss.
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) world.frame(1.0f / 60.0f);
    };
    frames(60);
    inventory->SelectWeaponInInventory(3);
    inventory->ChooseWeapon();
    frames(120);
    engine::Input& in = world.input();
    in.feedKey(engine::Key::B, true);
    frames(1);
    in.feedKey(engine::Key::B, false);
    in.feedMouseDelta({0, 16});
    frames(30);
    WeaponController* rifle = inventory->WeaponController;
    if (!rifle || rifle->current().currentBulletType != 1) {
      state.SkipWithError("the rifle is not in automatic fire");
      return;
    }
    // A reserve that outlasts the run (and stays exact as a float), reloaded as it empties.
    rifle->current().inventoryAmmo = 1e6f;
    rifle->autoReload = true;
    in.feedKey(engine::Key::Mouse0, true);
    const double start = world.time().time;
    const float before = rifle->current().inventoryAmmo + rifle->current().curAmmo;
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    while (world.time().time - start < kGameSeconds) world.frame(frame);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.PauseTiming();
    state.counters["sim s / wall s"] = kGameSeconds / wall;
    state.counters["rounds"] = before - (rifle->current().inventoryAmmo + rifle->current().curAmmo);
    state.counters["pursuers"] = pursuers;
    state.counters["frames/s"] = static_cast<double>(state.range(1));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameSceneRifleAtPursuers)->Args({50, 60})->Args({50, 3})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
