// Off-mesh links: the component, and the step that puts links that came, went or moved into
// the tiles under their end points.
#include "engine/nav/NavLink.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"

namespace engine {

using namespace nav_detail;

// Only the settings are described; what Runtime holds is worked out again while running.
BR_DESCRIBE(NavLink) {
  d.field("start", &NavLink::start);
  d.field("end", &NavLink::end);
  d.field("bidirectional", &NavLink::bidirectional);
  d.field("area", &NavLink::area);
  d.field("activated", &NavLink::activated);
  d.field("agentTypeID", &NavLink::agentTypeID);
}

void NavLink::onEnable() { world().service<NavService>().add(this); }
void NavLink::onDisable() {
  // Uses findService and checks for null, since the service may no longer exist when the link is
  // disabled.
  if (auto* s = world().findService<NavService>()) s->remove(this);
}
void NavLink::onDestroy() { onDisable(); }

// Compares each link with what was last built and collects the end points of those that differ,
// for stepLinks to rebuild.
void NavService::refreshLinks() {
  for (NavLink* l : links_) {
    auto& rt = l->runtime();
    Vector3 ws = l->worldStart(), we = l->worldEnd();
    int area = std::clamp(l->area, 0, navarea::kCount - 1);
    // A clamped area is never negative, so -1 can only mean not built yet.
    bool fresh = rt.builtArea < 0;
    // The limit is on squared distance, so moves under 0.01 are ignored. Measuring from the built
    // position lets slow drift add up until it counts.
    if (!fresh && (ws - rt.builtStart).sqrMagnitude() < 1e-4f && (we - rt.builtEnd).sqrMagnitude() < 1e-4f &&
        rt.builtBidirectional == l->bidirectional && rt.builtActivated == l->activated && rt.builtArea == area)
      continue;
    // One bad coordinate spoils the sum. The built values stay as they were, so the link is looked
    // at again next step.
    if (!std::isfinite(ws.x + ws.y + ws.z + we.x + we.y + we.z)) continue;
    if (!fresh) {
      // The old ends must be queued before they are overwritten below, or the tiles the link left
      // would keep it.
      st_->relinkPoints.push_back(rt.builtStart);
      st_->relinkPoints.push_back(rt.builtEnd);
    }
    for (NavSurface* s : surfaces_)
      if (const SurfaceState* st = s->state(); st && st->mesh && s->agentTypeID == l->agentTypeID &&
                                               !rt.warnedLong && std::hypot(we.x - ws.x, we.z - ws.z) > st->mesh->cfg.tileWorld()) {
        // Detour joins a link's end only to the tiles around its start.
        Log::warning("navigation link " + l->node().path() + " is longer than a tile (" +
                     formatFloat(st->mesh->cfg.tileWorld()) + " m); agents may not find its far end");
        rt.warnedLong = true;
      }
    rt.builtStart = ws;
    rt.builtEnd = we;
    rt.builtBidirectional = l->bidirectional;
    rt.builtActivated = l->activated;
    rt.builtArea = area;
    st_->relinkPoints.push_back(ws);
    st_->relinkPoints.push_back(we);
  }
}

void NavService::stepLinks() {
  refreshLinks();
  if (st_->relinkPoints.empty()) return;
  std::vector<TileKey> tiles;
  for (NavSurface* s : surfaces_) {
    SurfaceState* st = s->state();
    if (!st || !st->mesh) continue;
    // Positions become tile numbers by floor, not by a cast: with tiles 9.6 wide, x = -1 lies in
    // tile -1, while a cast would give 0.
    float tw = st->mesh->cfg.tileWorld();
    tiles.clear();
    for (const Vector3& p : st_->relinkPoints)
      addUnique(tiles, {static_cast<int>(std::floor(p.x / tw)), static_cast<int>(std::floor(p.z / tw))});
    // Rebuilds the polygons from the cached layers, without collecting geometry again.
    for (const TileKey& k : tiles) st->mesh->cache->buildNavMeshTilesAt(k.x, k.y, st->mesh->nav);
  }
  // Cleared only after the loop, because each surface needs the whole list.
  st_->relinkPoints.clear();
}

}  // namespace engine
