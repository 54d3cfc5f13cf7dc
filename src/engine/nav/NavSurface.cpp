// Navigation surfaces: the whole build, the background rebuild of changed tiles, and the step
// that puts rebuilt tiles in a few at a time.
#include "engine/nav/NavSurface.h"

#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavService.h"

namespace engine {

using namespace nav_detail;

// Keeps a tiled navigation mesh for a surface, with its crowd and query filters, in a SurfaceState
// that is created on first need. build() collects geometry, makes the tiles on the calling thread
// and installs a new mesh at once. rebuild() just sets a flag, which stepBuilds() turns into a
// background job through startRebuild(). When that job is ready, a later step either installs a
// fresh mesh or queues the tiles in pending and puts them into the live mesh within a time budget.
// The sources recorded with the mesh decide which tiles the next rebuild makes.
BR_DESCRIBE(NavSurface) {
  d.field("agentTypeID", &NavSurface::agentTypeID);
  d.field("collectObjects", &NavSurface::collectObjects);
  d.field("center", &NavSurface::center);
  d.field("size", &NavSurface::size);
  d.field("layerMask", &NavSurface::layerMask);
  d.field("useGeometry", &NavSurface::useGeometry);
  d.field("defaultArea", &NavSurface::defaultArea);
  d.field("voxelSize", &NavSurface::voxelSize);
  d.field("tileSize", &NavSurface::tileSize);
  // The two names differ in timing: BuildNavMesh files an ask for a later step, Build does the
  // work before it returns.
  d.method("BuildNavMesh", &NavSurface::BuildNavMesh);
  d.method("Build", &NavSurface::build);
}

BR_DESCRIBE(NavModifier) {
  d.field("ignoreFromBuild", &NavModifier::ignoreFromBuild);
  d.field("overrideArea", &NavModifier::overrideArea);
  d.field("area", &NavModifier::area);
}

namespace nav_detail {

SurfaceState::~SurfaceState() {
  // The worker runs on the BuildJob through a raw pointer, so the job must finish before its
  // memory goes. Setting cancel comes first, then the wait.
  if (job) {
    job->cancel = true;
    if (job->done.valid()) job->done.wait();
  }
  dropCrowd();
}

// Filter slots live inside the crowd, so their count goes back to zero with it and masks claim
// slots anew in the next crowd.
void SurfaceState::dropCrowd() {
  dtFreeCrowd(crowd);
  crowd = nullptr;
  crowdCapacity = 0;
  crowdAgents.clear();
  filterCount = 0;
}

// A crowd grows by replacement: with room for 64, a request for 50 keeps it, while 65 frees it and
// makes a new one with an empty agent table. Slot numbers from before are then void. On a failed
// init the old crowd is gone too and crowd stays null.
bool SurfaceState::ensureCrowd(int capacity) {
  if (crowd && crowdCapacity >= capacity) return true;
  if (!mesh) return false;
  dropCrowd();
  crowd = dtAllocCrowd();
  if (!crowd || !crowd->init(capacity, static_cast<float>(kMaxCrowdRadius), mesh->nav)) {
    dtFreeCrowd(crowd);
    crowd = nullptr;
    return false;
  }
  crowdCapacity = capacity;
  crowdAgents.assign(static_cast<size_t>(capacity), nullptr);
  // Avoidance effort by level: low, medium, good (the sample settings of the library).
  dtObstacleAvoidanceParams p = *crowd->getObstacleAvoidanceParams(0);
  // Columns are divisions, rings and depth; the row number is the crowd's parameter slot. The
  // other settings come from a copy of slot 0, which the first pass then overwrites.
  const unsigned char levels[3][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}};
  for (int i = 0; i < 3; ++i) {
    p.velBias = 0.5f;
    p.adaptiveDivs = levels[i][0];
    p.adaptiveRings = levels[i][1];
    p.adaptiveDepth = levels[i][2];
    crowd->setObstacleAvoidanceParams(i, &p);
  }
  return true;
}

// Finds the crowd filter for an area mask, or claims the next free slot and sets it up. Agents
// with equal masks share a slot, and its number holds until dropCrowd().
int SurfaceState::filterSlot(int mask, NavService& svc) {
  for (int i = 0; i < filterCount; ++i)
    if (filterMasks[static_cast<size_t>(i)] == mask) return i;
  if (!crowd) return 0;
  if (filterCount >= DT_CROWD_MAX_QUERY_FILTER_TYPE) {
    if (!warnedFilters)
      Log::warning("navigation: more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                   " different agent area masks on one surface; further agents use the first");
    warnedFilters = true;
    return 0;
  }
  int i = filterCount++;
  filterMasks[static_cast<size_t>(i)] = mask;
  setupFilter(*crowd->getEditableFilter(i), svc, mask);
  return i;
}

// Rewrites the filters in place, so slot numbers already handed to agents stay good.
void SurfaceState::refreshFilters(NavService& svc) {
  setupFilter(filter, svc, navarea::kAllAreas);
  if (!crowd) return;
  for (int i = 0; i < filterCount; ++i) setupFilter(*crowd->getEditableFilter(i), svc, filterMasks[static_cast<size_t>(i)]);
}

}  // namespace nav_detail

// These are defaulted here because the header only forward-declares SurfaceState, and the
// unique_ptr holding it needs the complete type to delete it. A copied surface starts with no
// state.
NavSurface::NavSurface() = default;
NavSurface::NavSurface(const NavSurface& o) = default;
NavSurface::~NavSurface() = default;

SurfaceState& NavSurface::ensureState() {
  if (!state_.p) {
    state_.p = std::make_unique<SurfaceState>();
    state_.p->owner = this;
  }
  return *state_.p;
}

void NavSurface::onEnable() { world().service<NavService>().add(this); }

void NavSurface::onDisable() {
  if (auto* s = world().findService<NavService>()) s->remove(this);
}

// The service is told to drop the surface before the state is freed, so its steps don't come upon
// a surface being torn down.
void NavSurface::onDestroy() {
  onDisable();
  // The background build holds only its own snapshot; it is told to stop and waited for here.
  state_.p.reset();
}

namespace {

float msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Maps source keys to bounds. The bounds are kept so that, once an object has gone, startRebuild()
// still knows which tiles it used to cover.
std::unordered_map<std::uint64_t, Bounds3> sourceMap(const Geometry& g) {
  std::unordered_map<std::uint64_t, Bounds3> m;
  m.reserve(g.sources.size());
  for (const Source& s : g.sources) m[s.key] = {s.bmin, s.bmax};
  return m;
}

void allTiles(const BuildConfig& cfg, const Geometry& g, std::vector<TileKey>& out) {
  if (g.empty()) return;
  float tw = cfg.tileWorld();
  Vector3 lo = g.bmin, hi = g.bmax;
  if (cfg.clip) {
    lo = Vector3::max(lo, cfg.clipMin);
    hi = Vector3::min(hi, cfg.clipMax);
  }
  if (lo.x > hi.x || lo.z > hi.z) return;
  // Floor, not truncation, keeps negative coordinates in the right tile: with tiles 5 m wide, x
  // from -1 to 12 gives columns -1 to 2, four in all. The tile's y runs along world z.
  int x0 = static_cast<int>(std::floor(lo.x / tw)), x1 = static_cast<int>(std::floor(hi.x / tw));
  int y0 = static_cast<int>(std::floor(lo.z / tw)), y1 = static_cast<int>(std::floor(hi.z / tw));
  // A span of more than 4097 tiles on either axis yields no tiles at all; this also keeps the
  // product below within int.
  if (x1 - x0 > 4096 || y1 - y0 > 4096) return;
  out.reserve(static_cast<size_t>((x1 - x0 + 1) * (y1 - y0 + 1)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) out.push_back({x, y});
}

// Puts a fresh mesh in place of the old: agents leave the old crowd and find the new mesh at
// the next step, at the nearest point to where they stood.
bool installFresh(NavSurface& s, SurfaceState& st, BuildJob& job, NavService& svc) {
  // The new mesh is set up beside the old one, so a failed init leaves the old mesh, its agents
  // and its cuts as they were.
  auto m = std::make_unique<TiledMesh>();
  std::string error;
  if (!m->init(job.cfg, &svc, error)) {
    Log::error("navigation surface " + s.node().path() + ": " + error);
    return false;
  }
  svc.detachAgents(s);
  // Cuts noted for this surface belong to the mesh about to be replaced; those on other surfaces
  // stay.
  for (NavObstacle* o : svc.obstacles()) {
    auto& cuts = o->runtime().cuts;
    std::erase_if(cuts, [&](const NavObstacle::Runtime::Cut& c) { return c.surface == &s; });
  }
  // Tiles still queued from an earlier rebuild would otherwise be put over the new ones by a later
  // step.
  st.pending.clear();
  st.mesh = std::move(m);
  for (TileData& t : job.results) st.mesh->putTile(t);
  if (job.geometry) st.mesh->builtSources = sourceMap(*job.geometry);
  st.refreshFilters(svc);
  return true;
}

// Warns once per empty spell: geometry turning up again rearms the warning.
void warnIfEmpty(NavSurface& s, SurfaceState& st, const Geometry& g) {
  if (!g.empty()) {
    st.warnedEmpty = false;
    return;
  }
  if (!st.warnedEmpty)
    Log::warning("navigation surface " + s.node().path() + ": no geometry to build from; the mesh is empty");
  st.warnedEmpty = true;
}

}  // namespace

void NavSurface::build() {
  NavService& svc = world().service<NavService>();
  SurfaceState& st = ensureState();
  st.initialDone = true;
  st.rebuildAsked = false;
  // A running job is stopped and its result thrown away, since stepBuilds() would otherwise put
  // its older tiles into the mesh made here.
  if (st.job) {
    st.job->cancel = true;
    if (st.job->done.valid()) st.job->done.wait();
    st.job.reset();
  }
  auto t0 = std::chrono::steady_clock::now();
  svc.refreshLinks();
  BuildJob job;
  job.cfg = configFor(*this, svc);
  auto geometry = collectGeometry(*this, svc, job.cfg);
  warnIfEmpty(*this, st, *geometry);
  job.geometry = geometry;
  job.freshMesh = true;
  allTiles(job.cfg, *geometry, job.tiles);
  job.run();
  installFresh(*this, st, job, svc);
  st.lastTiles = static_cast<int>(job.tiles.size());
  ++st.builds;
  st.lastMs = msSince(t0);
}

void NavSurface::rebuild() { ensureState().rebuildAsked = true; }

bool NavSurface::buildPending() const {
  const SurfaceState* st = state_.p.get();
  return st && (st->rebuildAsked || st->job || !st->pending.empty());
}

bool NavSurface::hasMesh() const { return state_.p && state_.p->mesh; }

int NavSurface::tileCount() const { return hasMesh() ? state_.p->mesh->tileCount() : 0; }
int NavSurface::polygonCount() const { return hasMesh() ? state_.p->mesh->polygonCount() : 0; }
float NavSurface::lastBuildMilliseconds() const { return state_.p ? state_.p->lastMs : 0.0f; }
int NavSurface::buildsStarted() const { return state_.p ? state_.p->builds : 0; }
int NavSurface::lastTilesBuilt() const { return state_.p ? state_.p->lastTiles : 0; }
dtNavMesh* NavSurface::detourMesh() { return hasMesh() ? state_.p->mesh->nav : nullptr; }

// Surface-only queries go through the service with this surface alone in view.
bool NavSurface::samplePosition(const Vector3& p, NavHit& hit, float maxDistance, int areaMask) {
  NavService& svc = world().service<NavService>();
  return svc.onlySurface(this, [&] { return svc.samplePosition(p, hit, maxDistance, areaMask); });
}

bool NavSurface::calculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path) {
  NavService& svc = world().service<NavService>();
  return svc.onlySurface(this, [&] { return svc.calculatePath(from, to, areaMask, path); });
}

bool NavSurface::raycast(const Vector3& from, const Vector3& to, NavHit& hit, int areaMask) {
  NavService& svc = world().service<NavService>();
  return svc.onlySurface(this, [&] { return svc.raycast(from, to, hit, areaMask); });
}

// ---- the service's build step ----

void NavService::startRebuild(NavSurface& s) {
  // Needs an existing state and no running job, both of which stepBuilds() checks. Geometry is
  // collected here on the calling thread; just run() goes to the background.
  SurfaceState& st = *s.state();
  auto job = std::make_unique<BuildJob>();
  job->cfg = configFor(s, *this);
  auto geometry = collectGeometry(s, *this, job->cfg);
  warnIfEmpty(s, st, *geometry);
  job->geometry = geometry;
  if (!st.mesh || !job->cfg.sameGrid(st.mesh->cfg)) {
    // A new grid (the agent type or the voxel settings changed): every tile again, into a new mesh.
    job->freshMesh = true;
    allTiles(job->cfg, *geometry, job->tiles);
  } else {
    // Only tiles under objects that appeared, went or changed (old and new places both).
    const auto& old = st.mesh->builtSources;
    std::unordered_map<std::uint64_t, bool> seen;
    seen.reserve(geometry->sources.size());
    // Sources are compared by key alone, so a change shows as one key gone and another new. If key
    // 7 at x 0 to 1 becomes key 9 at x 10 to 11, this loop adds the tiles around 10 to 11 and the
    // next one those around 0 to 1.
    for (const Source& src : geometry->sources) {
      seen[src.key] = true;
      if (!old.count(src.key)) tilesTouching(job->cfg, src.bmin, src.bmax, job->tiles);
    }
    for (const auto& [key, b] : old)
      if (!seen.count(key)) tilesTouching(job->cfg, b.min, b.max, job->tiles);
    // Keys may differ without touching a tile, so the record is still renewed; otherwise the same
    // differences would turn up again next time.
    if (job->tiles.empty()) {
      st.mesh->builtSources = sourceMap(*geometry);
      return;  // nothing changed
    }
  }
  ++st.builds;
  st.lastTiles = static_cast<int>(job->tiles.size());
  BuildJob* j = job.get();
  // The raw pointer stays valid when the unique_ptr moves below, as the job itself stays put on
  // the heap. launch::async forces a real thread; a deferred task would not run until someone
  // waited for it.
  j->done = std::async(std::launch::async, [j] { j->run(); });
  st.job = std::move(job);
}

void NavService::stepBuilds() {
  using clock = std::chrono::steady_clock;
  // In lockstep the outcome must not hang on thread speed: a job started in one step is waited for
  // in the next, and its tiles go in together without a time limit.
  const bool sync = syncWhenHeadless && world_.lockstep();
  const float budget = sync ? INFINITY : tileBudgetMilliseconds;
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    NavSurface& s = *surfaces_[i];
    SurfaceState* st = s.state();
    if (!st) continue;
    st->putThisStep.clear();
    if (sync && st->job && st->job->done.valid()) st->job->done.wait();
    if (st->job && st->job->ready()) {
      // Taking the job out of the state first leaves the slot free, so a waiting ask can start in
      // this same step.
      std::unique_ptr<BuildJob> job = std::move(st->job);
      // get() rethrows here anything thrown on the worker.
      if (job->done.valid()) job->done.get();
      if (job->freshMesh || !st->mesh) {
        installFresh(s, *st, *job, *this);
      } else {
        // Appending keeps the order of rebuilds, so where two made the same tile the newer one
        // goes in last.
        for (TileData& t : job->results) st->pending.push_back(std::move(t));
        if (job->geometry) st->mesh->builtSources = sourceMap(*job->geometry);
      }
      st->lastMs = job->milliseconds;
    }
    // At most one rebuild starts a frame; asks made while one runs wait for it.
    if (st->rebuildAsked && !st->job) {
      st->rebuildAsked = false;
      startRebuild(s);
    }
  }
  // The clock starts after the loop above, so waiting for jobs and installing whole meshes don't
  // use up the tile budget.
  auto t0 = clock::now();
  bool putOne = false;
  for (NavSurface* s : surfaces_) {
    SurfaceState* st = s->state();
    if (!st || !st->mesh) continue;
    float tw = st->mesh->cfg.tileWorld();
    while (!st->pending.empty()) {
      // The budget is shared by the surfaces, but one tile goes in even when it is zero, so the
      // queue keeps moving. With 2 ms and tiles taking 1.5 ms, the checks see 1.5 and then 3, so
      // two go in and the rest wait.
      if (putOne && msSince(t0) >= budget) return;
      TileData t = std::move(st->pending.front());
      st->pending.pop_front();
      st->mesh->putTile(t);
      Vector3 lo{static_cast<float>(t.tx) * tw, -INFINITY, static_cast<float>(t.ty) * tw};
      st->putThisStep.push_back({lo, lo + Vector3{tw, 0, tw}});
      putOne = true;
    }
  }
}

}  // namespace engine
