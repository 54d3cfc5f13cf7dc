// Navigation costs on a 200 m x 200 m floor with 400 boxes: building it, rebuilding the one tile
// under a box that moved, nearest-point sampling and paths through our service next to the same
// queries on Detour itself over the same mesh (in one run, with the ratio and the allocations of
// each query), and a navigation step of 100 agents walking in a crowd.
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <RecastAlloc.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/store/KeyValueStore.h"

// ---- every allocation is counted: ours through operator new, Detour's and Recast's through
// their allocator hooks ----
namespace {
// Times navigation on one shared level and counts the allocations made on the way. The level is
// built on first use and kept for the whole run, so each benchmark finds it as the one before left
// it. Sampling and path queries go through NavService and then through a bare Detour query on the
// same mesh, each side with its own clock readings, while only the service's share of this counter
// is reported. The crowd benchmark adds its agents to the shared world and takes them out at the
// end.
std::atomic<long long> gAllocations{0};
// Returns null on failure, which suits the Detour and Recast hooks and the nothrow forms of new.
// The throwing forms go through countedOrThrow.
void* counted(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void* countedOrThrow(std::size_t n) {
  if (void* p = counted(n)) return p;
  throw std::bad_alloc();
}
// The hint about how long the memory will live is ignored: both kinds come from malloc, and
// plainFree releases both.
void* dtCounted(size_t n, dtAllocHint) { return counted(n); }
void* rcCounted(size_t n, rcAllocHint) { return counted(n); }
void plainFree(void* p) { std::free(p); }
// The initializer runs as a static one, before main, so the hooks are in place before a benchmark
// builds a mesh. The value itself is never read.
[[maybe_unused]] const bool gHooked = [] {
  dtAllocSetCustom(dtCounted, plainFree);
  rcAllocSetCustom(rcCounted, plainFree);
  return true;
}();
}  // namespace

void* operator new(std::size_t n) { return countedOrThrow(n); }
void* operator new[](std::size_t n) { return countedOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  // Counted here because this form does not pass through counted(). The array form below calls
  // this one, so it is still counted once.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  std::size_t al = static_cast<std::size_t>(a);
  // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up: 100
  // bytes at alignment 64 give (100 + 63) / 64 = 1 whole step too few without the 63, and 2 steps,
  // or 128 bytes, with it.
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
using Clock = std::chrono::steady_clock;

// The 200 m floor, its 400 boxes (a 20 x 20 grid, 10 m apart, a little jittered), the surface.
struct Level {
  World world;
  NavSurface* surface = nullptr;
  Node* movingBox = nullptr;
  std::vector<Vector3> points;  // on the floor, between the boxes

  // The floor box is 1 m high with its centre at -0.5, so its top lies at y = 0. The colliders are
  // all in place before the surface is built at the end.
  Level() {
    Log::setPrint(false);
    world.store().openInMemory();
    Node* floor = world.createNode("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->add<BoxCollider>()->size = {200, 1, 200};
    // A fixed seed gives the same boxes and points on each run of the same build, so that timings
    // can be compared.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f), size(1.0f, 3.0f);
    for (int i = 0; i < 20; ++i)
      for (int j = 0; j < 20; ++j) {
        Node* b = world.createNode("Box");
        Vector3 s{size(rng), size(rng), size(rng)};
        // Columns run from -95 to 95 in steps of 10, each moved by up to 1.5 m. Half the height as
        // y stands the box on the floor.
        b->transform().setPosition({-95.0f + i * 10.0f + jitter(rng), s.y * 0.5f, -95.0f + j * 10.0f + jitter(rng)});
        b->add<BoxCollider>()->size = s;
        if (i == 10 && j == 10) movingBox = b;
      }
    // The moving box stands in the middle of one tile, clear of its neighbours' borders.
    movingBox->transform().setPosition({4.0f, 0.5f, 4.0f});
    movingBox->get<BoxCollider>()->size = {1, 1, 1};
    surface = world.createNode("Navigation")->add<NavSurface>();
    std::uniform_real_distribution<float> across(-98, 98);
    for (int k = 0; k < 1024; ++k) {
      Vector3 p{across(rng), 0.2f, across(rng)};
      // Points between the grid's boxes, so every one is on the floor.
      p.x = std::round((p.x + 95) / 10) * 10 - 95 + 5;
      // Snaps to the lines midway between box rows: 12 gives round(10.7) = 11, then 110 - 95 + 5 =
      // 20, between the rows at 15 and 25. Values from 90 up snap to 100, the very edge of the
      // floor, and the clamp brings them back to 95. Many of the 1024 points coincide, as each
      // axis has only 20 possible values.
      p.z = std::round((p.z + 95) / 10) * 10 - 95 + 5;
      p.x = std::clamp(p.x, -95.0f, 95.0f);
      p.z = std::clamp(p.z, -95.0f, 95.0f);
      points.push_back(p);
    }
    surface->build();
  }
  NavService& nav() { return world.service<NavService>(); }
};

// Built on the first call, which each benchmark makes before its timed loop, so the construction
// is not measured. Google Benchmark may call a function several times to settle its iteration
// count, and all those calls share this level.
Level& level() {
  static Level l;
  return l;
}

// The same query done by hand on Detour, as a caller without our service would.
struct RawDetour {
  dtNavMeshQuery* query = dtAllocNavMeshQuery();
  dtQueryFilter filter;
  std::array<dtPolyRef, 1024> polys{};
  std::array<float, 256 * 3> corners{};
  std::array<unsigned char, 256> flags{};
  std::array<dtPolyRef, 256> refs{};
  explicit RawDetour(const dtNavMesh* mesh) {
    query->init(mesh, 4096);
    // Detour lets a polygon through when it has at least one included flag and no excluded one, so
    // this accepts every polygon that has a flag set.
    filter.setIncludeFlags(0xffff);
    filter.setExcludeFlags(0);
  }
  ~RawDetour() { dtFreeNavMeshQuery(query); }

  // Finds the nearest point within d of p and the bit of its area, so area 3 gives mask 8. When it
  // returns false, out may already have been written.
  bool sample(const Vector3& p, float d, Vector3& out, int& mask) {
    const float c[3] = {p.x, p.y, p.z}, ext[3] = {d, d, d};
    dtPolyRef ref = 0;
    float n[3];
    query->findNearestPoly(c, ext, &filter, &ref, n);
    if (!ref) return false;
    out = {n[0], n[1], n[2]};
    // The search covers a box, whose corners lie farther off than d: about 3.46 m for d = 2. This
    // check cuts it down to a sphere.
    if (Vector3::distance(p, out) > d) return false;
    const dtMeshTile* tile;
    const dtPoly* poly;
    query->getAttachedNavMesh()->getTileAndPolyByRef(ref, &tile, &poly);
    mask = 1 << poly->getArea();
    return true;
  }

  // Returns the number of corners, or 0 when either end has no polygon within 2 m on each axis or
  // no path comes back.
  int path(const Vector3& a, const Vector3& b) {
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, ext[3] = {2, 2, 2};
    dtPolyRef r0 = 0, r1 = 0;
    float s[3], e[3];
    query->findNearestPoly(pa, ext, &filter, &r0, s);
    query->findNearestPoly(pb, ext, &filter, &r1, e);
    if (!r0 || !r1) return 0;
    int n = 0;
    query->findPath(r0, r1, s, e, &filter, polys.data(), &n, static_cast<int>(polys.size()));
    if (!n) return 0;
    float t[3] = {e[0], e[1], e[2]};
    // Detour gives a partial path when the goal cannot be reached. The last polygon is then not
    // the goal's, and the end point is pulled onto it so that the corners end inside the corridor.
    if (polys[static_cast<size_t>(n - 1)] != r1) query->closestPointOnPoly(polys[static_cast<size_t>(n - 1)], e, t, nullptr);
    int nc = 0;
    // The limit of 256 corners matches the sizes of corners, flags and refs. Raise them together.
    query->findStraightPath(s, t, polys.data(), n, corners.data(), flags.data(), refs.data(), &nc, 256, 0);
    return nc;
  }
};

double ns(Clock::duration d) { return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()); }

void BM_BuildFloor200m400Boxes(benchmark::State& state) {
  Level& l = level();
  for (auto _ : state) l.surface->build();
  state.counters["tiles"] = l.surface->tileCount();
  state.counters["polygons"] = l.surface->polygonCount();
}
BENCHMARK(BM_BuildFloor200m400Boxes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RebuildOneTile(benchmark::State& state) {
  Level& l = level();
  bool flip = false;
  double backgroundMs = 0;
  int tiles = 0;
  for (auto _ : state) {
    // The box alternates between x = 4.4 and 4.0, so successive rebuilds have a moved box to deal
    // with.
    flip = !flip;
    l.movingBox->transform().setPosition({flip ? 4.4f : 4.0f, 0.5f, 4.0f});
    l.surface->rebuild();
    // Waits for the rebuild to finish, so the timed loop covers all of it and the figures read
    // below belong to this rebuild.
    l.nav().finishBuilds();
    backgroundMs += l.surface->lastBuildMilliseconds();
    tiles = l.surface->lastTilesBuilt();
  }
  state.counters["tiles"] = tiles;
  state.counters["background_ms"] = backgroundMs / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RebuildOneTile)->Unit(benchmark::kMillisecond);

// Both sides in one run over the same points: ours, then Detour's, a few rounds each.
void BM_SampleOursVsDetour(benchmark::State& state) {
  Level& l = level();
  RawDetour raw(l.surface->detourMesh());
  NavService& nav = l.nav();
  NavHit hit;
  Vector3 out;
  int mask = 0, hits = 0;
  // An untimed round first, so that memory taken on first use does not show up in the counts.
  for (const Vector3& p : l.points) hits += nav.samplePosition(p, hit, 2, -1);  // warm
  Clock::duration ours{}, theirs{};
  long long allocs = 0, queries = 0;
  for (auto _ : state) {
    long long a0 = gAllocations.load();
    auto t0 = Clock::now();
    for (const Vector3& p : l.points) hits += nav.samplePosition(p, hit, 2, -1);
    auto t1 = Clock::now();
    // Read before Detour's round starts, so only the service's allocations are added.
    allocs += gAllocations.load() - a0;
    for (const Vector3& p : l.points) hits += raw.sample(p, 2, out, mask);
    auto t2 = Clock::now();
    ours += t1 - t0;
    theirs += t2 - t1;
    queries += static_cast<long long>(l.points.size());
  }
  benchmark::DoNotOptimize(hits);
  state.counters["ours_ns"] = ns(ours) / static_cast<double>(queries);
  state.counters["detour_ns"] = ns(theirs) / static_cast<double>(queries);
  // Above 1 the service is slower: 300 ns against 250 ns gives 1.2. Both sides ran the same number
  // of queries, so the totals can be divided directly.
  state.counters["ratio"] = ns(ours) / ns(theirs);
  state.counters["allocs_per_query"] = static_cast<double>(allocs) / static_cast<double>(queries);
}
BENCHMARK(BM_SampleOursVsDetour)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PathOursVsDetour(benchmark::State& state) {
  Level& l = level();
  RawDetour raw(l.surface->detourMesh());
  NavService& nav = l.nav();
  NavPath path;
  // Pairs 20 to 60 m apart.
  std::vector<std::pair<Vector3, Vector3>> pairs;
  // Neighbours in the list are paired, since the points are in random order. Those that coincide
  // or lie too close fall out by distance, and at most 256 pairs are kept.
  for (size_t i = 0; i + 1 < l.points.size() && pairs.size() < 256; ++i) {
    float d = Vector3::distance(l.points[i], l.points[i + 1]);
    if (d > 20 && d < 60) pairs.emplace_back(l.points[i], l.points[i + 1]);
  }
  long long corners = 0;
  for (auto& [a, b] : pairs) corners += nav.calculatePath(a, b, -1, path);  // warm
  Clock::duration ours{}, theirs{};
  long long allocs = 0, queries = 0;
  for (auto _ : state) {
    long long a0 = gAllocations.load();
    auto t0 = Clock::now();
    // Corners are added up on both sides, so that neither side's results go unused.
    for (auto& [a, b] : pairs) corners += nav.calculatePath(a, b, -1, path) ? static_cast<long long>(path.corners.size()) : 0;
    auto t1 = Clock::now();
    allocs += gAllocations.load() - a0;
    for (auto& [a, b] : pairs) corners += raw.path(a, b);
    auto t2 = Clock::now();
    ours += t1 - t0;
    theirs += t2 - t1;
    queries += static_cast<long long>(pairs.size());
  }
  benchmark::DoNotOptimize(corners);
  state.counters["ours_us"] = ns(ours) / 1000.0 / static_cast<double>(queries);
  state.counters["detour_us"] = ns(theirs) / 1000.0 / static_cast<double>(queries);
  state.counters["ratio"] = ns(ours) / ns(theirs);
  state.counters["allocs_per_query"] = static_cast<double>(allocs) / static_cast<double>(queries);
}
BENCHMARK(BM_PathOursVsDetour)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// One navigation step of 100 agents, each walking on to another point when it gets there.
void BM_Crowd100(benchmark::State& state) {
  Level& l = level();
  std::vector<NavAgent*> agents;
  std::mt19937 rng(11);
  std::uniform_int_distribution<size_t> pick(0, l.points.size() - 1);
  // A crowd in the middle of the floor, 40 m across, so that agents meet.
  std::vector<Vector3> near;
  // Snapped coordinates are multiples of 10, so those that pass are -10, 0 and 10, and starts and
  // goals fall on at most nine spots.
  for (const Vector3& p : l.points)
    if (std::fabs(p.x) < 20 && std::fabs(p.z) < 20) near.push_back(p);
  std::uniform_int_distribution<size_t> pickNear(0, near.size() - 1);
  for (int i = 0; i < 100; ++i) {
    Node* n = l.world.createNode("Agent");
    // The offset spreads out agents that drew the same spot: agent 37 is moved by 2.1 m in x and
    // 0.9 m in z.
    n->transform().setPosition(near[pickNear(rng)] + Vector3{(i % 10) * 0.3f, 0, (i / 10) * 0.3f});
    agents.push_back(n->add<NavAgent>());
  }
  l.world.frame(1.0f / 60.0f);
  for (NavAgent* a : agents) a->setDestination(near[pickNear(rng)]);
  std::vector<double> steps;
  NavService& nav = l.nav();
  for (auto _ : state) {
    // New goals are handed out before the clock is read, so the median and p95 leave this out. An
    // agent still waiting for its path is passed over before its remaining distance is asked for.
    for (NavAgent* a : agents)
      if (!a->pathPending() && a->remainingDistance() < 0.5f) a->setDestination(near[pickNear(rng)]);
    // The loop calls the navigation step without a world frame, so the frame length has to be set
    // by hand.
    l.world.time().frameDelta = 1.0f / 60.0f;
    auto t0 = Clock::now();
    nav.step();
    steps.push_back(ns(Clock::now() - t0) / 1000.0);
  }
  std::sort(steps.begin(), steps.end());
  state.counters["median_us"] = steps[steps.size() / 2];
  // With the fixed 1200 iterations the sorted list gives index 600 for the median and 1140 for the
  // 95th percentile.
  state.counters["p95_us"] = steps[steps.size() * 95 / 100];
  // The level outlives this benchmark, so agents left behind would still be in the crowd on a
  // later call.
  for (NavAgent* a : agents) l.world.destroy(&a->node());
  l.world.frame(1.0f / 60.0f);
}
BENCHMARK(BM_Crowd100)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace

BENCHMARK_MAIN();
