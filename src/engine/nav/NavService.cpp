/*
 * Keeps the lists of registered surfaces, agents, links and obstacles, and answers mesh questions
 * by asking the surfaces' Detour meshes. A point, path or ray query first makes sure meshes exist,
 * then fetches the filter for its area mask, then goes through the surfaces that match the agent
 * type. The filter and the polygon and corner buffers live in one shared state object that queries
 * overwrite, so two of them must not run at the same time. Changing an area cost or giving an area
 * its flag bit marks that filter stale and refreshes the surfaces' own filters. Removing a
 * component also takes its traces out of the crowds, tile caches and link records that still refer
 * to it.
 */
#include "engine/nav/NavService.h"

#include <cfloat>

#include "engine/core/Log.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavSurface.h"
#include "engine/render/DebugDraw.h"

namespace engine {

using namespace nav_detail;

const char* toString(NavPathStatus s) {
  switch (s) {
    case NavPathStatus::Complete: return "complete";
    case NavPathStatus::Partial: return "partial";
    case NavPathStatus::Invalid: break;
  }
  return "invalid";
}

// Sums the straight pieces between neighbouring corners, so a path with no corner or just one has
// length 0. Corners (0,0,0), (3,0,0), (3,0,4) give 3 + 4 = 7.
float NavPath::length() const {
  float d = 0;
  for (size_t i = 1; i < corners.size(); ++i) d += Vector3::distance(corners[i - 1], corners[i]);
  return d;
}

namespace nav_detail {

// Turns an area mask into the terms Detour understands: include flags decide which polygons may be
// entered, costs decide which of them are preferred. Nothing is excluded by flag, so an area is
// kept out only by lacking an include bit.
void setupFilter(dtQueryFilter& f, NavService& svc, int mask) {
  f.setIncludeFlags(svc.flagsForMask(mask));
  f.setExcludeFlags(0);
  for (int a = 0; a < navarea::kCount; ++a) f.setAreaCost(a, svc.areaCost(a));
}

int polyArea(const dtNavMesh& nav, dtPolyRef ref) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  // A reference can go stale when its tile is replaced; such a polygon is reported as plain
  // walkable, so callers get a valid area number in every case.
  if (dtStatusFailed(nav.getTileAndPolyByRef(ref, &tile, &poly)) || !poly) return navarea::kWalkable;
  return poly->getArea();
}

}  // namespace nav_detail

NavService::NavService(World& world) : world_(world), st_(std::make_unique<ServiceState>()) {
  // The hook captures this, so the destructor has to take it out before the service goes away.
  hook_ = world_.addHook(Phase::Navigation, [this] { step(); });
  costs_.fill(1.0f);
  // Detour multiplies the distance travelled by the cost: 3 m of jump area weigh as much as 6 m of
  // ordinary ground.
  costs_[navarea::kJump] = 2.0f;
  areaNames_[navarea::kWalkable] = "Walkable";
  areaNames_[navarea::kNotWalkable] = "Not Walkable";
  areaNames_[navarea::kJump] = "Jump";
  // Minus one means no flag bit yet; zero could not serve, being a real bit.
  areaFlagBit_.fill(-1);
  // Ids are positions in this list, so the default type takes id 0.
  agentTypes_.push_back(NavAgentType{});
}

NavService::~NavService() {
  world_.removeHook(hook_);
  // The debug draw service may already be gone (services go in reverse order of making).
  if (debugPainter_)
    if (auto* dd = world_.findService<DebugDraw>()) dd->removePainter(debugPainter_);
}

// ---- areas ----

void NavService::setAreaCost(int area, float cost) {
  if (area < 0 || area >= navarea::kCount) {
    Log::error("navigation: no area " + std::to_string(area) + " (areas are 0 to 31)");
    return;
  }
  // Written as a negated comparison so that NaN is refused as well; the second test stops
  // infinity.
  if (!(cost >= 1.0f) || !std::isfinite(cost)) {
    // Detour's search needs costs of at least one to find shortest paths.
    Log::error("navigation: area cost " + formatFloat(cost) + " refused; costs are 1 or more");
    return;
  }
  costs_[static_cast<size_t>(area)] = cost;
  // The cached query filter and the filters held by the surfaces carry copies of the costs, so
  // both must be brought up to date or they would go on using the old price.
  st_->filterValid = false;
  for (NavSurface* s : surfaces_)
    if (SurfaceState* ss = s->state()) ss->refreshFilters(*this);
}

float NavService::areaCost(int area) const {
  return area >= 0 && area < navarea::kCount ? costs_[static_cast<size_t>(area)] : 1.0f;
}

void NavService::setAreaName(int area, std::string name) {
  if (area >= 0 && area < navarea::kCount) areaNames_[static_cast<size_t>(area)] = std::move(name);
}

const std::string& NavService::areaName(int area) const {
  static const std::string none;
  return area >= 0 && area < navarea::kCount ? areaNames_[static_cast<size_t>(area)] : none;
}

int NavService::areaFromName(std::string_view name) const {
  // Unnamed areas are skipped, so looking up an empty name gives -1 and not the first free area.
  // If two areas share a name, the lower number wins.
  for (int a = 0; a < navarea::kCount; ++a)
    if (!areaNames_[static_cast<size_t>(a)].empty() && areaNames_[static_cast<size_t>(a)] == name) return a;
  return -1;
}

// Hands out bits on first use, in the order areas are asked for and not by area number. Areas out
// of range are clamped to the nearest valid one.
unsigned short NavService::flagForArea(int area) {
  area = std::clamp(area, 0, navarea::kCount - 1);
  signed char& bit = areaFlagBit_[static_cast<size_t>(area)];
  if (bit < 0) {
    if (nextFlagBit_ < 16) {
      bit = static_cast<signed char>(nextFlagBit_++);
    } else {
      // Detour filters polygons by 16 flag bits; past 16 areas in use, some must share one.
      bit = static_cast<signed char>(area % 16);
      if (!warnedFlags_)
        Log::warning("navigation: more than 16 areas in use; area " + std::to_string(area) +
                     " shares its filter bit, so masks cannot tell it from another");
      warnedFlags_ = true;
    }
    // Masks that name this area now translate to more flags than before, so filters made earlier
    // would still shut its polygons out.
    st_->filterValid = false;
    for (NavSurface* s : surfaces_)
      if (SurfaceState* ss = s->state()) ss->refreshFilters(*this);
  }
  return static_cast<unsigned short>(1u << bit);
}

// Translates area bits into flag bits. Areas that have no flag bit yet add nothing, which is why a
// new bit must invalidate the filters. Working unsigned keeps the test for area 31 well defined,
// and a mask of -1 selects every area.
unsigned short NavService::flagsForMask(int mask) const {
  unsigned flags = 0;
  auto m = static_cast<unsigned>(mask);
  for (int a = 0; a < navarea::kCount; ++a)
    if ((m & (1u << a)) && areaFlagBit_[static_cast<size_t>(a)] >= 0) flags |= 1u << areaFlagBit_[static_cast<size_t>(a)];
  return static_cast<unsigned short>(flags);
}

// ---- agent types ----

int NavService::addAgentType(const NavAgentType& t) {
  agentTypes_.push_back(t);
  return static_cast<int>(agentTypes_.size()) - 1;
}

// The pointer goes into a vector, so adding another type may leave it dangling; keep the id
// instead.
const NavAgentType* NavService::agentType(int id) const {
  return id >= 0 && id < static_cast<int>(agentTypes_.size()) ? &agentTypes_[static_cast<size_t>(id)] : nullptr;
}

// ---- registration ----

void NavService::add(NavSurface* s) {
  if (std::find(surfaces_.begin(), surfaces_.end(), s) == surfaces_.end()) surfaces_.push_back(s);
}

void NavService::remove(NavSurface* s) {
  if (std::find(surfaces_.begin(), surfaces_.end(), s) == surfaces_.end()) return;
  detachAgents(*s);
  // Its cuts go out of its tile cache now, so a later enable starts clean.
  if (SurfaceState* st = s->state(); st && st->mesh) {
    for (NavObstacle* o : obstacles_) {
      auto& cuts = o->runtime().cuts;
      for (auto& c : cuts)
        if (c.surface == s) st->mesh->cache->removeObstacle(c.ref);
      std::erase_if(cuts, [s](const NavObstacle::Runtime::Cut& c) { return c.surface == s; });
    }
    bool done = false;
    // Removing an obstacle only queues a request, and the tile cache rebuilds at most one tile per
    // update. The loop therefore runs until the cache reports it is done, with 256 as a bound so
    // it cannot spin forever.
    for (int i = 0; i < 256 && !done; ++i) st->mesh->cache->update(0, st->mesh->nav, &done);
  }
  std::erase(surfaces_, s);
}

void NavService::add(NavAgent* a) {
  if (std::find(agents_.begin(), agents_.end(), a) == agents_.end()) agents_.push_back(a);
  a->runtime().registered = true;
}

void NavService::remove(NavAgent* a) {
  auto& rt = a->runtime();
  if (rt.surface && rt.crowdIndex >= 0)
    if (SurfaceState* st = rt.surface->state(); st && st->crowd) {
      st->crowd->removeAgent(rt.crowdIndex);
      // The crowd may give this index to a newcomer, so the slot must not go on pointing at the
      // departed agent.
      if (rt.crowdIndex < static_cast<int>(st->crowdAgents.size())) st->crowdAgents[static_cast<size_t>(rt.crowdIndex)] = nullptr;
    }
  rt.surface = nullptr;
  rt.crowdIndex = -1;
  rt.registered = false;
  rt.onLink = rt.holdingLink = false;
  std::erase(agents_, a);
}

void NavService::add(NavLink* l) {
  if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
  auto& rt = l->runtime();
  rt.registered = true;
  // The id is given once and kept when the link is removed and added again; zero means none yet.
  if (!rt.id) rt.id = nextLinkId_++;
  rt.builtArea = -1;  // the link step puts it into the meshes
}

void NavService::remove(NavLink* l) {
  auto& rt = l->runtime();
  // Only a link that reached the meshes leaves something behind. The ends it was built with are
  // recorded, not its current ones, because those are where the meshes still hold it.
  if (rt.registered && rt.builtArea >= 0) {
    st_->relinkPoints.push_back(rt.builtStart);
    st_->relinkPoints.push_back(rt.builtEnd);
  }
  rt.registered = false;
  std::erase(links_, l);
}

void NavService::add(NavObstacle* o) {
  if (std::find(obstacles_.begin(), obstacles_.end(), o) == obstacles_.end()) obstacles_.push_back(o);
  auto& rt = o->runtime();
  rt.registered = true;
  rt.carved = false;
  // Forgetting the anchor and the still time makes a re-enabled obstacle start its standstill
  // count from nothing.
  rt.anchored = false;
  rt.stillTime = 0;
}

void NavService::remove(NavObstacle* o) {
  auto& rt = o->runtime();
  // Cuts are only queued for removal here; the mesh closes over them when the tile cache is next
  // updated.
  for (auto& c : rt.cuts)
    if (SurfaceState* st = c.surface->state(); st && st->mesh) st->mesh->cache->removeObstacle(c.ref);
  for (auto& s : rt.standIns)
    if (SurfaceState* st = s.surface->state(); st && st->crowd) {
      st->crowd->removeAgent(s.crowdIndex);
      if (s.crowdIndex < static_cast<int>(st->crowdAgents.size())) st->crowdAgents[static_cast<size_t>(s.crowdIndex)] = nullptr;
    }
  rt.cuts.clear();
  rt.standIns.clear();
  rt.registered = false;
  rt.carved = false;
  std::erase(obstacles_, o);
}

// Empties a surface's crowd while leaving its agents registered, so that they can be placed again
// later. The crowd itself goes last, because removing agents still needs it.
void NavService::detachAgents(NavSurface& s) {
  SurfaceState* st = s.state();
  for (NavAgent* a : agents_) {
    auto& rt = a->runtime();
    if (rt.surface != &s) continue;
    if (rt.crowdIndex >= 0 && st && st->crowd) st->crowd->removeAgent(rt.crowdIndex);
    rt.surface = nullptr;
    rt.crowdIndex = -1;
    // An agent that was going somewhere has its destination marked to be asked for again, since
    // the request is lost with the crowd.
    rt.requestPending = rt.hasDestination;
    // An agent holding its link keeps both the link and its state; any other agent in the middle
    // of a link lets go of it.
    if (rt.onLink && !rt.holdingLink) {
      rt.onLink = false;
      rt.link = {};
    }
  }
  for (NavObstacle* o : obstacles_) {
    auto& rt = o->runtime();
    std::erase_if(rt.standIns, [&](const NavObstacle::Runtime::StandIn& x) { return x.surface == &s; });
  }
  if (st) st->dropCrowd();
}

bool NavService::checkFinite(const Vector3& p, const char* what) const {
  if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) return true;
  Log::error(std::string("navigation: ") + what + " " + toString(p) + " is not a finite position; refused");
  return false;
}

// ---- queries ----

const dtQueryFilter& NavService::queryFilterFor(int mask) {
  ServiceState& st = *st_;
  if (!st.filterValid || st.filterMask != mask) {
    setupFilter(st.filter, *this, mask);
    st.filterMask = mask;
    st.filterValid = true;
  }
  return st.filter;
}

bool NavService::samplePosition(const Vector3& p, NavHit& hit, float maxDistance, int areaMask, int agentType) {
  hit = {};
  if (!checkFinite(p, "sample position")) return false;
  // Refuses NaN along with negative distances; zero is allowed.
  if (!(maxDistance >= 0.0f)) {
    Log::error("navigation: sample distance " + formatFloat(maxDistance) + " refused");
    return false;
  }
  ensureBuilt();
  const dtQueryFilter& f = queryFilterFor(areaMask);
  // Keeps the search box finite when the caller passes infinity or a huge distance.
  float d = std::min(maxDistance, 1e6f);
  const float center[3] = {p.x, p.y, p.z}, ext[3] = {d, d, d};
  float best = INFINITY;
  for (NavSurface* s : surfaces_) {
    if ((agentType >= 0 && s->agentTypeID != agentType) || (only_ && s != only_)) continue;
    SurfaceState* ss = s->state();
    if (!ss || !ss->mesh) continue;
    dtPolyRef ref = 0;
    float nearest[3];
    ss->mesh->query->findNearestPoly(center, ext, &f, &ref, nearest);
    if (!ref) continue;
    Vector3 q = fromDt(nearest);
    float dist = Vector3::distance(p, q);
    // Detour searches a box, not a sphere. With maxDistance 2, a point offset by 1.5 on each axis
    // lies in the box but about 2.6 m away, and is dropped here. On a tie the surface registered
    // first stays.
    if (dist > maxDistance || dist >= best) continue;
    best = dist;
    hit.hit = true;
    hit.position = q;
    // The normal is straight up whatever the slope of the polygon.
    hit.normal = Vector3::up();
    hit.distance = dist;
    hit.mask = navarea::maskOf(polyArea(*ss->mesh->nav, ref));
  }
  return hit.hit;
}

bool NavService::calculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path, int agentType) {
  path.clear();
  if (!checkFinite(from, "path start") || !checkFinite(to, "path end")) return false;
  ensureBuilt();
  const dtQueryFilter& f = queryFilterFor(areaMask);
  const float ext[3] = {2, 2, 2};
  const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
  TiledMesh* bestMesh = nullptr;
  dtPolyRef startRef = 0, endRef = 0;
  float startPt[3], endPt[3], best = INFINITY;
  for (NavSurface* s : surfaces_) {
    if ((agentType >= 0 && s->agentTypeID != agentType) || (only_ && s != only_)) continue;
    SurfaceState* ss = s->state();
    if (!ss || !ss->mesh) continue;
    dtPolyRef r0 = 0, r1 = 0;
    float p0[3], p1[3];
    ss->mesh->query->findNearestPoly(a, ext, &f, &r0, p0);
    if (!r0) continue;
    ss->mesh->query->findNearestPoly(b, ext, &f, &r1, p1);
    // Both ends must be found on the same surface, since a path cannot cross from one mesh to
    // another. Among surfaces that have both, the one closest to the start wins; the distance at
    // the end plays no part.
    if (!r1) continue;
    float d = Vector3::distance(from, fromDt(p0));
    if (d >= best) continue;
    best = d;
    bestMesh = ss->mesh.get();
    startRef = r0;
    endRef = r1;
    std::copy(p0, p0 + 3, startPt);
    std::copy(p1, p1 + 3, endPt);
  }
  if (!bestMesh) return false;
  dtNavMeshQuery& q = *bestMesh->query;
  int npolys = 0;
  dtStatus s = q.findPath(startRef, endRef, startPt, endPt, &f, st_->polys.data(), &npolys, kMaxPathPolys);
  if (dtStatusFailed(s) || npolys == 0) return false;
  // Detour also succeeds when it cannot get all the way, returning the polygons towards the
  // closest one it reached. A last polygon other than the end polygon gives that away, including
  // when the buffer filled up first.
  bool partial = st_->polys[static_cast<size_t>(npolys - 1)] != endRef || dtStatusDetail(s, DT_PARTIAL_RESULT);
  float target[3] = {endPt[0], endPt[1], endPt[2]};
  // The straight path has to end inside the corridor, so the goal is pulled onto the last polygon
  // reached.
  if (partial) q.closestPointOnPoly(st_->polys[static_cast<size_t>(npolys - 1)], endPt, target, nullptr);
  int n = 0;
  // Pulls the polygon corridor tight into corner points, three floats to each corner.
  q.findStraightPath(startPt, target, st_->polys.data(), npolys, st_->corners.data(), st_->cornerFlags.data(),
                     st_->cornerRefs.data(), &n, kMaxCorners, 0);
  if (n == 0) return false;
  path.corners.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) path.corners[static_cast<size_t>(i)] = fromDt(&st_->corners[static_cast<size_t>(i) * 3]);
  path.status = partial ? NavPathStatus::Partial : NavPathStatus::Complete;
  return true;
}

bool NavService::raycast(const Vector3& from, const Vector3& to, NavHit& hit, int areaMask, int agentType) {
  hit = {};
  if (!checkFinite(from, "ray start") || !checkFinite(to, "ray end")) return false;
  ensureBuilt();
  const dtQueryFilter& f = queryFilterFor(areaMask);
  const float ext[3] = {0.5f, 2.0f, 0.5f};
  const float a[3] = {from.x, from.y, from.z};
  TiledMesh* mesh = nullptr;
  dtPolyRef startRef = 0;
  float startPt[3], best = INFINITY;
  for (NavSurface* s : surfaces_) {
    if ((agentType >= 0 && s->agentTypeID != agentType) || (only_ && s != only_)) continue;
    SurfaceState* ss = s->state();
    if (!ss || !ss->mesh) continue;
    dtPolyRef r = 0;
    float p[3];
    ss->mesh->query->findNearestPoly(a, ext, &f, &r, p);
    if (!r) continue;
    float d = Vector3::distance(from, fromDt(p));
    if (d >= best) continue;
    best = d;
    mesh = ss->mesh.get();
    startRef = r;
    std::copy(p, p + 3, startPt);
  }
  if (!mesh) {
    // Off the mesh nothing can be walked: blocked where it starts.
    hit.hit = true;
    hit.position = from;
    return true;
  }
  // Detour's ray ignores height and follows the surface, so the target takes the start's height
  // and only x and z steer.
  const float b[3] = {to.x, startPt[1], to.z};
  dtRaycastHit rh{};
  rh.path = st_->polys.data();
  rh.maxPath = kMaxPathPolys;
  mesh->query->raycast(startRef, startPt, b, &f, 0, &rh, 0);
  dtPolyRef last = rh.pathCount > 0 ? rh.path[rh.pathCount - 1] : startRef;
  Vector3 s0 = fromDt(startPt);
  // A t above 1 means no wall was met. Otherwise t is the fraction covered: from x = 0 towards x =
  // 10 with t = 0.4, the ray stops at x = 4.
  Vector3 end = rh.t > 1.0f ? Vector3{to.x, startPt[1], to.z} : s0 + (Vector3{to.x, startPt[1], to.z} - s0) * rh.t;
  float p[3] = {end.x, end.y, end.z}, h = end.y;
  // The point so far lies at the start's height; this puts it on the mesh, and if the lookup fails
  // the start's height stays.
  if (dtStatusSucceed(mesh->query->getPolyHeight(last, p, &h))) end.y = h;
  hit.position = end;
  hit.distance = Vector3::distance(s0, end);
  hit.mask = navarea::maskOf(polyArea(*mesh->nav, last));
  // Position, distance and mask are filled in even when the ray gets through; only the hit flag
  // and the normal are left unset.
  if (rh.t > 1.0f) return false;
  hit.hit = true;
  hit.normal = fromDt(rh.hitNormal);
  return true;
}

bool NavService::isOnMesh(const Vector3& p, int areaMask, float verticalReach, int agentType) {
  if (!checkFinite(p, "point")) return false;
  ensureBuilt();
  const dtQueryFilter& f = queryFilterFor(areaMask);
  float reach = std::clamp(verticalReach, 0.0f, 1e6f);
  // A thin column around p: 5 cm to each side, and as far up and down as the reach.
  const float c[3] = {p.x, p.y, p.z}, ext[3] = {0.05f, reach, 0.05f};
  for (NavSurface* s : surfaces_) {
    if ((agentType >= 0 && s->agentTypeID != agentType) || (only_ && s != only_)) continue;
    SurfaceState* ss = s->state();
    if (!ss || !ss->mesh) continue;
    dtPolyRef ref = 0;
    float nearest[3];
    bool over = false;
    ss->mesh->query->findNearestPoly(c, ext, &f, &ref, nearest, &over);
    // Being over the polygon matters because the column also catches polygons just beside p. With
    // p at height 3, mesh at 2.2 and a reach of 1, the gap of 0.8 passes.
    if (ref && over && std::fabs(nearest[1] - p.y) <= reach) return true;
  }
  return false;
}

bool NavService::hasMesh() {
  ensureBuilt();
  for (NavSurface* s : surfaces_)
    if (s->tileCount() > 0) return true;
  return false;
}

// ---- building ----

void NavService::ensureBuilt() {
  // Going by index stays valid even if a build makes the list grow, where an iterator might not.
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    NavSurface* s = surfaces_[i];
    SurfaceState& st = s->ensureState();
    // Once its first build is marked done, a surface without a mesh is not tried again on every
    // query.
    if (!st.mesh && !st.initialDone) s->build();
  }
}

void NavService::buildAll() {
  for (size_t i = 0; i < surfaces_.size(); ++i) surfaces_[i]->build();
}

void NavService::waitForBuilds() {
  for (NavSurface* s : surfaces_)
    if (SurfaceState* st = s->state(); st && st->job && st->job->done.valid()) st->job->done.wait();
}

void NavService::finishBuilds() {
  // The budget is lifted so that all waiting tiles go in at once, and put back at the end. Several
  // rounds are needed because a step can leave new work behind; after eight, the loop gives up
  // even if some is still pending.
  float budget = tileBudgetMilliseconds;
  tileBudgetMilliseconds = INFINITY;
  for (int round = 0; round < 8 && buildsPending(); ++round) {
    waitForBuilds();
    stepBuilds();
    stepLinks();
  }
  tileBudgetMilliseconds = budget;
}

bool NavService::buildsPending() const {
  for (NavSurface* s : surfaces_)
    if (const SurfaceState* st = s->state(); st && (st->job || st->rebuildAsked || !st->pending.empty()))
      return true;
  return false;
}

NavService::Stats NavService::stats() const {
  Stats s;
  s.surfaces = static_cast<int>(surfaces_.size());
  for (NavSurface* x : surfaces_) {
    s.tiles += x->tileCount();
    s.polygons += x->polygonCount();
    // The slowest of the surfaces' last builds, not their sum: 12 ms and 30 ms report 30.
    s.lastBuildMilliseconds = std::max(s.lastBuildMilliseconds, x->lastBuildMilliseconds());
  }
  s.agents = static_cast<int>(agents_.size());
  s.links = static_cast<int>(links_.size());
  s.obstacles = static_cast<int>(obstacles_.size());
  return s;
}

void NavService::setDebugDraw(bool on) {
  // Without this, switching on twice would add a second painter and lose the id needed to remove
  // the first.
  if (on == debugDraw()) return;
  auto& dd = world_.service<DebugDraw>();
  if (on)
    debugPainter_ = dd.addPainter([this](DebugDraw& d) { paint(d); });
  else {
    dd.removePainter(debugPainter_);
    debugPainter_ = 0;
  }
}

// Order matters: tiles, links and obstacles are handled before the agents, so agents move on the
// mesh as this frame leaves it, not on last frame's.
void NavService::step() {
  float dt = world_.time().frameDelta;
  ensureBuilt();
  stepBuilds();
  stepLinks();
  stepObstacles(dt);
  stepAgents(dt);
}

}  // namespace engine
