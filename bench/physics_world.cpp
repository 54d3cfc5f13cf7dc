// Physics costs on one world of 2,000 static and 200 dynamic bodies: our ray cast next to
// Bullet's own rayTest, the allocations of buffer casts, and a step of 200 falling bodies.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <new>
#include <random>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/KeyValueStore.h"

// ---- every allocation of the program is counted: ours through operator new, Bullet's through
// its own allocator hook ----
namespace {
std::atomic<long long> gAllocations{0};
void* countedMalloc(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* bulletAlloc(size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void bulletFree(void* p) { std::free(p); }
[[maybe_unused]] const bool gBulletHooked = [] {
  btAlignedAllocSetCustom(bulletAlloc, bulletFree);
  return true;
}();
}  // namespace

void* operator new(std::size_t n) { return countedMalloc(n); }
void* operator new[](std::size_t n) { return countedMalloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t al = static_cast<std::size_t>(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace engine;

// A floor of that width whose top is at y = 0.
void addFloor(World& world, float width) {
  Node* floor = world.createNode("Floor");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->add<BoxCollider>()->size = {width, 1, width};
}

constexpr int kStatic = 2000;
constexpr int kDynamic = 200;
constexpr int kRays = 512;
constexpr float kRayLength = 100.0f;

// The shared world: scattered crates and pillars on a floor, balls settling among them.
struct Scene {
  World world;
  PhysicsWorld* physics = nullptr;
  std::vector<Ray> rays;

  Scene() {
    Log::setPrint(false);
    world.store().openInMemory();
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> xz(-100.0f, 100.0f), size(0.5f, 4.0f), height(0.0f, 8.0f), unit(-1.0f, 1.0f);
    addFloor(world, 220);
    for (int i = 1; i < kStatic; ++i) {
      Node* n = world.createNode("S" + std::to_string(i));
      n->transform().setPosition({xz(rng), height(rng), xz(rng)});
      n->transform().setEulerAngles({0, unit(rng) * 180.0f, 0});
      if (i % 3 == 0)
        n->add<SphereCollider>()->radius = size(rng) * 0.5f;
      else
        n->add<BoxCollider>()->size = {size(rng), size(rng), size(rng)};
    }
    for (int i = 0; i < kDynamic; ++i) {
      Node* n = world.createNode("D" + std::to_string(i));
      n->transform().setPosition({xz(rng), 12.0f + height(rng), xz(rng)});
      n->add<SphereCollider>()->radius = 0.4f;
      n->add<RigidBody>();
    }
    physics = &world.service<PhysicsWorld>();
    for (int i = 0; i < 30; ++i) world.frame(Time::kFixedStep);
    for (int i = 0; i < kRays; ++i) {
      Vector3 origin{xz(rng), 20.0f, xz(rng)};
      // Half straight-ish down, half across the field at body height.
      Vector3 dir = i % 2 ? Vector3{unit(rng) * 0.3f, -1.0f, unit(rng) * 0.3f} : Vector3{unit(rng), -0.05f, unit(rng)};
      if (i % 2 == 0) origin.y = 2.0f;
      rays.emplace_back(origin, dir);
    }
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

int oursOnce(Scene& s) {
  int hits = 0;
  RaycastHit hit;
  for (const Ray& r : s.rays) hits += s.physics->raycast(r, hit, kRayLength, layermask::kAll) ? 1 : 0;
  return hits;
}

int bulletOnce(Scene& s) {
  int hits = 0;
  btDiscreteDynamicsWorld* w = s.physics->bulletWorld();
  for (const Ray& r : s.rays) {
    btVector3 from(r.origin.x, r.origin.y, r.origin.z);
    Vector3 e = r.getPoint(kRayLength);
    btVector3 to(e.x, e.y, e.z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    w->rayTest(from, to, cb);
    hits += cb.hasHit() ? 1 : 0;
  }
  return hits;
}

void BM_RaycastOurs(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(oursOnce(s));
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastOurs)->Unit(benchmark::kMicrosecond);

void BM_RaycastBulletRayTest(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) benchmark::DoNotOptimize(bulletOnce(s));
  state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastBulletRayTest)->Unit(benchmark::kMicrosecond);

// Both, interleaved in the same iterations so machine noise falls on each alike; reports our
// time over Bullet's (the goal: below 1.15).
void BM_RaycastOverheadRatio(benchmark::State& state) {
  Scene& s = scene();
  using clock = std::chrono::steady_clock;
  double ours = 0, theirs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      bool runOurs = (pass == 0) == oursFirst;
      auto t0 = clock::now();
      int n = runOurs ? oursOnce(s) : bulletOnce(s);
      auto t1 = clock::now();
      benchmark::DoNotOptimize(n);
      (runOurs ? ours : theirs) += std::chrono::duration<double>(t1 - t0).count();
    }
    oursFirst = !oursFirst;
  }
  if (oursOnce(s) != bulletOnce(s)) state.SkipWithError("our ray cast and Bullet's disagree on what they hit");
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  state.counters["ours_us_per_ray"] = ours / (state.iterations() * kRays) * 1e6;
  state.counters["bullet_us_per_ray"] = theirs / (state.iterations() * kRays) * 1e6;
}
BENCHMARK(BM_RaycastOverheadRatio)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Buffer casts must not allocate once warm: every allocation of the process is counted.
void BM_BufferCastsAllocations(benchmark::State& state) {
  Scene& s = scene();
  std::array<RaycastHit, 16> hits;
  std::array<Collider*, 32> found;
  auto once = [&] {
    int n = 0;
    for (const Ray& r : s.rays) n += s.physics->raycastNonAlloc(r, hits, kRayLength, layermask::kAll);
    for (int i = 0; i < 64; ++i) n += s.physics->overlapSphereNonAlloc(s.rays[i].origin, 3.0f, found);
    for (int i = 0; i < 64; ++i) n += s.physics->sphereCastNonAlloc(s.rays[i], 0.5f, hits, kRayLength);
    return n;
  };
  once();  // warm: internal buffers reach their size
  long long allocs = 0, calls = 0;
  for (auto _ : state) {
    long long before = gAllocations.load();
    benchmark::DoNotOptimize(once());
    allocs += gAllocations.load() - before;
    calls += kRays + 128;
  }
  state.counters["allocations_per_call"] = static_cast<double>(allocs) / static_cast<double>(calls);
  if (allocs != 0) state.SkipWithError("a buffer cast allocated memory");
}
BENCHMARK(BM_BufferCastsAllocations)->Unit(benchmark::kMillisecond);

// One fixed step of 200 boxes falling onto a floor (they are lifted back every 100 steps so
// that most steps see them in flight or landing).
void BM_Step200FallingBodies(benchmark::State& state) {
  Log::setPrint(false);
  World world;
  world.store().openInMemory();
  addFloor(world, 100);
  std::vector<RigidBody*> bodies;
  std::vector<Vector3> starts;
  for (int i = 0; i < 200; ++i) {
    Node* n = world.createNode("Box" + std::to_string(i));
    Vector3 p{(i % 10) * 2.0f - 10.0f, 5.0f + (i / 100) * 3.0f, ((i / 10) % 10) * 2.0f - 10.0f};
    n->transform().setPosition(p);
    n->add<BoxCollider>();
    bodies.push_back(n->add<RigidBody>());
    starts.push_back(p);
  }
  int step = 0;
  for (auto _ : state) {
    if (step++ % 100 == 0) {
      state.PauseTiming();
      for (size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->transform().setPositionAndRotation(starts[i], Quaternion::identity());
        bodies[i]->setVelocity({});
        bodies[i]->setAngularVelocity({});
        bodies[i]->wakeUp();
      }
      state.ResumeTiming();
    }
    world.frame(Time::kFixedStep);
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_Step200FallingBodies)->Unit(benchmark::kMicrosecond);

// One fixed step of what a level's physics mostly is: a character's eleven bone hit boxes
// (kinematic capsules on a chain of bones, every bone turned a little every step as animation
// turns it), its noise trigger, a floor, twenty-five frozen casings and two in flight. Nearly
// all the cost is keeping Bullet in step with nodes that moved.
void BM_StepBoneHitBoxesAndCasings(benchmark::State& state) {
  Log::setPrint(false);
  World world;
  world.store().openInMemory();
  addFloor(world, 100);
  Node* character = world.createNode("Character");
  // Hips, then two limbs of three bones and one of four (a spine to the head).
  std::vector<Node*> bones;
  Node* hips = world.createNode("Hips", character);
  hips->transform().setLocalPosition({0, 1, 0});
  bones.push_back(hips);
  const int limbs[] = {3, 3, 4};
  for (int limb = 0; limb < 3; ++limb) {
    Node* parent = hips;
    for (int i = 0; i < limbs[limb]; ++i) {
      Node* bone = world.createNode("Bone", parent);
      bone->transform().setLocalPosition({0.2f * static_cast<float>(limb - 1), limb == 2 ? 0.3f : -0.3f, 0});
      bones.push_back(bone);
      parent = bone;
    }
  }
  for (Node* bone : bones) {
    auto* cap = bone->add<CapsuleCollider>();
    cap->radius = 0.08f;
    cap->height = 0.3f;
    auto* rb = bone->add<RigidBody>();
    rb->isKinematic = true;
    rb->ignoreCollisionsWith = character;
  }
  Node* noise = world.createNode("Noise", character);
  noise->add<RigidBody>()->isKinematic = true;
  auto* ball = noise->add<SphereCollider>();
  ball->isTrigger = true;
  ball->radius = 3.0f;
  for (int i = 0; i < 25; ++i) {
    Node* casing = world.createNode("Casing");
    casing->transform().setPosition({static_cast<float>(i % 5) - 2.0f, 0.02f, static_cast<float>(i / 5) - 2.0f});
    casing->add<RigidBody>()->isKinematic = true;
  }
  std::vector<RigidBody*> flying;
  for (int i = 0; i < 2; ++i) {
    Node* casing = world.createNode("Flying");
    flying.push_back(casing->add<RigidBody>());
    casing->add<BoxCollider>()->isTrigger = true;
  }
  world.frame(Time::kFixedStep);
  int step = 0;
  for (auto _ : state) {
    if (step % 50 == 0) {
      for (RigidBody* rb : flying) {
        rb->transform().setPosition({0, 1.5f, 0});
        rb->setVelocity({2, 1, 0});
      }
    }
    const float t = static_cast<float>(step++) * Time::kFixedStep;
    character->transform().setPosition({std::sin(t) * 3.0f, 0, std::cos(t) * 3.0f});
    for (size_t i = 0; i < bones.size(); ++i)
      bones[i]->transform().setLocalRotation(Quaternion::euler({std::sin(t * 3.0f + static_cast<float>(i)) * 20.0f, 0, 0}));
    world.frame(Time::kFixedStep);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepBoneHitBoxesAndCasings)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
