#pragma once
// Inside the scene renderer only: the programs, the items it draws, the shaders' sources and
// the small helpers its sources share.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/platform/SceneRenderer.h"
#include "engine/render/Material.h"

namespace engine {

namespace scene_shaders {
extern const char* const kSurfaceVS;
extern const char* const kSurfaceFS;
extern const char* const kEffectVS;
extern const char* const kEffectFS;
extern const char* const kSkyVS;
extern const char* const kSkyFS;
extern const char* const kPostFS;
extern const char* const kDecalVS;
extern const char* const kDecalFS;
}  // namespace scene_shaders

constexpr int kMaxPointLights = 4;

// A blend factor number (the materials' _SrcBlend and _DstBlend) as GL's.
GLenum blendFactor(int f);
// A material property set either as an int or as a float.
bool numberProp(const Material& m, std::string_view name, float& out);
// How a material draws, resolved from its shader and the blend properties it carries.
struct Look {
  int src = 1, dst = 0;
  bool zWrite = true;
  float cutoff = -1.0f;  // below this alpha nothing is drawn; negative: no test
  bool premultiply = false;
  bool lit = true;
  bool twoSided = false;
  int queue = queues::kGeometry;
  bool blended() const { return dst != 0 || src != 1; }
};

Look lookOf(const Material& m);
std::uint32_t pack(const Color& c);
GLuint makeTexture(int w, int h, const std::vector<std::uint32_t>& px);
inline void uniformMatrix(GLint loc, const Matrix4x4& m) { gl::UniformMatrix4fv(loc, 1, GL_FALSE, m.m); }
inline void uniformColor(GLint loc, const Color& c) { gl::Uniform4f(loc, c.r, c.g, c.b, c.a); }

struct SceneRenderer::SurfaceProgram {
  GLuint id = 0;
  GLint viewProj, texST, color, tex, cutoff, sunDir, sunColor, ambient, pointCount, pointPos, pointColor, eye, gloss,
      fogColor, fogParams;
  unsigned cameraGeneration = 0;  // which camera's values it holds
};

struct SceneRenderer::EffectProgram {
  GLuint id = 0;
  GLint viewProj, color, tex, cutoff;
  unsigned cameraGeneration = 0;
};

struct SceneRenderer::Programs {
  // Fog's formula is chosen when the program is built: a software rasteriser would work out
  // every formula a uniform picks from at every pixel.
  enum Variant {
    kAlphaTest = 1, kTextured = 2, kLit = 4, kLamps = 8, kFog = 16, kPremultiply = 32, kFogLinear = 64, kFogExp = 128,
    kVariants = 256
  };
  SurfaceProgram surfaces[kVariants];
  enum EffectVariant { kEffectAlphaTest = 1, kEffectTextured = 2, kEffectDot = 4, kEffectVariants = 8 };
  EffectProgram effects[kEffectVariants];
  GLuint sky = 0, decal = 0, post = 0;
  GLint postColor = -1, postVignette = -1;
  struct {
    GLint invViewProj, top, horizon, ground;
  } k{};
  struct {
    GLint viewProj, model, depth, tex, viewport, invViewProj, worldToDecal, color;
  } d{};
};

struct SceneRenderer::Drawable {
  // False: nothing to draw this frame. Meshes fill in the item's mesh.
  bool (*prepare)(Renderer& renderer, Item& item);
  // Effects add their quads to the current batch; nullptr: drawn as an instanced mesh.
  void (SceneRenderer::*batch)(const Item& item, const BatchView& view);
  bool isMesh() const { return batch == nullptr; }
};

// One thing to draw for a camera.
struct SceneRenderer::Item {
  const Drawable* drawable;
  Renderer* renderer;
  const Material* material;
  const Mesh* mesh;
  int queue;
  int order;        // sortingOrder
  float distance;   // squared, from the camera to the bounds' centre
  float reach;      // from the camera to the bounds' sphere, 0 inside it
  int instance;     // index of its matrix in the instance buffer (meshes)
};

}  // namespace engine
