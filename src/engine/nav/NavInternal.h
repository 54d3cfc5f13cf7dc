#pragma once
// Inside the navigation module: the Recast/Detour objects of a mesh, the geometry snapshot a
// build works from, and the background build. Only the module's sources include this.
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/Math.h"
#include "engine/nav/NavTypes.h"

namespace engine {
class NavAgent;
class NavService;
class NavSurface;
}  // namespace engine

namespace engine::nav_detail {

constexpr int kMaxLayersPerTile = 32;
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
constexpr int kQueryNodes = 4096;
// Detour keeps tile and polygon numbers in 22 bits of a polygon reference.
constexpr int kMaxTiles = 4096;
constexpr int kMaxPolysPerTile = 1024;
constexpr int kMaxObstacles = 1024;
constexpr int kMaxCrowdRadius = 2;

inline void toDt(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}
inline Vector3 fromDt(const float* p) { return {p[0], p[1], p[2]}; }

// Grid and voxel settings of a mesh.
struct BuildConfig {
  float cs = 0.2f, ch = 0.1f;
  int tileSize = 48;
  int walkableHeight = 20, walkableClimb = 4, walkableRadius = 3;  // voxels
  float walkableSlope = 45.0f;
  NavAgentType agent;
  int border = 6;  // voxels around a tile that it sees, so edges match its neighbours
  bool clip = false;
  Vector3 clipMin, clipMax;  // Volume collection: only this box
  int agentTypeId = 0;
  float tileWorld() const { return static_cast<float>(tileSize) * cs; }
  bool sameGrid(const BuildConfig& o) const;
};

// The triangles of one object as a build sees them.
struct Source {
  std::uint64_t key = 0;  // changes when anything about the object's triangles changes
  Vector3 bmin, bmax;
  int firstVert = 0, vertCount = 0;  // into Geometry::verts, three floats each
  int firstTri = 0, triCount = 0;    // into Geometry::tris, three indices each, from firstVert
  unsigned char area = 1;            // area + 1; 0 blocks without being walkable
};

struct Geometry {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<Source> sources;
  Vector3 bmin, bmax;
  bool empty() const { return sources.empty(); }
};

struct Bounds3 {
  Vector3 min, max;
};

struct TileKey {
  int x = 0, y = 0;
  bool operator==(const TileKey& o) const { return x == o.x && y == o.y; }
};

// A tile's compressed layers, built in the background; freed unless a tile cache took them.
struct TileData {
  int tx = 0, ty = 0;
  std::vector<std::pair<unsigned char*, int>> layers;
  TileData() = default;
  TileData(TileData&& o) noexcept : tx(o.tx), ty(o.ty), layers(std::move(o.layers)) { o.layers.clear(); }
  TileData& operator=(TileData&& o) noexcept;
  TileData(const TileData&) = delete;
  ~TileData();
};

// One build: a geometry snapshot in, compressed tile layers out. Runs on a worker thread or
// inline; touches nothing but its own members.
struct BuildJob {
  BuildConfig cfg;
  std::shared_ptr<const Geometry> geometry;
  std::vector<TileKey> tiles;
  bool freshMesh = false;  // a new mesh (first build, new grid) rather than tiles of the old
  std::atomic<bool> cancel{false};
  std::vector<TileData> results;
  float milliseconds = 0;
  std::future<void> done;
  void run();
  bool ready() const;
};

// Tile layers are kept as they are: they are small, and decompressing costs nothing then.
struct PlainCompressor : dtTileCacheCompressor {
  int maxCompressedSize(const int bufferSize) override { return bufferSize; }
  dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                    const int maxCompressedSize, int* compressedSize) override;
  dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                      const int maxBufferSize, int* bufferSize) override;
};

// Sets polygon areas and flags of each tile as it is made, and adds the off-mesh links.
struct MeshProcess : dtTileCacheMeshProcess {
  NavService* service = nullptr;
  int agentType = 0;
  float linkRadius = 0.5f;
  std::vector<float> verts, rads;
  std::vector<unsigned char> dirs, areas;
  std::vector<unsigned short> flags;
  std::vector<unsigned int> ids;
  void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;
};

// Scratch memory of tile-cache builds, reused from tile to tile.
struct ArenaAlloc : dtTileCacheAlloc {
  std::vector<unsigned char> buffer;
  size_t top = 0;
  std::vector<void*> overflow;
  ArenaAlloc() : buffer(1 << 20) {}
  ~ArenaAlloc() override { reset(); }
  void reset() override;
  void* alloc(const size_t size) override;
  void free(void*) override {}
};

// A built mesh: Detour's objects and what it was built from.
struct TiledMesh {
  BuildConfig cfg;
  dtNavMesh* nav = nullptr;
  dtTileCache* cache = nullptr;
  dtNavMeshQuery* query = nullptr;
  PlainCompressor comp;
  ArenaAlloc alloc;
  MeshProcess proc;
  std::unordered_map<std::uint64_t, Bounds3> builtSources;
  bool warnedFull = false;
  TiledMesh() = default;
  TiledMesh(const TiledMesh&) = delete;
  ~TiledMesh();
  bool init(const BuildConfig& c, NavService* svc, std::string& error);
  // Replaces every layer of the tile's column by the new ones and builds its polygons.
  void putTile(TileData& t);
  int tileCount() const;
  int polygonCount() const;
};

// A surface's run-time state.
struct SurfaceState {
  NavSurface* owner = nullptr;
  std::unique_ptr<TiledMesh> mesh;
  std::unique_ptr<BuildJob> job;
  std::deque<TileData> pending;   // rebuilt tiles waiting to go in
  std::vector<Bounds3> putThisStep;  // where tiles went in this step (obstacles cut again)
  bool rebuildAsked = false;
  bool initialDone = false;  // the first build ran (it may have found nothing)
  int builds = 0;
  int lastTiles = 0;  // tiles the last build or rebuild made
  float lastMs = 0;
  bool warnedEmpty = false;
  // Crowd
  dtCrowd* crowd = nullptr;
  int crowdCapacity = 0;
  std::vector<NavAgent*> crowdAgents;  // by crowd index; null for obstacle stand-ins
  std::array<int, DT_CROWD_MAX_QUERY_FILTER_TYPE> filterMasks{};
  int filterCount = 0;
  bool warnedFilters = false;
  dtQueryFilter filter;  // the surface's own queries
  SurfaceState() = default;
  SurfaceState(const SurfaceState&) = delete;
  ~SurfaceState();
  void dropCrowd();
  bool ensureCrowd(int capacity);
  // A crowd filter slot for the mask (made on first use).
  int filterSlot(int mask, NavService& svc);
  void refreshFilters(NavService& svc);
};

// The service's scratch buffers: one query at a time, all on the main thread.
struct ServiceState {
  std::array<dtPolyRef, kMaxPathPolys> polys{};
  std::array<float, kMaxCorners * 3> corners{};
  std::array<unsigned char, kMaxCorners> cornerFlags{};
  std::array<dtPolyRef, kMaxCorners> cornerRefs{};
  dtQueryFilter filter;  // for the last mask asked, until costs or flags change
  int filterMask = 0;
  bool filterValid = false;
  std::vector<Vector3> relinkPoints;  // end points of links that came, went or changed
};

// Geometry of the surface's scene, collected on the main thread.
std::shared_ptr<Geometry> collectGeometry(NavSurface& s, NavService& svc, const BuildConfig& cfg);
BuildConfig configFor(NavSurface& s, NavService& svc);
// Tiles of the grid that a box touches (with the border a tile sees).
void tilesTouching(const BuildConfig& cfg, const Vector3& bmin, const Vector3& bmax, std::vector<TileKey>& out);
void addUnique(std::vector<TileKey>& tiles, const TileKey& k);
// Fills the filter for a mask of areas with the service's costs.
void setupFilter(dtQueryFilter& f, NavService& svc, int mask);
// Area index of a polygon.
int polyArea(const dtNavMesh& nav, dtPolyRef ref);

}  // namespace engine::nav_detail
