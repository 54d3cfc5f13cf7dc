// Navigation obstacles: the component, and the step that decides when each one carves, puts its
// cut into every surface's tile cache (grown by that surface's agent radius), keeps a steering
// stand-in in the crowd while it does not carve, and lets the tile caches rebuild what changed.
#include "engine/nav/NavObstacle.h"

#include <chrono>

#include "engine/core/World.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"

namespace engine {

using namespace nav_detail;

BR_DESCRIBE(NavObstacle) {
  d.field("shape", &NavObstacle::shape);
  d.field("center", &NavObstacle::center);
  d.field("size", &NavObstacle::size);
  d.field("radius", &NavObstacle::radius);
  d.field("height", &NavObstacle::height);
  d.field("carving", &NavObstacle::carving);
  d.field("carveOnlyStationary", &NavObstacle::carveOnlyStationary);
  d.field("carvingMoveThreshold", &NavObstacle::carvingMoveThreshold);
  d.field("carvingTimeToStationary", &NavObstacle::carvingTimeToStationary);
}

void NavObstacle::onEnable() { world().service<NavService>().add(this); }
void NavObstacle::onDisable() {
  if (auto* s = world().findService<NavService>()) s->remove(this);
}
void NavObstacle::onDestroy() { onDisable(); }

namespace {

struct Shape {
  Vector3 center;       // world
  Quaternion rotation;  // world
  Vector3 halfExtents;  // box
  float radius = 0, height = 0;  // capsule
  bool upright = true;
  Vector3 bmin, bmax;   // world bounds
};

// Worked out every step for every obstacle, so from one read of the pose; the bounds come from the
// turned axes (a box's reach along each world axis) rather than from turning its eight corners.
Shape shapeOf(NavObstacle& o) {
  Shape s;
  Transform& t = o.transform();
  const Vector3 scale = t.lossyScale();
  const Vector3 sc{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  Vector3 at;
  Quaternion q;
  t.worldPose(at, q);
  s.rotation = q;
  s.center = q * Vector3::scale(scale, o.center) + at;
  const Vector3 ax = q * Vector3::right(), ay = q * Vector3::up(), az = q * Vector3::forward();
  s.upright = ay.y > 0.999f;
  Vector3 ext;
  if (o.shape == NavObstacleShape::Capsule) {
    s.radius = std::max(o.radius, 0.0f) * std::max(sc.x, sc.z);
    s.height = std::max(std::max(o.height, 0.0f) * sc.y, s.radius * 2.0f);
    ext = {s.radius, s.height * 0.5f, s.radius};
  } else {
    s.halfExtents = Vector3::scale(o.size, sc) * 0.5f;
    ext = s.halfExtents;
  }
  const Vector3 reach{std::fabs(ax.x) * ext.x + std::fabs(ay.x) * ext.y + std::fabs(az.x) * ext.z,
                      std::fabs(ax.y) * ext.x + std::fabs(ay.y) * ext.y + std::fabs(az.y) * ext.z,
                      std::fabs(ax.z) * ext.x + std::fabs(ay.z) * ext.y + std::fabs(az.z) * ext.z};
  s.bmin = s.center - reach;
  s.bmax = s.center + reach;
  return s;
}

bool addCut(const Shape& s, NavObstacle& o, TiledMesh& m, dtObstacleRef& ref, Vector3& bmin, Vector3& bmax) {
  const float grow = m.cfg.agent.radius, climb = m.cfg.agent.climb;
  dtStatus st;
  if (s.upright && o.shape == NavObstacleShape::Capsule) {
    // From a step below its foot, so the floor under it is cut even when it floats a little.
    float pos[3] = {s.center.x, s.center.y - s.height * 0.5f - climb, s.center.z};
    st = m.cache->addObstacle(pos, s.radius + grow, s.height + climb, &ref);
    bmin = {s.center.x - s.radius - grow, pos[1], s.center.z - s.radius - grow};
    bmax = {s.center.x + s.radius + grow, pos[1] + s.height + climb, s.center.z + s.radius + grow};
  } else if (s.upright) {
    float c[3] = {s.center.x, s.center.y - climb * 0.5f, s.center.z};
    float h[3] = {s.halfExtents.x + grow, s.halfExtents.y + climb * 0.5f, s.halfExtents.z + grow};
    st = m.cache->addBoxObstacle(c, h, s.rotation.eulerAngles().y * kDeg2Rad, &ref);
    bmin = s.bmin - Vector3{grow, climb, grow};
    bmax = s.bmax + Vector3{grow, 0, grow};
  } else {
    // A leaning shape cuts its upright bounds.
    bmin = s.bmin - Vector3{grow, climb, grow};
    bmax = s.bmax + Vector3{grow, 0, grow};
    float lo[3] = {bmin.x, bmin.y, bmin.z}, hi[3] = {bmax.x, bmax.y, bmax.z};
    st = m.cache->addBoxObstacle(lo, hi, &ref);
  }
  return dtStatusSucceed(st);
}

bool overlapsXZ(const Vector3& amin, const Vector3& amax, const Bounds3& b) {
  return amin.x <= b.max.x && amax.x >= b.min.x && amin.z <= b.max.z && amax.z >= b.min.z;
}

}  // namespace

void NavService::stepObstacles(float dt) {
  for (NavObstacle* o : obstacles_) {
    auto& rt = o->runtime();
    Shape shape = shapeOf(*o);
    if (!std::isfinite(shape.center.x + shape.center.y + shape.center.z)) continue;
    const Quaternion& rot = shape.rotation;
    bool want = o->carving;
    float threshold = std::max(o->carvingMoveThreshold, 0.0f);
    if (want && o->carveOnlyStationary) {
      // Moving beyond the threshold from where it last stood still starts the clock again.
      if (!rt.anchored || Vector3::distance(shape.center, rt.anchor) > threshold) {
        rt.anchor = shape.center;
        rt.anchored = true;
        rt.stillTime = 0;
        want = false;
      } else {
        rt.stillTime += dt;
        want = rt.stillTime >= o->carvingTimeToStationary;
      }
    }
    if (!want) {
      rt.carved = false;
    } else if (!rt.carved || Vector3::distance(shape.center, rt.carvedPosition) > threshold ||
               Quaternion::angle(rot, rt.carvedRotation) > 2.0f) {
      rt.carved = true;
      rt.carvedPosition = shape.center;
      rt.carvedRotation = rot;
      ++rt.carveVersion;
    }

    for (NavSurface* s : surfaces_) {
      SurfaceState* st = s->state();
      if (!st || !st->mesh) continue;
      TiledMesh& m = *st->mesh;
      auto cut = std::find_if(rt.cuts.begin(), rt.cuts.end(), [s](const auto& c) { return c.surface == s; });
      bool stale = cut != rt.cuts.end() &&
                   (!rt.carved || cut->version != rt.carveVersion ||
                    std::any_of(st->putThisStep.begin(), st->putThisStep.end(),
                                [&](const Bounds3& b) { return overlapsXZ(cut->bmin, cut->bmax, b); }));
      if (stale) {
        m.cache->removeObstacle(cut->ref);
        rt.cuts.erase(cut);
        cut = rt.cuts.end();
      }
      if (rt.carved && cut == rt.cuts.end()) {
        // Shaped where it was when the carve was decided, not where it drifted since.
        Shape at = shape;
        at.center = rt.carvedPosition;
        dtObstacleRef ref = 0;
        Vector3 lo, hi;
        if (addCut(at, *o, m, ref, lo, hi)) rt.cuts.push_back({s, ref, rt.carveVersion, lo, hi});
        // A full request queue refuses it: tried again next step.
      }

      // While it does not carve, agents steer round a stand-in of its size.
      auto si = std::find_if(rt.standIns.begin(), rt.standIns.end(), [s](const auto& x) { return x.surface == s; });
      if (rt.carved || !st->crowd) {
        if (si != rt.standIns.end()) {
          if (st->crowd) st->crowd->removeAgent(si->crowdIndex);
          rt.standIns.erase(si);
        }
        continue;
      }
      float r = o->shape == NavObstacleShape::Capsule ? shape.radius : std::hypot(shape.halfExtents.x, shape.halfExtents.z);
      float h = std::max(shape.bmax.y - shape.bmin.y, 0.1f);
      r = std::clamp(r, 0.05f, static_cast<float>(kMaxCrowdRadius));
      const float c[3] = {shape.center.x, shape.bmin.y, shape.center.z}, ext[3] = {r, h, r};
      dtPolyRef ref = 0;
      float p[3];
      m.query->findNearestPoly(c, ext, &st->filter, &ref, p);
      if (!ref) {
        if (si != rt.standIns.end()) {
          st->crowd->removeAgent(si->crowdIndex);
          rt.standIns.erase(si);
        }
        continue;
      }
      if (si == rt.standIns.end()) {
        dtCrowdAgentParams ap{};
        ap.radius = r;
        ap.height = h;
        ap.collisionQueryRange = r * 2.0f;
        ap.pathOptimizationRange = r;
        ap.queryFilterType = static_cast<unsigned char>(st->filterSlot(navarea::kAllAreas, *this));
        int idx = st->crowd->addAgent(p, &ap);
        if (idx >= 0) rt.standIns.push_back({s, idx});
      } else {
        dtCrowdAgent* ag = st->crowd->getEditableAgent(si->crowdIndex);
        ag->corridor.reset(ref, p);
        for (int k = 0; k < 3; ++k) {
          ag->npos[k] = p[k];
          ag->vel[k] = ag->nvel[k] = ag->dvel[k] = 0;
        }
      }
    }
  }

  // The tile caches rebuild the tiles that cuts touched, within the step's budget.
  auto t0 = std::chrono::steady_clock::now();
  const bool sync = syncWhenHeadless && world_.lockstep();
  for (NavSurface* s : surfaces_) {
    SurfaceState* st = s->state();
    if (!st || !st->mesh) continue;
    bool upToDate = false;
    for (int i = 0; i < 4096 && !upToDate; ++i) {
      st->mesh->cache->update(0, st->mesh->nav, &upToDate);
      if (!sync && std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count() >= tileBudgetMilliseconds)
        break;
    }
  }
}

}  // namespace engine
