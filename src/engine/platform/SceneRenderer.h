#pragma once
// Our forward renderer: every enabled camera by depth (render-texture cameras first, so the
// screen's cameras and the UI can show their pictures the same frame), each with its clear
// flags, culling mask, viewport and projection. Draws the sky, the opaque meshes batched by
// mesh and material with instancing, decals projected onto the depth, then the blended queue
// back to front: transparent meshes, particle billboards, lines and trails; last the colour
// filter, exposure and vignette of the post-processing volume that reaches the camera.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"
#include "engine/platform/Gl.h"
#include "engine/platform/RenderStats.h"

namespace engine {

struct TypeInfo;

class Camera;
class DebugDraw;
struct Rect;
class Material;
class Mesh;
class Renderer;
class RenderService;
class Texture2D;
class World;
enum class PrimitiveType;

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool init(std::string& error);
  // Draws every camera; the screen's cameras into the frame buffer of width x height pixels.
  void render(World& world, GLuint framebuffer, int width, int height);

  using Stats = RenderStats;
  const Stats& stats() const { return stats_; }
  // Counting pixels per pass costs a query around each; readPixelCounts then waits for the
  // last render's counts and adds them to the stats.
  void setCountPixels(bool on) { countPixels_ = on; }
  void readPixelCounts();

 private:
  struct Item;
  // How one kind of drawable (a renderer component type, and the types derived from it) is
  // drawn; the kinds are listed by their types (drawableFor).
  struct Drawable;
  // What an effect batch needs of the camera.
  struct BatchView {
    Vector3 eye, right, up;
  };
  // The kind of a renderer's type; nullptr for a renderer this one cannot draw.
  static const Drawable* drawableFor(const TypeInfo& type);
  void batchParticles(const Item& item, const BatchView& view);
  void batchLine(const Item& item, const BatchView& view);
  void batchTrail(const Item& item, const BatchView& view);
  struct Target {
    GLuint framebuffer;
    int width, height;
    GLuint depthCopy;  // frame buffer holding a depth texture for decals; 0 when none
  };
  void drawCamera(World& world, RenderService& rs, Camera& cam, const Target& target);
  void drawSky(RenderService& rs, const Matrix4x4& invViewProj);
  void collect(RenderService& rs, Camera& cam, const Vector3& eye, float viewportHeight);
  const Mesh* lodFor(RenderService& rs, const Renderer& renderer, const Mesh* mesh, float pixelsPerMetre);
  void drawOpaque(RenderService& rs, const Matrix4x4& viewProj, const Vector3& eye);
  void drawBlended(RenderService& rs, Camera& cam, const Matrix4x4& viewProj, const Vector3& eye);
  void drawScreenEffects(RenderService& rs, const Vector3& eye);
  void drawDecals(RenderService& rs, const Target& target, const Rect& viewport, const Matrix4x4& viewProj);
  void drawDebugShapes(const DebugDraw& dd);
  void useMaterial(const Material& m, bool forEffects);
  void setBlend(int src, int dst, bool zWrite);
  void bindTexture(GLuint t);
  void flushEffects(const Material* m, const Matrix4x4& viewProj);
  bool ensureDepthCopy(int width, int height);
  void uploadInstances();
  void drawMeshes(const Item* items, size_t count);
  void ribbon(const std::vector<Vector3>& points, bool loop, const Vector3& eye, const Vector3& fallbackSide,
              int textureMode, const std::function<float(float)>& width, const std::function<Color(float)>& color,
              bool headFirst);
  void setLights(RenderService& rs, const Vector3& eye, const Matrix4x4& viewProj);
  struct SurfaceProgram;
  struct EffectProgram;
  // The surface shader variant for the key (built on first use); nullptr when it cannot build.
  SurfaceProgram* surface(int key, std::string& error);
  EffectProgram* effect(int key, std::string& error);
  void bindSurface(SurfaceProgram& s);
  void bindEffect(EffectProgram& e);

  struct Programs;
  std::unique_ptr<Programs> p_;
  // The current camera's shared shader values; programs catch up when first used after a change.
  struct CameraState {
    unsigned generation = 0;
    Matrix4x4 viewProj;
    Vector3 eye, sunDir, fogParams;
    Color sunColor, ambient, fogColor;
    int pointCount = 0, fogMode = 0;
    float pointPos[16] = {}, pointColor[12] = {};
  } cam_;
  void beginCount(RenderStats::Pass pass);
  void endCount();
  bool countPixels_ = false;
  std::vector<GLuint> queries_;  // made on first use, kept
  struct PendingCount {
    GLuint query;
    RenderStats::Pass pass;
  };
  std::vector<PendingCount> pendingCounts_;
  bool surfaceFailed_ = false;
  bool decalsFailed_ = false;
  Stats stats_;
  DebugDraw* debug_ = nullptr;  // this frame's developer shapes, collected once

  std::vector<Item> opaque_, blended_, sorted_;
  // Runs of opaque items that become one draw (same queue, material and mesh), reused each frame.
  struct OpaqueRun {
    int queue;
    float nearest;
    size_t begin, end;
  };
  std::vector<OpaqueRun> runs_;
  std::vector<float> instanceData_;
  struct EffectVertex {
    float x, y, z, u, v;
    std::uint32_t color;
  };
  std::vector<EffectVertex> effectVerts_;

  GLuint instanceVbo_ = 0, effectVao_ = 0, effectVbo_ = 0, emptyVao_ = 0;
  GLuint whiteTex_ = 0, particleTex_ = 0;
  GLuint depthFbo_ = 0, depthTex_ = 0;
  int depthW_ = 0, depthH_ = 0;
  std::shared_ptr<Mesh> unitCube_;
  // On-screen radius (pixels) below which each next coarser level stands in (24, 18, 14, 8, 6
  // and 4 sides): there the outline is off the true circle by about a pixel and a quarter.
  static constexpr int kLodLevels = 6;
  static constexpr float kLodPixels[kLodLevels - 1] = {89.0f, 52.0f, 17.0f, 9.5f, 4.4f};
  struct Lod {
    PrimitiveType type;
    std::shared_ptr<Mesh> levels[kLodLevels];
  };
  std::vector<Lod> lods_;
  // Triangles handed to the driver since the last flush; a flush every so many.
  long long sinceFlush_ = 0;
  static constexpr long long kFlushTriangles = 12000;

  // State we last set, so repeated materials cost no GL calls.
  GLuint program_ = 0, texture_ = 0;
  int blendSrc_ = -1, blendDst_ = -1, zWrite_ = -1;
  int cull_ = -1;
};

}  // namespace engine
