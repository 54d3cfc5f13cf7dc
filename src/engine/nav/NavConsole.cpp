// What a developer sees of navigation: the debug draw of meshes, links, agents and obstacles in
// the window, and the console's "nav" command.
#include <cstdio>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/TypeInfo.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"
#include "engine/render/DebugDraw.h"

namespace engine {

using namespace nav_detail;

namespace {

// Area colours: cyan for walkable ground, the rest spread over the colour cube by their bits.
Color areaColor(int i, float alpha) {
  // Area 0 has a colour of its own, because the formula below would give it a dark grey of 63/255
  // in each channel.
  if (i == 0) return {0, 0.75f, 1, alpha};
  // Each channel is made of two bits of the area number, giving 1 to 4 steps of 63, so no area
  // comes out black. Area 2 sets bit 1, so red is (0 + 2 + 1) * 63 = 189 while green and blue stay
  // at 63.
  auto bit = [i](int b) { return static_cast<float>((i >> b) & 1); };
  return {(bit(4) + 2 * bit(1) + 1) * 63 / 255.0f, (bit(3) + 2 * bit(2) + 1) * 63 / 255.0f,
          (bit(5) + 2 * bit(0) + 1) * 63 / 255.0f, alpha};
}

// Lifted off the ground so that it is not lost in it.
constexpr float kLift = 0.04f;

// The bits of a corner's index choose its side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
// thus hi.x, lo.y, hi.z.
void boxOutline(DebugDraw& dd, const Vector3& lo, const Vector3& hi, const Color& c) {
  Vector3 p[8];
  for (int i = 0; i < 8; ++i) p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
  // An edge joins two corners whose indices differ in one bit: the first four run along x, the
  // next four along y and the last four along z. Changing the corner numbering means changing this
  // table too.
  const int e[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& k : e) dd.line(p[k[0]], p[k[1]], c);
}

}  // namespace

void NavService::paint(DebugDraw& dd) {
  const Vector3 up{0, kLift, 0};
  for (NavSurface* s : surfaces_) {
    SurfaceState* st = s->state();
    if (!st || !st->mesh) continue;
    const dtNavMesh& nav = *st->mesh->nav;
    for (int i = 0; i < nav.getMaxTiles(); ++i) {
      const dtMeshTile* tile = nav.getTile(i);
      // getMaxTiles counts slots, not loaded tiles, and an empty slot has a null header.
      if (!tile || !tile->header) continue;
      auto vert = [&](unsigned short v) { return fromDt(&tile->verts[v * 3]) + up; };
      for (int p = 0; p < tile->header->polyCount; ++p) {
        const dtPoly& poly = tile->polys[p];
        // An off-mesh connection is also stored as a polygon, but it has only two vertices and no
        // surface to fill. The arcs further down show it.
        if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
        Color fill = areaColor(poly.getArea(), 0.35f);
        // A fan from vertex 0, which works because Detour polygons are convex: five vertices give
        // 0-1-2, 0-2-3 and 0-3-4.
        for (int j = 2; j < poly.vertCount; ++j) dd.triangle(vert(poly.verts[0]), vert(poly.verts[j - 1]), vert(poly.verts[j]), fill);
        for (int j = 0; j < poly.vertCount; ++j) {
          // Zero means nothing lies beyond the edge, so it is drawn dark as an outer border. Edges
          // shared with a polygon of this tile, and portals to another tile, hold a nonzero value
          // and stay faint.
          bool edge = poly.neis[j] == 0;
          dd.line(vert(poly.verts[j]), vert(poly.verts[(j + 1) % poly.vertCount]),
                  edge ? Color{0.05f, 0.15f, 0.3f, 0.9f} : Color{0.1f, 0.3f, 0.45f, 0.35f});
        }
      }
      for (int k = 0; k < tile->header->offMeshConCount; ++k) {
        const dtOffMeshConnection& con = tile->offMeshCons[k];
        // pos holds both ends in one array of six floats, the start first.
        Vector3 a = fromDt(con.pos), b = fromDt(con.pos + 3);
        Color c = (con.flags & DT_OFFMESH_CON_BIDIR) ? Color{1, 0.85f, 0.1f, 1} : Color{1, 0.5f, 0.1f, 1};
        // An arc over the gap, rising with its length.
        float rise = 0.25f * Vector3::distance(a, b) + 0.3f;
        Vector3 prev = a;
        for (int n = 1; n <= 12; ++n) {
          float t = static_cast<float>(n) / 12.0f;
          // The factor 4t(1 - t) is 0 at both ends and 1 halfway, so the arc meets the end points
          // and peaks at rise. Ends 4 apart give 0.25 * 4 + 0.3 = 1.3 at the middle.
          Vector3 q = Vector3::lerp(a, b, t) + Vector3{0, rise * 4 * t * (1 - t), 0};
          dd.line(prev, q, c);
          prev = q;
        }
        dd.circle(a + up, con.rad, c, 12);
        dd.circle(b + up, con.rad, c, 12);
      }
    }
  }
  for (NavAgent* a : agents_) {
    const auto& rt = a->runtime();
    Vector3 p = a->nextPosition() + up;
    bool on = a->isOnNavMesh();
    // Green while the agent is on the mesh, red while it is off.
    dd.circle(p, a->radius, on ? Color{0.2f, 1, 0.3f, 1} : Color{1, 0.2f, 0.2f, 1}, 16);
    if (!rt.hasDestination) continue;
    // The line leads to the point the agent steers for now, which can be a corner on the way; the
    // cross marks the destination itself.
    Vector3 t = a->steeringTarget() + up;
    dd.line(p, t, {1, 1, 1, 0.9f});
    Vector3 d = a->destination() + up;
    dd.line(d - Vector3{0.2f, 0, 0}, d + Vector3{0.2f, 0, 0}, {1, 1, 1, 1});
    dd.line(d - Vector3{0, 0, 0.2f}, d + Vector3{0, 0, 0.2f}, {1, 1, 1, 1});
  }
  for (NavObstacle* o : obstacles_) {
    const auto& rt = o->runtime();
    if (!rt.cuts.empty()) {
      // There is one cut for each surface, with bounds already grown by that surface's agent
      // radius and climb, so the red boxes are larger than the obstacle and may lie inside one
      // another.
      for (const auto& c : rt.cuts) boxOutline(dd, c.bmin, c.bmax, {1, 0.2f, 0.2f, 1});
    } else {
      Transform& t = o->transform();
      Vector3 c = t.transformPoint(o->center);
      // Half extents, since the box is drawn from c - h to c + h: a capsule of radius 0.5 and
      // height 2 gives 0.5, 1, 0.5. A negative scale only swaps the two sides, which leaves the
      // outline the same.
      Vector3 h = o->shape == NavObstacleShape::Box ? Vector3::scale(o->size, t.lossyScale()) * 0.5f
                                                   : Vector3{o->radius, o->height * 0.5f, o->radius};
      boxOutline(dd, c - h, c + h, {1, 0.9f, 0.2f, 1});
    }
  }
}

// ---- console ----

namespace {

// Prints at most two decimals and drops those that say nothing: 1.50 becomes 1.5 and 2.00 becomes
// 2.
std::string fixed(float v) {
  // NaN fails both comparisons and so ends up as the last choice.
  if (!std::isfinite(v)) return v > 0 ? "inf" : v < 0 ? "-inf" : "nan";
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  // snprintf returns the length it wanted, which can exceed the buffer, or a negative number on
  // failure. The clamp keeps the index below inside the buffer.
  n = std::clamp(n, 0, static_cast<int>(sizeof buf) - 1);
  while (n > 0 && buf[n - 1] == '0') --n;
  // The loop stops at the decimal point, so 100.00 loses its decimals here and keeps the zeros of
  // 100.
  if (n > 0 && buf[n - 1] == '.') --n;
  std::string_view s(buf, static_cast<size_t>(n));
  // A small negative value such as -0.001 prints as -0.00 and is cut down to -0, so the sign is
  // removed here.
  return s == "-0" ? std::string("0") : std::string(s);
}

std::string point(const Vector3& v) {
  std::string s;
  s.reserve(40);
  s.append("(").append(fixed(v.x)).append(", ").append(fixed(v.y)).append(", ").append(fixed(v.z)).append(")");
  return s;
}

// Reads count words starting at index from. The caller must have checked that a holds them and
// that out has room. It stops at the first bad word and names it in error, leaving out partly
// filled; infinities and NaN are refused as well.
bool numbers(const std::vector<std::string>& a, size_t from, size_t count, float* out, std::string& error) {
  for (size_t i = 0; i < count; ++i)
    if (!FieldTraits<float>::parse(out[i], a[from + i]) || !std::isfinite(out[i])) {
      error = "not a number: " + a[from + i];
      return false;
    }
  return true;
}

const char* kUsage =
    "usage: nav sample X Y Z DIST [MASK] | nav path X Y Z X Y Z [MASK] | nav build | nav stats | nav draw [on|off] | nav agents";

// Returns false with error set only for bad input. A query that finds nothing is still a command
// that ran, so it prints that and returns true.
bool navCommand(Console& con, const std::vector<std::string>& a, std::string& error) {
  const std::string verb = a.size() >= 2 ? a[1] : "";
  NavService& nav = con.world().service<NavService>();
  // The mask is optional: when the word is absent, m keeps the default the caller gave it.
  auto mask = [&](size_t i, int& m) {
    if (a.size() <= i) return true;
    if (FieldTraits<int>::parse(m, a[i])) return true;
    error = "not an area mask: " + a[i];
    return false;
  };
  if (verb == "sample" && a.size() >= 6) {
    float v[4];
    int m = navarea::kAllAreas;
    // Words 2 to 5 are the point and the distance, so the mask is word 6. The numbers are checked
    // first, and the error names the first bad word.
    if (!numbers(a, 2, 4, v, error) || !mask(6, m)) return false;
    NavHit hit;
    if (nav.samplePosition({v[0], v[1], v[2]}, hit, v[3], m))
      con.print("nav sample: hit " + point(hit.position) + " distance " + fixed(hit.distance) + " area mask " +
                std::to_string(hit.mask));
    else
      con.print(nav.hasMesh() ? "nav sample: no hit within " + fixed(v[3]) : "nav sample: no mesh");
    return true;
  }
  if (verb == "path" && a.size() >= 8) {
    float v[6];
    int m = navarea::kAllAreas;
    if (!numbers(a, 2, 6, v, error) || !mask(8, m)) return false;
    // Static, so the storage of its corners can be used again by the next command; two threads
    // must not run this at once.
    static NavPath path;
    if (!nav.calculatePath({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, m, path)) {
      con.print(nav.hasMesh() ? "nav path: no path" : "nav path: no mesh");
      return true;
    }
    std::string line = "nav path: " + std::string(toString(path.status)) + ", " + std::to_string(path.corners.size()) +
                       " corners, length " + fixed(path.length()) + ":";
    for (const Vector3& c : path.corners) line += " " + point(c);
    con.print(line);
    return true;
  }
  if (verb == "build" && a.size() == 2) {
    nav.buildAll();
    NavService::Stats s = nav.stats();
    con.print("nav build: " + std::to_string(s.surfaces) + " surfaces, " + std::to_string(s.tiles) + " tiles, " +
              std::to_string(s.polygons) + " polygons in " + fixed(s.lastBuildMilliseconds) + " ms");
    return true;
  }
  if (verb == "stats" && a.size() == 2) {
    NavService::Stats s = nav.stats();
    con.print("nav stats: " + std::to_string(s.surfaces) + " surfaces, " + std::to_string(s.tiles) + " tiles, " +
              std::to_string(s.polygons) + " polygons, last build " + fixed(s.lastBuildMilliseconds) + " ms, " +
              std::to_string(s.agents) + " agents, " + std::to_string(s.links) + " links, " +
              std::to_string(s.obstacles) + " obstacles");
    for (NavSurface* x : nav.surfaces())
      con.print("nav stats: " + x->node().path() + " agent type " + std::to_string(x->agentTypeID) + ": " +
                std::to_string(x->tileCount()) + " tiles, " + std::to_string(x->polygonCount()) + " polygons, last build " +
                fixed(x->lastBuildMilliseconds()) + " ms" + (x->buildPending() ? ", rebuilding" : ""));
    return true;
  }
  if (verb == "draw" && a.size() <= 3) {
    // With no third word the command toggles; on or off overrides that below.
    bool on = !nav.debugDraw();
    if (a.size() == 3) {
      if (a[2] == "on" || a[2] == "true") on = true;
      else if (a[2] == "off" || a[2] == "false") on = false;
      else {
        error = "not on or off: " + a[2];
        return false;
      }
    }
    nav.setDebugDraw(on);
    con.print(std::string("nav draw: ") + (on ? "on" : "off"));
    return true;
  }
  if (verb == "agents" && a.size() == 2) {
    for (NavAgent* ag : nav.agents()) {
      std::string line = "nav agent " + ag->node().path() + " at " + point(ag->nextPosition());
      if (!ag->isOnNavMesh()) line += ", off the mesh";
      // Without a path or a pending request there is no destination worth printing, so the line
      // ends after the position.
      if (ag->hasPath() || ag->pathPending())
        line += ", to " + point(ag->destination()) + ", " + toString(ag->pathStatus()) + ", remaining " +
                fixed(ag->remainingDistance());
      if (ag->isOnOffMeshLink()) line += ", on a link";
      con.print(line);
    }
    return true;
  }
  // Reached by a missing or unknown verb, and also by a known one with the wrong number of words,
  // such as a sample without its distance.
  error = kUsage;
  return false;
}

// The initialiser registers the command as a side effect, so nothing has to call it. The constant
// exists only to make the lambda run.
[[maybe_unused]] const bool navCommands = [] {
  Console::addCommand("nav", "sample X Y Z DIST [MASK] | path X Y Z X Y Z [MASK] | build | stats | draw [on|off] | agents",
                      navCommand);
  return true;
}();

}  // namespace

}  // namespace engine
