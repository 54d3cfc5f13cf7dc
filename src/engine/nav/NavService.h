#pragma once
// The world's navigation: every surface's mesh, the area costs, the agent types, queries over
// all meshes, and the navigation step of the frame (after routines, before animation), which
// puts rebuilt tiles in, applies carving obstacles and off-mesh links, and moves the agents.
// Recast and Detour do the work; nothing of them shows here.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/nav/NavTypes.h"

class dtQueryFilter;

namespace engine {

class NavAgent;
class NavLink;
class NavObstacle;
class NavSurface;

namespace nav_detail {
struct ServiceState;
}

class NavService : public WorldService {
 public:
  explicit NavService(World& world);
  ~NavService() override;
  NavService(const NavService&) = delete;
  NavService& operator=(const NavService&) = delete;

  // ---- areas: 0 "Walkable", 1 "Not Walkable", 2 "Jump", the rest free to name ----
  void setAreaCost(int area, float cost);
  float areaCost(int area) const;
  void setAreaName(int area, std::string name);
  const std::string& areaName(int area) const;
  // -1 when no area has that name.
  int areaFromName(std::string_view name) const;

  // ---- agent types: 0 is "Humanoid" (radius 0.5, height 2, climb 0.4, slope 45) ----
  int addAgentType(const NavAgentType& t);
  // Null for an unknown id.
  const NavAgentType* agentType(int id) const;

  // ---- queries over every surface's mesh (of one agent type, or -1: any) ----
  // Each answers false when there is no mesh, nothing in reach, or the input is not finite (the
  // last with one error line). They allocate nothing once warm.
  // The nearest mesh point within maxDistance of p on the areas of the mask.
  bool samplePosition(const Vector3& p, NavHit& hit, float maxDistance, int areaMask, int agentType = -1);
  // Path from the nearest mesh point to from, to the nearest to to (within 2 m). A path that
  // cannot reach ends at the nearest reachable point: Partial.
  bool calculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path, int agentType = -1);
  // Walks a ray along the mesh from from toward to; true when an edge stops it first (hit tells
  // where), false when it gets through. From off the mesh it is blocked where it starts.
  bool raycast(const Vector3& from, const Vector3& to, NavHit& hit, int areaMask, int agentType = -1);
  // Whether a polygon of the mask lies under or over p within verticalReach.
  bool isOnMesh(const Vector3& p, int areaMask, float verticalReach = 1.0f, int agentType = -1);
  bool hasMesh();

  // ---- building ----
  // Builds every enabled surface's whole mesh now.
  void buildAll();
  // Waits for background rebuilds and puts every waiting tile in (tests, the console).
  void finishBuilds();
  // Waits for background rebuilds to finish; their tiles go in at the next steps as usual.
  void waitForBuilds();
  bool buildsPending() const;
  // Milliseconds a navigation step may spend putting rebuilt tiles in (at least one tile).
  float tileBudgetMilliseconds = 2.0f;
  // Runs in lockstep (headless, recorded or replayed) wait for a rebuild at the next step and put
  // all of it in at once, and carve every cut tile within its step, so that a replay comes out
  // the same every time whatever the machine's speed.
  bool syncWhenHeadless = true;

  // ---- debug draw (in the window) ----
  void setDebugDraw(bool on);
  bool debugDraw() const { return debugPainter_ != 0; }

  struct Stats {
    int surfaces = 0, tiles = 0, polygons = 0, agents = 0, links = 0, obstacles = 0;
    float lastBuildMilliseconds = 0;
  };
  Stats stats() const;

  // ---- the navigation step (the world's hook calls it) ----
  void step();

  // ---- registration, by the components ----
  void add(NavSurface* s);
  void remove(NavSurface* s);
  void add(NavAgent* a);
  void remove(NavAgent* a);
  void add(NavLink* l);
  void remove(NavLink* l);
  void add(NavObstacle* o);
  void remove(NavObstacle* o);
  const std::vector<NavSurface*>& surfaces() const { return surfaces_; }
  const std::vector<NavAgent*>& agents() const { return agents_; }
  const std::vector<NavLink*>& links() const { return links_; }
  const std::vector<NavObstacle*>& obstacles() const { return obstacles_; }

  // ---- internal to the navigation module ----
  World& world() { return world_; }
  nav_detail::ServiceState& state() { return *st_; }
  // Filter flags: each area in use gets one of Detour's 16 polygon flag bits, for good.
  unsigned short flagForArea(int area);
  unsigned short flagsForMask(int mask) const;
  // Makes sure every enabled surface that wants a mesh has one (first use builds it).
  void ensureBuilt();
  // Agents on a surface whose mesh is about to be replaced or removed leave its crowd.
  void detachAgents(NavSurface& s);
  // Brings the links' records up to date; the tiles of what changed are made again later.
  void refreshLinks();
  // Agents: onto the nearest mesh of their type (false when none is in reach), off it again,
  // their destination to the crowd.
  bool placeAgent(NavAgent& a, const Vector3& at);
  void unplace(NavAgent& a);
  bool requestTarget(NavAgent& a);
  // The query filter for a mask, kept while costs and flags stay.
  const dtQueryFilter& queryFilterFor(int mask);
  bool checkFinite(const Vector3& p, const char* what) const;
  // Runs a query with one surface alone in view.
  template <class F>
  bool onlySurface(NavSurface* s, F&& f) {
    NavSurface* prev = only_;
    only_ = s;
    bool r = f();
    only_ = prev;
    return r;
  }

 private:
  void startRebuild(NavSurface& s);
  void stepBuilds();
  void stepLinks();
  void stepObstacles(float dt);
  void stepAgents(float dt);
  void growCrowd(NavSurface& s);
  void paint(class DebugDraw& dd);

  World& world_;
  int hook_ = 0;
  std::unique_ptr<nav_detail::ServiceState> st_;
  std::vector<NavSurface*> surfaces_;
  std::vector<NavAgent*> agents_;
  std::vector<NavLink*> links_;
  std::vector<NavObstacle*> obstacles_;
  std::array<float, navarea::kCount> costs_{};
  std::array<std::string, navarea::kCount> areaNames_;
  std::array<signed char, navarea::kCount> areaFlagBit_{};
  int nextFlagBit_ = 0;
  bool warnedFlags_ = false;
  std::vector<NavAgentType> agentTypes_;
  int debugPainter_ = 0;
  NavSurface* only_ = nullptr;
  unsigned nextLinkId_ = 1;
  friend class NavSurface;
  friend class NavAgent;
};

}  // namespace engine
