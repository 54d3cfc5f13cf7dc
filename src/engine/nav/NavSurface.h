#pragma once
// A navigation surface: builds a tiled navigation mesh for one agent type from the scene's
// geometry (colliders or render meshes, filtered by layer) and keeps it up to date. The mesh is
// built the first time anything needs it; later rebuilds run in the background and replace only
// the tiles whose geometry changed, a few tiles a frame, so the old mesh answers queries until
// each new tile is in. Carving obstacles cut it; off-mesh links join it.
#include <memory>

#include "engine/core/Component.h"
#include "engine/nav/NavTypes.h"

class dtNavMesh;

namespace engine {

namespace nav_detail {
struct SurfaceState;
}

enum class NavCollect { All, Children, Volume };
enum class NavGeometry { Colliders, RenderMeshes };

class NavSurface : public Component {
  BR_COMPONENT(NavSurface)
 public:
  NavSurface();
  NavSurface(const NavSurface& o);
  ~NavSurface() override;

  int agentTypeID = 0;
  // What goes into the mesh: every object, the surface's own subtree, or what lies in the box
  // (center, size, in the surface node's space, not rotated).
  NavCollect collectObjects = NavCollect::All;
  Vector3 center;
  Vector3 size{10, 10, 10};
  int layerMask = -1;
  NavGeometry useGeometry = NavGeometry::Colliders;
  // The area of walkable geometry without a NavModifier that says otherwise.
  int defaultArea = navarea::kWalkable;
  // Voxel size in metres (0: a third of the agent radius); tile size in voxels.
  float voxelSize = 0.0f;
  int tileSize = 48;

  // Builds the whole mesh now, in this frame.
  void build();
  // Asks for a rebuild of the tiles whose geometry changed since the last build. It starts in
  // the background at the next navigation step (at most one start a frame; asks made meanwhile
  // fold into the next one) and its tiles go in over the following frames.
  void rebuild();
  // The name the game calls by: the same as rebuild().
  void BuildNavMesh() { rebuild(); }
  // Whether a rebuild is asked for, running or still putting tiles in.
  bool buildPending() const;
  // Whether a mesh exists (it may have no tiles).
  bool hasMesh() const;

  // Queries on this surface's mesh alone (see NavService for the ones over every surface).
  bool samplePosition(const Vector3& p, NavHit& hit, float maxDistance, int areaMask);
  bool calculatePath(const Vector3& from, const Vector3& to, int areaMask, NavPath& path);
  bool raycast(const Vector3& from, const Vector3& to, NavHit& hit, int areaMask);

  // Figures of the mesh as it stands.
  int tileCount() const;
  int polygonCount() const;
  float lastBuildMilliseconds() const;
  int buildsStarted() const;  // full builds and background rebuilds so far
  int lastTilesBuilt() const;  // tiles the last of them made

  // The Detour mesh underneath, for benchmarks that compare against it; null before a build.
  dtNavMesh* detourMesh();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Internal to the navigation module.
  nav_detail::SurfaceState* state() { return state_.p.get(); }
  const nav_detail::SurfaceState* state() const { return state_.p.get(); }
  nav_detail::SurfaceState& ensureState();

 private:
  FreshOnCopy<nav_detail::SurfaceState> state_;
};

// Changes how the geometry of its node and everything below it goes into navigation meshes.
class NavModifier : public Component {
  BR_COMPONENT(NavModifier)
 public:
  bool ignoreFromBuild = false;
  bool overrideArea = false;
  int area = navarea::kWalkable;
};

}  // namespace engine
