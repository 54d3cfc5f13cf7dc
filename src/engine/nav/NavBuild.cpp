// Building navigation meshes: the scene's triangles are collected on the main thread into a
// snapshot; tiles are voxelised from it (Recast) into compressed layers, in the background or
// inline; the layers then go into a tile cache that makes each tile's polygons (Detour).
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <chrono>
#include <cstring>

#include "engine/core/Hash.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavInternal.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavService.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine::nav_detail {

// ---- configuration ----

bool BuildConfig::sameGrid(const BuildConfig& o) const {
  // Exact float comparison is intended: any change in these values moves the voxel grid or what is
  // kept on it. The clip box counts only when clipping is on, so leftover bounds of an unclipped
  // config make no difference. The border is left out because it follows from walkableRadius.
  return cs == o.cs && ch == o.ch && tileSize == o.tileSize && walkableHeight == o.walkableHeight &&
         walkableClimb == o.walkableClimb && walkableRadius == o.walkableRadius && walkableSlope == o.walkableSlope &&
         agentTypeId == o.agentTypeId && clip == o.clip && (!clip || (clipMin == o.clipMin && clipMax == o.clipMax));
}

// Turns the surface's settings and its agent type, given in metres, into voxel counts. An unknown
// agent type falls back to type 0, which must exist because the pointer is then dereferenced. With
// a voxel size of 0.25, ch is 0.125, so a height of 2 gives 16 voxels, a climb of 0.4 gives 3, a
// radius of 0.5 gives 2, and the border is 5.
BuildConfig configFor(NavSurface& s, NavService& svc) {
  BuildConfig c;
  c.agentTypeId = s.agentTypeID;
  const NavAgentType* t = svc.agentType(s.agentTypeID);
  if (!t) t = svc.agentType(0);
  c.agent = *t;
  float radius = std::max(c.agent.radius, 0.05f);
  // A voxel size of zero or less means a third of the agent's radius, but at least 5 cm. A size
  // set by hand is held to at least 2 cm.
  c.cs = s.voxelSize > 0.0f ? std::max(s.voxelSize, 0.02f) : std::max(radius / 3.0f, 0.05f);
  // Half the voxel size in height keeps steps and slopes honest.
  c.ch = c.cs * 0.5f;
  // The upper limit also keeps a layer's width and height within the single bytes that buildTile
  // writes into the layer header.
  c.tileSize = std::clamp(s.tileSize, 16, 128);
  // Height and radius round up and climb rounds down, so rounding to voxels never lets the agent
  // into a gap or up a step that is too much for it. Recast needs a walkable height of at least 3.
  c.walkableHeight = std::max(3, static_cast<int>(std::ceil(c.agent.height / c.ch)));
  c.walkableClimb = std::max(0, static_cast<int>(std::floor(c.agent.climb / c.ch)));
  c.walkableRadius = std::max(0, static_cast<int>(std::ceil(radius / c.cs)));
  // Below 90 degrees the cosine used in buildTile stays above zero, so vertical faces can't pass
  // as floor.
  c.walkableSlope = std::clamp(c.agent.slope, 0.0f, 89.0f);
  // Each tile is voxelised this far past its edges, so that erosion at the edge sees the walls of
  // the neighbouring tile. The 3 extra voxels are a margin on top of the radius.
  c.border = c.walkableRadius + 3;
  // The bits of i choose the sign on each axis, giving the box's eight corners. The clip box is
  // the axis-aligned box around them in world space, so a turned volume covers more than its own
  // shape: a 2 by 2 footprint turned 45 degrees becomes about 2.83 by 2.83.
  if (s.collectObjects == NavCollect::Volume) {
    Vector3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    Vector3 h = s.size * 0.5f;
    for (int i = 0; i < 8; ++i) {
      Vector3 corner{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z};
      Vector3 w = s.transform().transformPoint(s.center + corner);
      lo = Vector3::min(lo, w);
      hi = Vector3::max(hi, w);
    }
    c.clip = true;
    c.clipMin = lo;
    c.clipMax = hi;
  }
  return c;
}

// A linear search that keeps the order in which tiles were first asked for, so that overlapping
// boxes don't queue a tile twice.
void addUnique(std::vector<TileKey>& tiles, const TileKey& k) {
  if (std::find(tiles.begin(), tiles.end(), k) == tiles.end()) tiles.push_back(k);
}

// Appends the tiles whose build would see something in this box. The grid lies on world x and z,
// so a key's y counts along z. The box grows by the border because tiles also read geometry just
// outside themselves: with 16 m tiles and a 1 m border, x from 15.5 to 15.8 touches tiles 0 and 1.
void tilesTouching(const BuildConfig& cfg, const Vector3& bmin, const Vector3& bmax, std::vector<TileKey>& out) {
  float tw = cfg.tileWorld(), bs = static_cast<float>(cfg.border) * cfg.cs;
  Vector3 lo = bmin, hi = bmax;
  if (cfg.clip) {
    lo = Vector3::max(lo, cfg.clipMin);
    hi = Vector3::min(hi, cfg.clipMax);
    if (lo.x > hi.x || lo.z > hi.z) return;
  }
  // Floor rather than a plain cast, which rounds toward zero: x = -0.5 belongs to tile -1, not
  // tile 0.
  int x0 = static_cast<int>(std::floor((lo.x - bs) / tw)), x1 = static_cast<int>(std::floor((hi.x + bs) / tw));
  int y0 = static_cast<int>(std::floor((lo.z - bs) / tw)), y1 = static_cast<int>(std::floor((hi.z + bs) / tw));
  // A broken box (NaN, or far beyond any level) must not run away with the loop.
  if (x1 - x0 > 4096 || y1 - y0 > 4096 || x1 < x0 || y1 < y0) return;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) addUnique(out, {x, y});
}

// ---- geometry ----

namespace {

// Gathers one source per collider or renderer. Each goes through begin, then vertex and tri in the
// node's local space, then end, which moves it to world space and appends it to the geometry. The
// geometry and config are held by reference and must outlive the collector.
class Collector {
 public:
  Collector(Geometry& g, const BuildConfig& cfg, int layerMask, NavGeometry kind)
      : g_(g), cfg_(cfg), layerMask_(layerMask), kind_(kind) {}

  // The area is passed by value, so a modifier's override reaches this node and its descendants
  // but not its siblings. An inactive node, an agent, an obstacle or an ignoring modifier cuts off
  // the whole branch, whereas the layer mask skips just the node's own shapes and still visits its
  // children.
  void walk(Node& n, int area) {
    if (!n.activeInHierarchy()) return;
    // Agents and obstacles move: they are never part of the mesh, nor what they carry.
    if (n.get<NavAgent>() || n.get<NavObstacle>()) return;
    if (auto* m = n.get<NavModifier>(); m && m->enabled()) {
      if (m->ignoreFromBuild) return;
      if (m->overrideArea) area = m->area;
    }
    // Masking with 31 keeps the shift within an int, so layer 33 is tested as layer 1.
    if (layerMask_ & (1 << (n.layer & 31))) {
      if (kind_ == NavGeometry::Colliders)
        for (Collider* c : n.getAll<Collider>()) collider(*c, area);
      else
        for (MeshRenderer* r : n.getAll<MeshRenderer>())
          if (r->enabled() && r->mesh) renderMesh(*r, area);
    }
    for (Node* ch : n.children()) walk(*ch, area);
  }

 private:
  // Bodies that physics moves are not level geometry; kinematic ones stand where code puts them.
  static bool movedByPhysics(Node& n) {
    // A disabled or kinematic body doesn't count, so shapes under it stay in the mesh.
    RigidBody* b = n.getInParent<RigidBody>();
    return b && b->enabled() && !b->isKinematic;
  }

  void collider(Collider& c, int area) {
    if (!c.enabled() || c.isTrigger || c.kind() == ColliderKind::Mover || movedByPhysics(c.node())) return;
    // The key starts from the collider's identity and shape; end adds the world matrix and the
    // area. Moving, reshaping or re-marking the collider therefore changes its key.
    Fnv1a h;
    h.value(c.instanceId());
    Collider::ShapeKey k = c.shapeKey();
    h.value(k.size);
    h.value(k.radius);
    h.value(k.height);
    h.value(k.direction);
    h.value(k.mesh);
    h.value(c.center);
    begin();
    switch (c.kind()) {
      case ColliderKind::Box: box(c.center, static_cast<BoxCollider&>(c).size); break;
      case ColliderKind::Sphere: {
        // The sphere is made once, on first use, and shared; each collider scales and shifts its
        // vertices instead of building a mesh of its own.
        static const std::shared_ptr<Mesh> unit = Mesh::sphere(1.0f, 10, 6);
        float r = static_cast<SphereCollider&>(c).radius;
        shape(*unit, [&](const Vector3& v) { return c.center + v * r; });
        break;
      }
      case ColliderKind::Capsule: {
        auto& cc = static_cast<CapsuleCollider&>(c);
        // A height below the diameter is raised to it, leaving a sphere: radius 0.5 with height
        // 0.6 is built with height 1.
        auto m = Mesh::capsule(cc.radius, std::max(cc.height, cc.radius * 2), 10, 3);
        int d = cc.direction;
        shape(*m, [&](const Vector3& v) {
          // The capsule mesh stands along y. These are true rotations onto x or z; swapping two
          // axes without the minus sign would mirror the shape and turn its triangles inside out.
          Vector3 a = d == 0 ? Vector3{v.y, -v.x, v.z} : d == 2 ? Vector3{v.x, -v.z, v.y} : v;
          return c.center + a;
        });
        break;
      }
      case ColliderKind::Mesh: {
        auto& mc = static_cast<MeshCollider&>(c);
        const MeshData* md = mc.mesh();
        // With no mesh nothing is added, and end then drops the empty source.
        if (!md) break;
        for (const Vector3& p : md->positions) vertex(p);
        for (size_t i = 0; i + 2 < md->indices.size(); i += 3) tri(md->indices[i], md->indices[i + 1], md->indices[i + 2]);
        break;
      }
      case ColliderKind::Mover: break;
    }
    end(c.node(), area, h);
  }

  void renderMesh(MeshRenderer& r, int area) {
    if (movedByPhysics(r.node())) return;
    const Mesh& m = *r.mesh;
    // The mesh's address and revision stand for its contents, so hashing doesn't read every
    // vertex. A change to the vertices shows in the key only through the revision.
    Fnv1a h;
    h.value(r.instanceId());
    h.value(&m);
    h.value(m.revision());
    begin();
    for (const Vector3& p : m.vertices) vertex(p);
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
      tri(static_cast<int>(m.indices[i]), static_cast<int>(m.indices[i + 1]), static_cast<int>(m.indices[i + 2]));
    end(r.node(), area, h);
  }

  // A box as twelve triangles, each face wound so that its normal points out.
  void box(const Vector3& c, const Vector3& size) {
    Vector3 h = size * 0.5f;
    // Face normal n with tangents u, v such that cross(u, v) = n.
    const Vector3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
    // For the top face n is +Y, u is +Z and v is +X. The first triangle's edges run along +Z and
    // along +Z+X, and their cross product points up, which is what buildTile's slope test needs to
    // take it as floor.
    const Vector3 faces[6][3] = {{Y, Z, X}, {-Y, X, Z}, {X, Y, Z}, {-X, Z, Y}, {Z, X, Y}, {-Z, Y, X}};
    for (const auto& f : faces) {
      Vector3 n = Vector3::scale(f[0], h), u = Vector3::scale(f[1], h), v = Vector3::scale(f[2], h);
      // Each face has its own four vertices, and base is the index of the first of them.
      int base = static_cast<int>(local_.size());
      vertex(c + n - u - v);
      vertex(c + n + u - v);
      vertex(c + n + u + v);
      vertex(c + n - u + v);
      tri(base, base + 1, base + 2);
      tri(base, base + 2, base + 3);
    }
  }

  // Adds a ready-made mesh, with place mapping each of its vertices into the node's local space.
  // It must not mirror the mesh, since the triangles keep their order.
  template <class F>
  void shape(const Mesh& m, F&& place) {
    for (const Vector3& p : m.vertices) vertex(place(p));
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
      tri(static_cast<int>(m.indices[i]), static_cast<int>(m.indices[i + 1]), static_cast<int>(m.indices[i + 2]));
  }

  void begin() {
    local_.clear();
    localTris_.clear();
  }
  void vertex(const Vector3& p) { local_.push_back(p); }
  // Indices are checked against the vertices added so far, so a shape's vertices must come before
  // its triangles. A triangle with a bad index is dropped and the rest of the shape stays.
  void tri(int a, int b, int c) {
    int n = static_cast<int>(local_.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) return;
    localTris_.push_back(a);
    localTris_.push_back(b);
    localTris_.push_back(c);
  }

  // Turns the scratch shape into a source in world space. Its triangle indices stay relative to
  // its own first vertex, so buildTile has to offset the vertex pointer by firstVert.
  void end(Node& node, int area, Fnv1a& h) {
    if (local_.empty() || localTris_.empty()) return;
    Matrix4x4 m = node.transform().localToWorldMatrix();
    h.bytes(m.m, sizeof m.m);
    h.value(area);
    // A mirrored transform turns the winding over, and with it which side is up.
    float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    Source s;
    s.key = h.h;
    s.firstVert = static_cast<int>(g_.verts.size() / 3);
    s.vertCount = static_cast<int>(local_.size());
    s.firstTri = static_cast<int>(g_.tris.size() / 3);
    s.triCount = static_cast<int>(localTris_.size() / 3);
    // Recast keeps area 0 for "not walkable", so real areas are stored one higher: area 0 becomes
    // 1. MeshProcess::process takes the one off again. A not-walkable source is still voxelised,
    // so it blocks the way without being floor.
    s.area = area == navarea::kNotWalkable ? 0 : static_cast<unsigned char>(std::clamp(area, 0, navarea::kCount - 1) + 1);
    s.bmin = {INFINITY, INFINITY, INFINITY};
    s.bmax = {-INFINITY, -INFINITY, -INFINITY};
    for (const Vector3& p : local_) {
      Vector3 w = m.multiplyPoint3x4(p);
      // One point that isn't finite drops the whole source before it can spoil the bounds. Points
      // go in as whole triples, so the next source's firstVert still falls on a vertex.
      if (!std::isfinite(w.x) || !std::isfinite(w.y) || !std::isfinite(w.z)) return;
      g_.verts.push_back(w.x);
      g_.verts.push_back(w.y);
      g_.verts.push_back(w.z);
      s.bmin = Vector3::min(s.bmin, w);
      s.bmax = Vector3::max(s.bmax, w);
    }
    for (size_t i = 0; i < localTris_.size(); i += 3) {
      g_.tris.push_back(localTris_[i]);
      g_.tris.push_back(det < 0 ? localTris_[i + 2] : localTris_[i + 1]);
      g_.tris.push_back(det < 0 ? localTris_[i + 1] : localTris_[i + 2]);
    }
    // A source wholly outside the clip box is taken back out by shrinking both arrays to where it
    // began. One that is partly inside stays whole and is cut later, voxel by voxel, in buildTile.
    if (cfg_.clip && (s.bmax.x < cfg_.clipMin.x || s.bmin.x > cfg_.clipMax.x || s.bmax.y < cfg_.clipMin.y ||
                      s.bmin.y > cfg_.clipMax.y || s.bmax.z < cfg_.clipMin.z || s.bmin.z > cfg_.clipMax.z)) {
      g_.verts.resize(static_cast<size_t>(s.firstVert) * 3);
      g_.tris.resize(static_cast<size_t>(s.firstTri) * 3);
      return;
    }
    g_.sources.push_back(s);
    g_.bmin = Vector3::min(g_.bmin, s.bmin);
    g_.bmax = Vector3::max(g_.bmax, s.bmax);
  }

  Geometry& g_;
  const BuildConfig& cfg_;
  int layerMask_;
  NavGeometry kind_;
  std::vector<Vector3> local_;
  std::vector<int> localTris_;
};

}  // namespace

// Children starts at the surface's own node; the other modes walk every root, and for Volume the
// clip box then discards what lies outside. If nothing is collected, the bounds stay inverted,
// with the minimum above the maximum.
std::shared_ptr<Geometry> collectGeometry(NavSurface& s, NavService& svc, const BuildConfig& cfg) {
  auto g = std::make_shared<Geometry>();
  g->bmin = {INFINITY, INFINITY, INFINITY};
  g->bmax = {-INFINITY, -INFINITY, -INFINITY};
  Collector c(*g, cfg, s.layerMask, s.useGeometry);
  int area = std::clamp(s.defaultArea, 0, navarea::kCount - 1);
  if (s.collectObjects == NavCollect::Children) {
    c.walk(s.node(), area);
  } else {
    for (Node* root : svc.world().orderedRoots()) c.walk(*root, area);
  }
  return g;
}

// ---- the background build ----

TileData& TileData::operator=(TileData&& o) noexcept {
  // The layers are raw Detour allocations owned by this object, so its old ones are freed before
  // it takes over the other's. Without the self check, a self-assignment would free the very data
  // it keeps.
  if (this != &o) {
    for (auto& l : layers) dtFree(l.first);
    tx = o.tx;
    ty = o.ty;
    layers = std::move(o.layers);
    o.layers.clear();
  }
  return *this;
}

TileData::~TileData() {
  // Pointers that putTile has handed to the cache are null by now, and dtFree ignores null.
  for (auto& l : layers) dtFree(l.first);
}

// Stores the bytes unchanged, so the "compressed" size equals the input size. A buffer that is too
// small fails before anything is written.
dtStatus PlainCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                   const int maxCompressedSize, int* compressedSize) {
  if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
  std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
  *compressedSize = bufferSize;
  return DT_SUCCESS;
}

dtStatus PlainCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                     const int maxBufferSize, int* bufferSize) {
  if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
  std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
  *bufferSize = compressedSize;
  return DT_SUCCESS;
}

namespace {

// Working memory for one run, reused from tile to tile so that the vectors keep their capacity.
// Each run has its own, so jobs on different threads share none of it. The false turns off
// Recast's logging and timers.
struct RecastScratch {
  rcContext ctx{false};
  PlainCompressor comp;
  std::vector<unsigned char> triAreas;
  std::vector<int> overlapping;
};

// Voxelises the sources over one tile, filters and erodes the walkable surface, and splits it into
// layers that don't overlap in height. If a step fails or nothing lies here, out keeps no layers,
// and putTile then leaves the tile empty.
void buildTile(const BuildConfig& cfg, const Geometry& g, const TileKey& k, RecastScratch& sc, TileData& out) {
  float tw = cfg.tileWorld(), bs = static_cast<float>(cfg.border) * cfg.cs;
  // The bounds include the border: tile 1 with 16 m tiles and a 1 m border spans 15 to 33. The
  // height starts inverted and is filled in from the sources that overlap the tile.
  float bmin[3] = {static_cast<float>(k.x) * tw - bs, INFINITY, static_cast<float>(k.y) * tw - bs};
  float bmax[3] = {static_cast<float>(k.x + 1) * tw + bs, -INFINITY, static_cast<float>(k.y + 1) * tw + bs};
  sc.overlapping.clear();
  for (size_t i = 0; i < g.sources.size(); ++i) {
    const Source& s = g.sources[i];
    if (s.bmax.x < bmin[0] || s.bmin.x > bmax[0] || s.bmax.z < bmin[2] || s.bmin.z > bmax[2]) continue;
    sc.overlapping.push_back(static_cast<int>(i));
    bmin[1] = std::min(bmin[1], s.bmin.y);
    bmax[1] = std::max(bmax[1], s.bmax.y);
  }
  if (sc.overlapping.empty()) return;
  if (cfg.clip) {
    bmin[1] = std::max(bmin[1], cfg.clipMin.y);
    bmax[1] = std::min(bmax[1], cfg.clipMax.y);
    if (bmax[1] < bmin[1]) return;
  }
  bmax[1] += cfg.ch * 2;  // a flat floor still needs a height range

  // The border is on both sides: 64 cells with a border of 5 make a field 74 cells wide.
  const int size = cfg.tileSize + cfg.border * 2;
  rcContext* ctx = &sc.ctx;
  rcHeightfield* hf = rcAllocHeightfield();
  rcCompactHeightfield* chf = nullptr;
  rcHeightfieldLayerSet* lset = nullptr;
  // Every exit below goes through this. The Recast free functions accept null, so it works however
  // far the build got.
  auto cleanup = [&] {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeHeightfieldLayerSet(lset);
  };
  if (!hf || !rcCreateHeightfield(ctx, *hf, size, size, bmin, bmax, cfg.cs, cfg.ch)) return cleanup();
  // A slope is walkable when the upward part of its unit normal exceeds the cosine of the limit.
  // At 45 degrees that is 0.707: a 30 degree ramp has 0.866 and passes, a 60 degree one has 0.5
  // and doesn't.
  const float walkableThr = std::cos(cfg.walkableSlope * kDeg2Rad);
  for (int idx : sc.overlapping) {
    const Source& s = g.sources[static_cast<size_t>(idx)];
    const float* v = &g.verts[static_cast<size_t>(s.firstVert) * 3];
    const int* t = &g.tris[static_cast<size_t>(s.firstTri) * 3];
    // Triangles start as not walkable but are rasterised all the same, since walls and steep faces
    // must still block the agent.
    sc.triAreas.assign(static_cast<size_t>(s.triCount), 0);
    for (int i = 0; i < s.triCount; ++i) {
      const float* a = v + t[i * 3] * 3;
      const float* b = v + t[i * 3 + 1] * 3;
      const float* c = v + t[i * 3 + 2] * 3;
      Vector3 e0{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e1{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      Vector3 n = Vector3::cross(e0, e1);
      float len = n.magnitude();
      // The length test avoids dividing by zero on a degenerate triangle. The sign of n.y matters:
      // a face pointing down, such as a ceiling, is never floor, which is why end corrects the
      // winding of mirrored nodes.
      if (len > 0 && n.y / len > walkableThr) sc.triAreas[static_cast<size_t>(i)] = s.area;
    }
    if (!rcRasterizeTriangles(ctx, v, s.vertCount, t, sc.triAreas.data(), s.triCount, *hf, cfg.walkableClimb))
      return cleanup();
  }
  // The order matters. The first filter makes low obstacles such as kerbs walkable; the next two
  // then remove ledges and places without headroom, including any the first one has just let in.
  rcFilterLowHangingWalkableObstacles(ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(ctx, cfg.walkableHeight, *hf);
  chf = rcAllocCompactHeightfield();
  if (!chf || !rcBuildCompactHeightfield(ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return cleanup();
  // The compact field replaces this one, so its memory goes back early. The null keeps cleanup
  // from freeing it twice.
  rcFreeHeightField(hf);
  hf = nullptr;
  // Pulls the walkable area back from walls and drops by the agent's radius, so that a path for
  // the agent's centre leaves room for its body.
  if (!rcErodeWalkableArea(ctx, cfg.walkableRadius, *chf)) return cleanup();
  // Clipping comes after erosion, so the volume's sides don't count as walls and the mesh reaches
  // right up to them. Cells are tested at their centre and spans at their floor height.
  if (cfg.clip) {
    for (int z = 0; z < chf->height; ++z)
      for (int x = 0; x < chf->width; ++x) {
        float wx = chf->bmin[0] + (static_cast<float>(x) + 0.5f) * cfg.cs;
        float wz = chf->bmin[2] + (static_cast<float>(z) + 0.5f) * cfg.cs;
        const rcCompactCell& cell = chf->cells[x + z * chf->width];
        for (unsigned i = cell.index, n = cell.index + cell.count; i < n; ++i) {
          float wy = chf->bmin[1] + static_cast<float>(chf->spans[i].y) * cfg.ch;
          if (wx < cfg.clipMin.x || wx > cfg.clipMax.x || wz < cfg.clipMin.z || wz > cfg.clipMax.z ||
              wy < cfg.clipMin.y || wy > cfg.clipMax.y)
            chf->areas[i] = RC_NULL_AREA;
        }
      }
  }
  lset = rcAllocHeightfieldLayerSet();
  // The border is trimmed off here, so each layer covers just the tile's own cells.
  if (!lset || !rcBuildHeightfieldLayers(ctx, *chf, cfg.border, cfg.walkableHeight, *lset)) return cleanup();
  // Layers beyond the limit are dropped. putTile sizes its arrays by the same constant.
  for (int i = 0; i < lset->nlayers && i < kMaxLayersPerTile; ++i) {
    const rcHeightfieldLayer& layer = lset->layers[i];
    dtTileCacheLayerHeader header{};
    header.magic = DT_TILECACHE_MAGIC;
    header.version = DT_TILECACHE_VERSION;
    header.tx = k.x;
    header.ty = k.y;
    header.tlayer = i;
    std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
    std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
    header.width = static_cast<unsigned char>(layer.width);
    header.height = static_cast<unsigned char>(layer.height);
    header.minx = static_cast<unsigned char>(layer.minx);
    header.maxx = static_cast<unsigned char>(layer.maxx);
    header.miny = static_cast<unsigned char>(layer.miny);
    header.maxy = static_cast<unsigned char>(layer.maxy);
    header.hmin = static_cast<unsigned short>(layer.hmin);
    header.hmax = static_cast<unsigned short>(layer.hmax);
    unsigned char* data = nullptr;
    int dataSize = 0;
    // On success the allocated data belongs to out, whose destructor frees it unless the cache
    // takes it over.
    if (dtStatusSucceed(dtBuildTileCacheLayer(&sc.comp, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize)))
      out.layers.emplace_back(data, dataSize);
  }
  cleanup();
}

}  // namespace

// Builds the tiles in order, so results[i] belongs to tiles[i]. A cancelled run returns early with
// fewer results and without setting the time. With no geometry each tile comes out empty, which
// clears it once it is put into the mesh.
void BuildJob::run() {
  auto t0 = std::chrono::steady_clock::now();
  RecastScratch sc;
  results.reserve(tiles.size());
  for (const TileKey& k : tiles) {
    // Checked between tiles, so a cancel waits for the current tile to finish. Relaxed order is
    // enough because the flag guards no other data.
    if (cancel.load(std::memory_order_relaxed)) return;
    TileData td;
    td.tx = k.x;
    td.ty = k.y;
    if (geometry) buildTile(cfg, *geometry, k, sc, td);
    results.push_back(std::move(td));
  }
  milliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

bool BuildJob::ready() const {
  // A job with no future has nothing to wait for and counts as ready. The zero timeout makes this
  // a poll that doesn't block.
  return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// ---- the tiled mesh ----

void ArenaAlloc::reset() {
  // Everything handed out since the last reset becomes invalid at once. The tile cache calls this
  // when it starts building a tile.
  top = 0;
  for (void* p : overflow) std::free(p);
  overflow.clear();
}

void* ArenaAlloc::alloc(const size_t size) {
  // Rounds up to a multiple of 16 so that the next block stays aligned: 20 bytes take 32. The
  // buffer must not grow to make room, since that would move blocks already in use.
  size_t n = (size + 15) & ~size_t(15);
  if (top + n <= buffer.size()) {
    void* p = buffer.data() + top;
    top += n;
    return p;
  }
  // A tile bigger than the arena: the rest comes from the heap until the next reset.
  void* p = std::malloc(n);
  if (p) overflow.push_back(p);
  return p;
}

TiledMesh::~TiledMesh() {
  // The query points into the mesh, so it goes first. All three functions accept null, so this
  // also cleans up after an init that failed halfway.
  dtFreeNavMeshQuery(query);
  dtFreeTileCache(cache);
  dtFreeNavMesh(nav);
}

// On failure it sets error and returns false, leaving what was allocated to the destructor. The
// cache keeps pointers to alloc, comp and proc, so this object must stay at its address
// afterwards.
bool TiledMesh::init(const BuildConfig& c, NavService* svc, std::string& error) {
  cfg = c;
  nav = dtAllocNavMesh();
  cache = dtAllocTileCache();
  query = dtAllocNavMeshQuery();
  if (!nav || !cache || !query) {
    error = "out of memory";
    return false;
  }
  // The zeroed origin puts the corner of tile (0, 0) at the world origin, matching the bounds
  // buildTile works out from a tile key. The cache below uses the same origin and tile size.
  dtNavMeshParams np{};
  np.tileWidth = np.tileHeight = cfg.tileWorld();
  np.maxTiles = kMaxTiles;
  np.maxPolys = kMaxPolysPerTile;
  if (dtStatusFailed(nav->init(&np))) {
    error = "the navigation mesh would not start";
    return false;
  }
  dtTileCacheParams tp{};
  tp.cs = cfg.cs;
  tp.ch = cfg.ch;
  tp.width = tp.height = cfg.tileSize;
  // The cache expects these in world units, unlike the voxel counts that Recast takes.
  tp.walkableHeight = cfg.agent.height;
  tp.walkableRadius = cfg.agent.radius;
  tp.walkableClimb = cfg.agent.climb;
  tp.maxSimplificationError = 1.3f;
  tp.maxTiles = kMaxTiles;
  tp.maxObstacles = kMaxObstacles;
  proc.service = svc;
  proc.agentType = cfg.agentTypeId;
  proc.linkRadius = cfg.agent.radius;
  if (dtStatusFailed(cache->init(&tp, &alloc, &comp, &proc))) {
    error = "the tile cache would not start";
    return false;
  }
  if (dtStatusFailed(query->init(nav, kQueryNodes))) {
    error = "the mesh query would not start";
    return false;
  }
  return true;
}

// Replaces all that stands at this tile: old layers and polygons go out, new layers go in, then
// the polygons are made. A tile without layers is simply cleared.
void TiledMesh::putTile(TileData& t) {
  dtCompressedTileRef old[kMaxLayersPerTile];
  int n = cache->getTilesAt(t.tx, t.ty, old, kMaxLayersPerTile);
  for (int i = 0; i < n; ++i) {
    unsigned char* data = nullptr;
    int size = 0;
    // The layers were added with the free-data flag, so the cache frees their memory itself and
    // hands back null.
    cache->removeTile(old[i], &data, &size);
  }
  const dtMeshTile* tiles[kMaxLayersPerTile];
  // The polygons must be removed too, because the build below visits only layers now in the cache.
  // If three layers became one, the other two would otherwise leave their old polygons behind.
  n = nav->getTilesAt(t.tx, t.ty, tiles, kMaxLayersPerTile);
  for (int i = 0; i < n; ++i) nav->removeTile(nav->getTileRef(tiles[i]), nullptr, nullptr);
  for (auto& layer : t.layers) {
    dtStatus s = cache->addTile(layer.first, layer.second, DT_COMPRESSEDTILE_FREE_DATA, nullptr);
    if (dtStatusFailed(s)) {
      if (!warnedFull) Log::warning("navigation: the mesh is full (" + std::to_string(kMaxTiles) + " tiles); some tiles are left out");
      warnedFull = true;
      continue;  // TileData frees it
    }
    layer.first = nullptr;  // the cache owns it now
  }
  // What remains in t is the layers the cache refused, still owned and freed by TileData.
  std::erase_if(t.layers, [](const auto& l) { return l.first == nullptr; });
  // Runs once all layers are in, and calls MeshProcess::process for each one to set areas, flags
  // and links.
  cache->buildNavMeshTilesAt(t.tx, t.ty, nav);
}

int TiledMesh::tileCount() const {
  int n = 0;
  // The const pointer is needed: Detour makes only the const getTile public. Unused slots have no
  // header and are skipped.
  const dtNavMesh* m = nav;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    if (t && t->header && t->header->polyCount > 0) ++n;
  }
  return n;
}

int TiledMesh::polygonCount() const {
  int n = 0;
  const dtNavMesh* m = nav;
  for (int i = 0; i < m->getMaxTiles(); ++i) {
    const dtMeshTile* t = m->getTile(i);
    // Detour stores each off-mesh link as a polygon too, so those are taken off to count surface
    // polygons alone.
    if (t && t->header) n += t->header->polyCount - t->header->offMeshConCount;
  }
  return n;
}

// The tile cache calls this for each tile layer just before its polygons become Detour data. It
// undoes the area shift made in Collector::end, so 1 becomes area 0, and values out of range
// become walkable. Without a service each polygon gets flag 1, since Detour's filters pass over
// polygons with no flags.
void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
  for (int i = 0; i < params->polyCount; ++i) {
    int a = polyAreas[i];
    int area = a >= 1 && a <= navarea::kCount ? a - 1 : navarea::kWalkable;
    polyAreas[i] = static_cast<unsigned char>(area);
    polyFlags[i] = service ? service->flagForArea(area) : 1;
  }
  // Detour reads these arrays through params after this function returns, so they are members, not
  // locals, and are cleared on the next call.
  verts.clear();
  rads.clear();
  dirs.clear();
  areas.clear();
  flags.clear();
  ids.clear();
  if (service) {
    // Each tile is offered every matching link; Detour stores a link only in the tile where it
    // starts, so none is doubled. The built values are used rather than the link's live settings,
    // so tiles built at different times agree on where it runs.
    for (NavLink* l : service->links()) {
      const NavLink::Runtime& rt = l->runtime();
      if (!rt.registered || rt.builtArea < 0 || !rt.builtActivated || l->agentTypeID != agentType) continue;
      const Vector3 ends[2] = {rt.builtStart, rt.builtEnd};
      for (const Vector3& e : ends) {
        verts.push_back(e.x);
        verts.push_back(e.y);
        verts.push_back(e.z);
      }
      rads.push_back(linkRadius);
      dirs.push_back(rt.builtBidirectional ? DT_OFFMESH_CON_BIDIR : 0);
      int area = std::clamp(rt.builtArea, 0, navarea::kCount - 1);
      areas.push_back(static_cast<unsigned char>(area));
      flags.push_back(service->flagForArea(area));
      // The id travels with the connection as its user id, which ties the Detour polygon back to
      // its NavLink.
      ids.push_back(rt.id);
    }
  }
  params->offMeshConVerts = verts.data();
  params->offMeshConRad = rads.data();
  params->offMeshConDir = dirs.data();
  params->offMeshConAreas = areas.data();
  params->offMeshConFlags = flags.data();
  params->offMeshConUserID = ids.data();
  // There is one radius per link, so this is the link count; verts holds six floats for each.
  params->offMeshConCount = static_cast<int>(rads.size());
}

}  // namespace engine::nav_detail
