#include "engine/platform/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/GpuCache.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

constexpr int kMaxPointLights = 4;

const char* kSurfaceVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aM0;
layout(location = 4) in vec4 aM1;
layout(location = 5) in vec4 aM2;
layout(location = 6) in vec4 aM3;
uniform mat4 uViewProj;
uniform vec4 uTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  // Rotation times inverse scale: the normal matrix of a transform without shear.
  vec3 s2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
  vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
  vWorld = w.xyz;
  vUv = aUv * uTexST.xy + uTexST.zw;
  gl_Position = uViewProj * w;
}
)";

// Built per variant (ALPHA_TEST, TEXTURED, LIT, LAMPS, FOG, PREMULTIPLY) when first needed: a
// software rasteriser runs every instruction of a shader for every pixel, branches on uniforms
// included, and a shader that may discard also loses the early depth test.
const char* kSurfaceFS = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
uniform vec3 uEye;
uniform float uGloss;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 outColor;
void main() {
#ifdef TEXTURED
  vec4 c = uColor * texture(uTex, vUv);
#else
  vec4 c = uColor;
#endif
#ifdef ALPHA_TEST
  if (c.a < uCutoff) discard;
#endif
  vec3 rgb = c.rgb;
#ifdef LIT
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float ndl = max(dot(n, uSunDir), 0.0);
  vec3 light = uAmbient + uSunColor * ndl;
#ifdef LAMPS
  for (int i = 0; i < uPointCount; ++i) {
    vec3 d = uPointPos[i].xyz - vWorld;
    float dist = max(length(d), 1e-4);
    float att = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
    light += uPointColor[i] * att * att * max(dot(n, d / dist), 0.0);
  }
#endif
  // Blinn highlight with the exponent 16 by squaring: pow() is dear per pixel.
  vec3 h = normalize(uSunDir + normalize(uEye - vWorld));
  float s = max(dot(n, h), 0.0);
  s *= s;
  s *= s;
  s *= s;
  s *= s;
  rgb = rgb * light + uSunColor * (s * uGloss * 0.25 * step(0.0001, ndl));
#endif
#ifdef FOG
  float dist = length(uEye - vWorld);
  float f = uFogMode == 1 ? clamp((uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4), 0.0, 1.0)
          : uFogMode == 2 ? exp(-uFogParams.x * dist)
                          : exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
  rgb = mix(uFogColor, rgb, f);
#endif
#ifdef PREMULTIPLY
  rgb *= c.a;
#endif
  outColor = vec4(rgb, c.a);
}
)";

const char* kEffectVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kEffectFS = R"(
in vec2 vUv;
in vec4 vColor;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform float uCutoff;
out vec4 outColor;
void main() {
#if defined(ROUND_DOT)
  // Untextured particles are soft round dots, worked out here rather than sampled.
  float t = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
  vec4 c = vColor * uColor * vec4(1.0, 1.0, 1.0, t * t * (3.0 - 2.0 * t));
#elif defined(TEXTURED)
  vec4 c = vColor * uColor * texture(uTex, vUv);
#else
  vec4 c = vColor * uColor;
#endif
#ifdef ALPHA_TEST
  if (c.a < uCutoff) discard;
#endif
  outColor = c;
}
)";

// A triangle that covers the screen; positions come from the vertex number.
const char* kSkyVS = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  // On the far plane: drawn after the opaque meshes, it shades only what they left uncovered.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFS = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 outColor;
void main() {
  vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, sqrt(dir.y)) : mix(uHorizon, uGround, sqrt(-dir.y));
  outColor = vec4(c, 1.0);
}
)";

// Screen effects of the post-processing volumes: a flat colour to multiply or add with, or a
// darkening towards the corners.
const char* kPostFS = R"(#version 330 core
in vec2 vNdc;
uniform vec4 uColor;
uniform float uVignette;
out vec4 outColor;
void main() {
  if (uVignette > 0.0) {
    float r = length(vNdc * vec2(0.85, 1.0));
    outColor = vec4(0.0, 0.0, 0.0, clamp(uVignette * smoothstep(0.45, 1.35, r), 0.0, 1.0));
  } else {
    outColor = uColor;
  }
}
)";

const char* kDecalVS = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)";

const char* kDecalFS = R"(#version 330 core
uniform sampler2D uDepth;
uniform sampler2D uTex;
uniform vec4 uViewport;
uniform mat4 uInvViewProj;
uniform mat4 uWorldToDecal;
uniform vec4 uColor;
out vec4 outColor;
void main() {
  vec2 uv = (gl_FragCoord.xy - uViewport.xy) / uViewport.zw;
  float d = texelFetch(uDepth, ivec2(gl_FragCoord.xy), 0).r;
  vec4 w = uInvViewProj * vec4(uv * 2.0 - 1.0, d * 2.0 - 1.0, 1.0);
  vec3 local = (uWorldToDecal * vec4(w.xyz / w.w, 1.0)).xyz;
  if (any(greaterThan(abs(local), vec3(0.5)))) discard;
  vec4 c = uColor * texture(uTex, local.xy + 0.5);
  if (c.a <= 0.003) discard;
  outColor = c;
}
)";

GLenum blendFactor(int f) {
  switch (f) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 2: return GL_DST_COLOR;
    case 3: return GL_SRC_COLOR;
    case 4: return GL_ONE_MINUS_DST_COLOR;
    case 5: return GL_SRC_ALPHA;
    case 6: return GL_ONE_MINUS_SRC_COLOR;
    case 7: return GL_DST_ALPHA;
    case 8: return GL_ONE_MINUS_DST_ALPHA;
    case 9: return GL_SRC_ALPHA_SATURATE;
    case 10: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
  }
}

// A material property set either as an int or as a float.
bool numberProp(const Material& m, std::string_view name, float& out) {
  for (const auto& [k, v] : m.ints())
    if (k == name) {
      out = static_cast<float>(v);
      return true;
    }
  for (const auto& [k, v] : m.floats())
    if (k == name) {
      out = v;
      return true;
    }
  return false;
}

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

Look lookOf(const Material& m) {
  Look l;
  const std::string& s = m.shader();
  if (s == shaders::kUnlit) l.lit = false;
  if (s == shaders::kTransparent || s == shaders::kSprite || s == shaders::kParticles || s == shaders::kLine ||
      s == shaders::kDecal) {
    l.lit = false;
    l.src = 5;
    l.dst = 10;
    l.zWrite = false;
  }
  if (s == shaders::kSprite || s == shaders::kParticles || s == shaders::kLine) l.twoSided = true;
  float v;
  if (s == shaders::kParticles && (m.isKeywordEnabled("_ADDITIVE_ON") || (numberProp(m, "_Additive", v) && v != 0))) l.dst = 1;
  if (numberProp(m, "_SrcBlend", v)) l.src = static_cast<int>(v);
  if (numberProp(m, "_DstBlend", v)) l.dst = static_cast<int>(v);
  if (numberProp(m, "_ZWrite", v)) l.zWrite = v != 0;
  if (numberProp(m, "_Cull", v)) l.twoSided = v == 0;
  if (m.isKeywordEnabled("_ALPHATEST_ON")) l.cutoff = numberProp(m, "_Cutoff", v) ? v : 0.5f;
  l.premultiply = m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON");
  l.queue = m.renderQueue();
  return l;
}

std::uint32_t pack(const Color& c) {
  auto b = [](float f) { return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

GLuint makeTexture(int w, int h, const std::vector<std::uint32_t>& px) {
  GLuint t = 0;
  gl::GenTextures(1, &t);
  gl::BindTexture(GL_TEXTURE_2D, t);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return t;
}

void uniformMatrix(GLint loc, const Matrix4x4& m) { gl::UniformMatrix4fv(loc, 1, GL_FALSE, m.m); }
void uniformColor(GLint loc, const Color& c) { gl::Uniform4f(loc, c.r, c.g, c.b, c.a); }

}  // namespace

struct SceneRenderer::SurfaceProgram {
  GLuint id = 0;
  GLint viewProj, texST, color, tex, cutoff, sunDir, sunColor, ambient, pointCount, pointPos, pointColor, eye, gloss,
      fogMode, fogColor, fogParams;
  unsigned cameraGeneration = 0;  // which camera's values it holds
};

struct SceneRenderer::EffectProgram {
  GLuint id = 0;
  GLint viewProj, color, tex, cutoff;
  unsigned cameraGeneration = 0;
};

struct SceneRenderer::Programs {
  enum Variant { kAlphaTest = 1, kTextured = 2, kLit = 4, kLamps = 8, kFog = 16, kPremultiply = 32, kVariants = 64 };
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

// One thing to draw for a camera.
struct SceneRenderer::Item {
  enum Kind { MeshKind, ParticlesKind, LineKind, TrailKind } kind;
  Renderer* renderer;
  const Material* material;
  const Mesh* mesh;
  int queue;
  int order;        // sortingOrder
  float distance;   // squared, from the camera
  int instance;     // index of its matrix in the instance buffer (meshes)
};

SceneRenderer::SceneRenderer() : p_(std::make_unique<Programs>()) {}

SceneRenderer::~SceneRenderer() {
  if (!gl::loaded()) return;
  for (const auto& sp : p_->surfaces)
    if (sp.id) gl::DeleteProgram(sp.id);
  for (const auto& ep : p_->effects)
    if (ep.id) gl::DeleteProgram(ep.id);
  for (GLuint prog : {p_->sky, p_->decal, p_->post})
    if (prog) gl::DeleteProgram(prog);
  GLuint buffers[] = {instanceVbo_, effectVbo_};
  gl::DeleteBuffers(2, buffers);
  GLuint vaos[] = {effectVao_, emptyVao_};
  gl::DeleteVertexArrays(2, vaos);
  GLuint textures[] = {whiteTex_, particleTex_, depthTex_};
  gl::DeleteTextures(3, textures);
  if (depthFbo_) gl::DeleteFramebuffers(1, &depthFbo_);
}

bool SceneRenderer::init(std::string& error) {
  Programs& p = *p_;
  auto u = [](GLuint prog, const char* name) { return gl::GetUniformLocation(prog, name); };
  if (!effect(Programs::kEffectTextured, error)) return false;
  // The plain lit variant must build here, so a driver that cannot is told at start-up.
  if (!surface(Programs::kLit, error)) return false;
  if (!(p.sky = gl::buildProgram(kSkyVS, kSkyFS, error))) return false;
  if (!(p.decal = gl::buildProgram(kDecalVS, kDecalFS, error))) return false;
  if (!(p.post = gl::buildProgram(kSkyVS, kPostFS, error))) return false;
  p.postColor = u(p.post, "uColor");
  p.postVignette = u(p.post, "uVignette");
  p.k = {u(p.sky, "uInvViewProj"), u(p.sky, "uTop"), u(p.sky, "uHorizon"), u(p.sky, "uGround")};
  p.d = {u(p.decal, "uViewProj"), u(p.decal, "uModel"),        u(p.decal, "uDepth"),        u(p.decal, "uTex"),
         u(p.decal, "uViewport"), u(p.decal, "uInvViewProj"),  u(p.decal, "uWorldToDecal"), u(p.decal, "uColor")};

  gl::GenBuffers(1, &instanceVbo_);
  gl::GenVertexArrays(1, &emptyVao_);
  gl::GenVertexArrays(1, &effectVao_);
  gl::GenBuffers(1, &effectVbo_);
  gl::BindVertexArray(effectVao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, effectVbo_);
  const GLsizei stride = sizeof(EffectVertex);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, u)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(EffectVertex, color)));
  gl::BindVertexArray(0);

  whiteTex_ = makeTexture(1, 1, {0xFFFFFFFFu});
  // Particles without a texture of their own are soft round dots.
  const int n = 32;
  std::vector<std::uint32_t> dot(static_cast<size_t>(n * n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float dx = (static_cast<float>(x) + 0.5f) / n * 2 - 1, dy = (static_cast<float>(y) + 0.5f) / n * 2 - 1;
      float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      dot[static_cast<size_t>(y * n + x)] = pack({1, 1, 1, a * a * (3 - 2 * a)});
    }
  particleTex_ = makeTexture(n, n, dot);
  unitCube_ = Mesh::cube(1.0f);
  return true;
}

void SceneRenderer::bindTexture(GLuint t) {
  if (t == texture_) return;
  gl::BindTexture(GL_TEXTURE_2D, t);
  texture_ = t;
}

void SceneRenderer::setBlend(int src, int dst, bool zWrite) {
  if (src != blendSrc_ || dst != blendDst_) {
    if (src == 1 && dst == 0) {
      gl::Disable(GL_BLEND);
    } else {
      gl::Enable(GL_BLEND);
      gl::BlendFuncSeparate(blendFactor(src), blendFactor(dst), GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    blendSrc_ = src;
    blendDst_ = dst;
  }
  if (static_cast<int>(zWrite) != zWrite_) {
    gl::DepthMask(zWrite ? GL_TRUE : GL_FALSE);
    zWrite_ = zWrite;
  }
}

void SceneRenderer::render(World& world, GLuint framebuffer, int width, int height) {
  stats_ = {};
  // Nothing is known about what others left bound (the UI pass, a previous frame).
  program_ = texture_ = 0;
  blendSrc_ = blendDst_ = zWrite_ = cull_ = -1;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Disable(GL_SCISSOR_TEST);
  gl::FrontFace(GL_CW);  // our meshes wind clockwise seen from the front

  RenderService* rs = world.findService<RenderService>();
  std::vector<Camera*> cams;
  if (rs) cams = rs->camerasByDepth();
  if (cams.empty()) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0, 0, 0, 1);
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  debug_ = world.findService<DebugDraw>();
  if (debug_ && debug_->hasPainters()) debug_->collect();
  else debug_ = nullptr;
  // Texture targets first: the screen's cameras and the UI may show them this frame.
  for (Camera* cam : cams) {
    if (!cam->targetTexture) continue;
    const gpu::Target* t = gpu::renderTarget(*cam->targetTexture);
    if (t) drawCamera(world, *rs, *cam, {t->framebuffer, t->width, t->height, 0});
  }
  for (Camera* cam : cams)
    if (!cam->targetTexture) drawCamera(world, *rs, *cam, {framebuffer, width, height, 0});
  gl::BindVertexArray(0);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_SCISSOR_TEST);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void SceneRenderer::drawCamera(World& world, RenderService& rs, Camera& cam, const Target& target) {
  ++stats_.cameras;
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  Rect vp = cam.pixelRect();
  if (!cam.targetTexture) {
    // pixelRect follows the display settings' screen; our frame may differ for a moment.
    auto& ds = world.service<DisplaySettings>();
    float sx = ds.screenWidth() > 0 ? static_cast<float>(target.width) / static_cast<float>(ds.screenWidth()) : 1.0f;
    float sy = ds.screenHeight() > 0 ? static_cast<float>(target.height) / static_cast<float>(ds.screenHeight()) : 1.0f;
    vp = {vp.x * sx, vp.y * sy, vp.width * sx, vp.height * sy};
  }
  auto vx = static_cast<GLint>(std::lround(vp.x)), vy = static_cast<GLint>(std::lround(vp.y));
  auto vw = static_cast<GLsizei>(std::lround(vp.width)), vh = static_cast<GLsizei>(std::lround(vp.height));
  if (vw <= 0 || vh <= 0) return;
  gl::Viewport(vx, vy, vw, vh);
  gl::Scissor(vx, vy, vw, vh);
  gl::Enable(GL_SCISSOR_TEST);

  Matrix4x4 view = cam.worldToCameraMatrix();
  Matrix4x4 proj = cam.projectionMatrix();
  Matrix4x4 viewProj = proj * view;
  Vector3 eye = cam.transform().position();

  gl::DepthMask(GL_TRUE);
  zWrite_ = 1;
  Color bg = cam.backgroundColor;
  bool skyMaterial = cam.clearFlags == ClearFlags::Skybox && rs.settings.skybox;
  switch (cam.clearFlags) {
    case ClearFlags::Skybox:
    case ClearFlags::SolidColor:
      gl::ClearColor(bg.r, bg.g, bg.b, cam.targetTexture ? bg.a : 1.0f);
      gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::DepthOnly: gl::Clear(GL_DEPTH_BUFFER_BIT); break;
    case ClearFlags::Nothing: break;
  }
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  collect(rs, cam, eye, static_cast<float>(vh));
  uploadInstances();
  setLights(rs, eye, viewProj);
  drawOpaque(rs, viewProj, eye);
  if (skyMaterial) drawSky(rs, viewProj.inverse());
  // Hands the opaque part to the driver now: a software rasteriser shades it on its threads
  // while this thread goes on with the blended part and the UI.
  gl::Flush();
  if (!rs.decals().empty()) drawDecals(rs, target, {static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh)}, viewProj);
  drawBlended(rs, cam, viewProj, eye);
  if (debug_ && !cam.targetTexture) drawDebugShapes(*debug_);
  if (!rs.volumes().empty()) drawScreenEffects(rs, eye);
  gl::Disable(GL_SCISSOR_TEST);
}

void SceneRenderer::drawScreenEffects(RenderService& rs, const Vector3& eye) {
  // The volume of highest priority that reaches the camera, at its strength there.
  PostProcessVolume* best = nullptr;
  float influence = 0.0f;
  for (PostProcessVolume* v : rs.volumes()) {
    if (!v->isActiveAndEnabled()) continue;
    float f = v->influenceAt(eye);
    if (f <= 0.0f) continue;
    if (!best || v->priority > best->priority) {
      best = v;
      influence = f;
    }
  }
  if (!best) return;
  float gain = std::pow(2.0f, best->exposure * influence);
  Color filter = Color::lerp(Color::white(), best->colorFilter, influence);
  Color factor{std::clamp(filter.r * gain, 0.0f, 2.0f), std::clamp(filter.g * gain, 0.0f, 2.0f),
               std::clamp(filter.b * gain, 0.0f, 2.0f), 1.0f};
  float vignette = std::clamp(best->vignetteIntensity * influence, 0.0f, 1.0f);
  bool darker = factor.r < 0.999f || factor.g < 0.999f || factor.b < 0.999f;
  bool brighter = factor.r > 1.001f || factor.g > 1.001f || factor.b > 1.001f;
  if (!darker && !brighter && vignette <= 0.0f) return;

  gl::UseProgram(p_->post);
  program_ = p_->post;
  gl::Disable(GL_DEPTH_TEST);
  gl::DepthMask(GL_FALSE);
  zWrite_ = 0;
  gl::BindVertexArray(emptyVao_);
  gl::Enable(GL_BLEND);
  blendSrc_ = blendDst_ = -1;
  gl::Uniform1f(p_->postVignette, 0.0f);
  if (darker) {
    // dst * min(factor, 1)
    gl::BlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
    gl::Uniform4f(p_->postColor, std::min(factor.r, 1.0f), std::min(factor.g, 1.0f), std::min(factor.b, 1.0f), 1.0f);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }
  if (brighter) {
    // dst + dst * (factor - 1)
    gl::BlendFuncSeparate(GL_DST_COLOR, GL_ONE, GL_ZERO, GL_ONE);
    gl::Uniform4f(p_->postColor, std::max(factor.r - 1.0f, 0.0f), std::max(factor.g - 1.0f, 0.0f),
                  std::max(factor.b - 1.0f, 0.0f), 1.0f);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }
  if (vignette > 0.0f) {
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    gl::Uniform1f(p_->postVignette, vignette);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
  }
  gl::Enable(GL_DEPTH_TEST);
}

void SceneRenderer::drawSky(RenderService& rs, const Matrix4x4& invViewProj) {
  const Material& m = *rs.settings.skybox;
  // Two colours make the gradient; a third, when given, colours the ground below the horizon.
  auto pick = [&](std::initializer_list<const char*> names, Color fallback) {
    for (const char* n : names)
      for (const auto& [k, v] : m.colors())
        if (k == n) return v;
    return fallback;
  };
  Color base = m.color();
  Color top = pick({"_TopColor", "_SkyTint", "_Color"}, base);
  Color horizon = pick({"_HorizonColor", "_BottomColor", "_GroundColor"}, top * 0.75f);
  Color ground = pick({"_GroundColor", "_BottomColor", "_HorizonColor"}, horizon);
  gl::UseProgram(p_->sky);
  program_ = p_->sky;
  uniformMatrix(p_->k.invViewProj, invViewProj);
  gl::Uniform3f(p_->k.top, top.r, top.g, top.b);
  gl::Uniform3f(p_->k.horizon, horizon.r, horizon.g, horizon.b);
  gl::Uniform3f(p_->k.ground, ground.r, ground.g, ground.b);
  setBlend(1, 0, false);
  gl::BindVertexArray(emptyVao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

const Mesh* SceneRenderer::lodFor(RenderService& rs, const Mesh* mesh, float pixels) {
  // Coarser versions of the round primitives for when they are small on screen: the full
  // tessellation of a sphere twenty pixels high is all vertex work and no picture.
  if (lods_.empty()) {
    lods_.push_back({PrimitiveType::Sphere, Mesh::sphere(0.5f, 14, 10), Mesh::sphere(0.5f, 8, 6)});
    lods_.push_back({PrimitiveType::Capsule, Mesh::capsule(0.5f, 2.0f, 14, 4), Mesh::capsule(0.5f, 2.0f, 8, 2)});
    lods_.push_back({PrimitiveType::Cylinder, Mesh::cylinder(0.5f, 2.0f, 14), Mesh::cylinder(0.5f, 2.0f, 8)});
  }
  if (pixels >= kLodFullPixels) return mesh;
  for (const Lod& l : lods_)
    if (rs.primitiveMesh(l.type).get() == mesh) return pixels >= kLodLowPixels ? l.mid.get() : l.low.get();
  return mesh;
}

void SceneRenderer::collect(RenderService& rs, Camera& cam, const Vector3& eye, float viewportHeight) {
  opaque_.clear();
  blended_.clear();
  // Pixels per metre at one metre away, to judge how big things look.
  float pixelsPerMetre = cam.orthographic ? viewportHeight * 0.5f / std::max(cam.orthographicSize, 1e-3f)
                                          : viewportHeight * 0.5f / std::tan(cam.fieldOfView * 3.14159265f / 360.0f);
  FrustumPlanes planes = frustumPlanesOf(cam.projectionMatrix() * cam.worldToCameraMatrix());
  const std::shared_ptr<Material>& fallback = rs.defaultMaterial();
  for (Renderer* r : rs.renderers()) {
    if (!r->isVisibleToCameras() || !cam.drawsLayer(r->node().layer)) continue;
    if (r->shadowCasting == ShadowCasting::ShadowsOnly) continue;
    Item item{};
    item.renderer = r;
    const Material* m = r->sharedMaterial() ? r->sharedMaterial().get() : fallback.get();
    item.material = m;
    item.order = r->sortingOrder;
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      if (!mr->mesh) continue;
      item.kind = Item::MeshKind;
      item.mesh = mr->mesh.get();
    } else if (auto* ps = dynamic_cast<ParticleSystem*>(r)) {
      if (ps->particleCount() == 0) continue;
      item.kind = Item::ParticlesKind;
    } else if (dynamic_cast<LineRenderer*>(r)) {
      item.kind = Item::LineKind;
    } else if (auto* tr = dynamic_cast<TrailRenderer*>(r)) {
      if (tr->positionCount() < 2) continue;
      item.kind = Item::TrailKind;
    } else {
      continue;
    }
    Bounds b = r->worldBounds();
    if (!boundsTouchPlanes(planes, b)) continue;
    item.distance = (b.center - eye).sqrMagnitude();
    if (item.kind == Item::MeshKind) {
      float size = b.extents.magnitude() * pixelsPerMetre;
      if (!cam.orthographic) size /= std::max(std::sqrt(item.distance), 1e-3f);
      item.mesh = lodFor(rs, item.mesh, size);
    }
    Look look = lookOf(*m);
    item.queue = look.queue;
    bool blended = item.kind != Item::MeshKind || look.blended() || look.queue > queues::kAlphaTest + 50;
    (blended ? blended_ : opaque_).push_back(item);
  }
  // Opaque: by queue, then grouped by material and mesh so runs become one instanced draw.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.material != b.material) return a.material < b.material;
    return a.mesh < b.mesh;
  });
  // Blended: by queue, then sorting order, then far to near.
  std::stable_sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
}

void SceneRenderer::setLights(RenderService& rs, const Vector3& eye, const Matrix4x4& viewProj) {
  Color amb = rs.settings.ambientColor * rs.settings.ambientIntensity;
  Light* sun = rs.sun();
  Vector3 toLight{0, 1, 0};
  Color sunColor{0, 0, 0, 1};
  if (sun && sun->isActiveAndEnabled()) {
    toLight = -sun->transform().forward();
    sunColor = sun->color * sun->intensity;
  }
  // The nearest few lamps light the surfaces as well.
  struct Lamp {
    float d;
    Light* l;
  };
  static thread_local std::vector<Lamp> lamps;
  lamps.clear();
  for (Light* l : rs.lights())
    if (l != sun && l->type != LightType::Directional && l->isActiveAndEnabled())
      lamps.push_back({(l->transform().position() - eye).sqrMagnitude(), l});
  std::sort(lamps.begin(), lamps.end(), [](const Lamp& a, const Lamp& b) { return a.d < b.d; });
  int count = std::min<int>(kMaxPointLights, static_cast<int>(lamps.size()));
  float pos[kMaxPointLights * 4] = {}, col[kMaxPointLights * 3] = {};
  for (int i = 0; i < count; ++i) {
    Light& l = *lamps[static_cast<size_t>(i)].l;
    Vector3 lp = l.transform().position();
    pos[i * 4] = lp.x, pos[i * 4 + 1] = lp.y, pos[i * 4 + 2] = lp.z, pos[i * 4 + 3] = std::max(l.range, 0.01f);
    col[i * 3] = l.color.r * l.intensity, col[i * 3 + 1] = l.color.g * l.intensity, col[i * 3 + 2] = l.color.b * l.intensity;
  }
  const RenderSettings& st = rs.settings;
  CameraState& c = cam_;
  ++c.generation;
  c.viewProj = viewProj;
  c.eye = eye;
  c.sunDir = toLight;
  c.sunColor = sunColor;
  c.ambient = amb;
  c.pointCount = count;
  std::copy(pos, pos + kMaxPointLights * 4, c.pointPos);
  std::copy(col, col + kMaxPointLights * 3, c.pointColor);
  c.fogMode = !st.fog ? 0 : st.fogMode == FogMode::Linear ? 1 : st.fogMode == FogMode::Exponential ? 2 : 3;
  c.fogColor = st.fogColor;
  c.fogParams = {st.fogDensity, st.fogStart, st.fogEnd};
}

SceneRenderer::SurfaceProgram* SceneRenderer::surface(int key, std::string& error) {
  SurfaceProgram& s = p_->surfaces[key];
  if (s.id) return &s;
  std::string head = "#version 330 core\n";
  if (key & Programs::kAlphaTest) head += "#define ALPHA_TEST\n";
  if (key & Programs::kTextured) head += "#define TEXTURED\n";
  if (key & Programs::kLit) head += "#define LIT\n";
  if (key & Programs::kLamps) head += "#define LAMPS\n";
  if (key & Programs::kFog) head += "#define FOG\n";
  if (key & Programs::kPremultiply) head += "#define PREMULTIPLY\n";
  GLuint id = gl::buildProgram(kSurfaceVS, (head + kSurfaceFS).c_str(), error);
  if (!id) return nullptr;
  auto u = [id](const char* name) { return gl::GetUniformLocation(id, name); };
  s = SurfaceProgram{id, u("uViewProj"), u("uTexST"), u("uColor"), u("uTex"), u("uCutoff"), u("uSunDir"), u("uSunColor"),
       u("uAmbient"), u("uPointCount"), u("uPointPos"), u("uPointColor"), u("uEye"), u("uGloss"), u("uFogMode"),
       u("uFogColor"), u("uFogParams"), 0};
  program_ = 0;
  return &s;
}

SceneRenderer::EffectProgram* SceneRenderer::effect(int key, std::string& error) {
  EffectProgram& e = p_->effects[key];
  if (e.id) return &e;
  std::string head = "#version 330 core\n";
  if (key & Programs::kEffectAlphaTest) head += "#define ALPHA_TEST\n";
  if (key & Programs::kEffectTextured) head += "#define TEXTURED\n";
  if (key & Programs::kEffectDot) head += "#define ROUND_DOT\n";
  GLuint id = gl::buildProgram(kEffectVS, (head + kEffectFS).c_str(), error);
  if (!id) return nullptr;
  e = EffectProgram{id, gl::GetUniformLocation(id, "uViewProj"), gl::GetUniformLocation(id, "uColor"),
                    gl::GetUniformLocation(id, "uTex"), gl::GetUniformLocation(id, "uCutoff"), 0};
  program_ = 0;
  return &e;
}

void SceneRenderer::bindSurface(SurfaceProgram& s) {
  if (program_ != s.id) {
    gl::UseProgram(s.id);
    program_ = s.id;
  }
  if (s.cameraGeneration == cam_.generation) return;
  s.cameraGeneration = cam_.generation;
  const CameraState& c = cam_;
  uniformMatrix(s.viewProj, c.viewProj);
  gl::Uniform1i(s.tex, 0);
  gl::Uniform3f(s.ambient, c.ambient.r, c.ambient.g, c.ambient.b);
  gl::Uniform3f(s.sunDir, c.sunDir.x, c.sunDir.y, c.sunDir.z);
  gl::Uniform3f(s.sunColor, c.sunColor.r, c.sunColor.g, c.sunColor.b);
  gl::Uniform3f(s.eye, c.eye.x, c.eye.y, c.eye.z);
  gl::Uniform1i(s.pointCount, c.pointCount);
  if (c.pointCount > 0) {
    gl::Uniform4fv(s.pointPos, c.pointCount, c.pointPos);
    gl::Uniform3fv(s.pointColor, c.pointCount, c.pointColor);
  }
  gl::Uniform1i(s.fogMode, c.fogMode);
  gl::Uniform3f(s.fogColor, c.fogColor.r, c.fogColor.g, c.fogColor.b);
  gl::Uniform3f(s.fogParams, c.fogParams.x, c.fogParams.y, c.fogParams.z);
}

void SceneRenderer::bindEffect(EffectProgram& e) {
  if (program_ != e.id) {
    gl::UseProgram(e.id);
    program_ = e.id;
  }
  if (e.cameraGeneration == cam_.generation) return;
  e.cameraGeneration = cam_.generation;
  uniformMatrix(e.viewProj, cam_.viewProj);
  gl::Uniform1i(e.tex, 0);
}

void SceneRenderer::useMaterial(const Material& m, bool forEffects) {
  Look look = lookOf(m);
  setBlend(look.src, look.dst, look.zWrite);
  int cull = look.twoSided || forEffects ? 0 : 1;
  if (cull != cull_) {
    if (cull) gl::Enable(GL_CULL_FACE);
    else gl::Disable(GL_CULL_FACE);
    cull_ = cull;
  }
  GLuint tex = gpu::texture(m.mainTexture().get());
  int variant = look.cutoff >= 0.0f ? 1 : 0;
  if (forEffects) {
    int key = (variant ? Programs::kEffectAlphaTest : 0) |
              (tex ? Programs::kEffectTextured : m.shader() == shaders::kParticles ? Programs::kEffectDot : 0);
    std::string error;
    EffectProgram* ep = effect(key, error);
    if (!ep) {
      if (!surfaceFailed_) Log::error("renderer: " + error);
      surfaceFailed_ = true;
      ep = &p_->effects[Programs::kEffectTextured];
      if (!tex) tex = m.shader() == shaders::kParticles ? particleTex_ : whiteTex_;
    }
    EffectProgram& e = *ep;
    bindEffect(e);
    Color tint = m.color();
    for (const auto& [k, v] : m.colors())
      if (k == "_TintColor") tint = v;
    if (!tex) tex = whiteTex_;
    uniformColor(e.color, tint);
    gl::Uniform1f(e.cutoff, look.cutoff);
  } else {
    int key = variant ? Programs::kAlphaTest : 0;
    if (tex) key |= Programs::kTextured;
    if (look.lit) key |= Programs::kLit | (cam_.pointCount > 0 ? Programs::kLamps : 0);
    if (cam_.fogMode != 0) key |= Programs::kFog;
    if (look.premultiply) key |= Programs::kPremultiply;
    std::string error;
    SurfaceProgram* sp = surface(key, error);
    if (!sp) {
      if (!surfaceFailed_) Log::error("renderer: " + error);
      surfaceFailed_ = true;
      sp = &p_->surfaces[Programs::kLit];
    }
    SurfaceProgram& s = *sp;
    bindSurface(s);
    if (!tex) tex = whiteTex_;
    uniformColor(s.color, m.color());
    gl::Uniform4f(s.texST, m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x, m.mainTextureOffset.y);
    gl::Uniform1f(s.cutoff, look.cutoff);
    float gloss = 0.5f;
    numberProp(m, "_Glossiness", gloss);
    gl::Uniform1f(s.gloss, std::clamp(gloss, 0.0f, 1.0f));
  }
  bindTexture(tex);
}

void SceneRenderer::drawMeshes(const Item* items, size_t count) {
  size_t i = 0;
  while (i < count) {
    size_t j = i + 1;
    while (j < count && items[j].mesh == items[i].mesh && items[j].material == items[i].material &&
           items[j].instance == items[j - 1].instance + 1)
      ++j;
    const gpu::MeshBuffers* mb = gpu::mesh(*items[i].mesh);
    if (mb) {
      useMaterial(*items[i].material, false);
      gl::BindVertexArray(mb->vao);
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      for (GLuint c = 0; c < 4; ++c) {
        gl::EnableVertexAttribArray(3 + c);
        auto offset = static_cast<std::uintptr_t>(items[i].instance) * 16 * sizeof(float) + c * 4 * sizeof(float);
        gl::VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float), reinterpret_cast<void*>(offset));
        gl::VertexAttribDivisor(3 + c, 1);
      }
      gl::DrawElementsInstanced(GL_TRIANGLES, mb->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
      stats_.instances += static_cast<int>(j - i);
    }
    i = j;
  }
}

void SceneRenderer::uploadInstances() {
  instanceData_.clear();
  int next = 0;
  auto add = [&](Item& item) {
    if (item.kind != Item::MeshKind) return;
    Matrix4x4 m = item.renderer->transform().localToWorldMatrix();
    instanceData_.insert(instanceData_.end(), m.m, m.m + 16);
    item.instance = next++;
  };
  for (Item& item : opaque_) add(item);
  for (Item& item : blended_) add(item);
  if (instanceData_.empty()) return;
  gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)), instanceData_.data(),
                 GL_STREAM_DRAW);
}

void SceneRenderer::drawOpaque(RenderService&, const Matrix4x4&, const Vector3&) {
  if (!opaque_.empty()) drawMeshes(opaque_.data(), opaque_.size());
}

void SceneRenderer::flushEffects(const Material* m, const Matrix4x4& viewProj) {
  if (effectVerts_.empty() || !m) {
    effectVerts_.clear();
    return;
  }
  useMaterial(*m, true);
  gl::BindVertexArray(effectVao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, effectVbo_);
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVerts_.size() * sizeof(EffectVertex)), effectVerts_.data(),
                 GL_STREAM_DRAW);
  gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(effectVerts_.size()));
  ++stats_.drawCalls;
  effectVerts_.clear();
}

namespace {

// Two triangles of a quad given clockwise from the lower left.
template <class V>
void quad(std::vector<V>& out, const V& a, const V& b, const V& c, const V& d) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
  out.push_back(a);
  out.push_back(c);
  out.push_back(d);
}

}  // namespace

void SceneRenderer::ribbon(const std::vector<Vector3>& pts, bool loop, const Vector3& eye, const Vector3& fallbackSide,
                           int textureMode, const std::function<float(float)>& width,
                           const std::function<Color(float)>& color, bool headFirst) {
  size_t n = pts.size();
  if (n < 2) return;
  static thread_local std::vector<Vector3> p;
  static thread_local std::vector<float> along;
  p.assign(pts.begin(), pts.end());
  if (loop) p.push_back(pts.front());
  n = p.size();
  along.assign(n, 0.0f);
  for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vector3::distance(p[i], p[i - 1]);
  float total = along.back() > 1e-6f ? along.back() : 1.0f;
  auto frac = [&](size_t i) { return headFirst ? along[i] / total : 1.0f - along[i] / total; };
  EffectVertex prevA{}, prevB{};
  for (size_t i = 0; i < n; ++i) {
    Vector3 tangent = i == 0 ? p[1] - p[0] : i + 1 == n ? p[i] - p[i - 1] : p[i + 1] - p[i - 1];
    Vector3 side = Vector3::cross(tangent, eye - p[i]);
    side = side.sqrMagnitude() > 1e-12f ? side.normalized() : fallbackSide;
    float t = frac(i);
    float half = width(t) * 0.5f;
    float u = textureMode == 0 ? along[i] / total
              : textureMode == 1 ? along[i]
              : textureMode == 2 ? static_cast<float>(i) / static_cast<float>(n - 1)
                                 : static_cast<float>(i);
    std::uint32_t c = pack(color(t));
    Vector3 a = p[i] + side * half, b = p[i] - side * half;
    EffectVertex va{a.x, a.y, a.z, u, 1, c}, vb{b.x, b.y, b.z, u, 0, c};
    if (i > 0) quad(effectVerts_, prevB, vb, va, prevA);
    prevA = va;
    prevB = vb;
  }
}

void SceneRenderer::drawBlended(RenderService&, Camera& cam, const Matrix4x4& viewProj, const Vector3& eye) {
  if (blended_.empty()) return;
  Vector3 right = cam.transform().right(), up = cam.transform().up();
  const Material* pending = nullptr;
  static thread_local std::vector<Vector3> points;
  for (size_t i = 0; i < blended_.size(); ++i) {
    Item& item = blended_[i];
    if (item.kind == Item::MeshKind) {
      flushEffects(pending, viewProj);
      pending = nullptr;
      drawMeshes(&item, 1);
      continue;
    }
    if (pending && pending != item.material) flushEffects(pending, viewProj);
    pending = item.material;
    if (item.kind == Item::ParticlesKind) {
      auto& ps = static_cast<ParticleSystem&>(*item.renderer);
      bool sizeCurve = !ps.sizeOverLifetime.keys.empty();
      for (const Particle& pt : ps.particles()) {
        float age = pt.normalizedAge();
        float size = pt.size * (sizeCurve ? ps.sizeOverLifetime.evaluate(age) : 1.0f) * 0.5f;
        Color col = pt.color * ps.colorOverLifetime.evaluate(age);
        if (size <= 0 || col.a <= 0) continue;
        Vector3 c = ps.worldPosition(pt);
        Vector3 r = right, u = up;
        if (pt.rotation != 0) {
          float a = pt.rotation * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
          r = right * ca + up * sa;
          u = up * ca - right * sa;
        }
        r = r * size;
        u = u * size;
        std::uint32_t pc = pack(col);
        Vector3 p0 = c - r - u, p1 = c - r + u, p2 = c + r + u, p3 = c + r - u;
        quad(effectVerts_, EffectVertex{p0.x, p0.y, p0.z, 0, 0, pc}, EffectVertex{p1.x, p1.y, p1.z, 0, 1, pc},
             EffectVertex{p2.x, p2.y, p2.z, 1, 1, pc}, EffectVertex{p3.x, p3.y, p3.z, 1, 0, pc});
        ++stats_.particles;
      }
    } else if (item.kind == Item::LineKind) {
      auto& lr = static_cast<LineRenderer&>(*item.renderer);
      points.clear();
      for (int k = 0; k < lr.positionCount(); ++k) points.push_back(lr.worldPosition(k));
      ribbon(points, lr.loop, eye, right, static_cast<int>(lr.textureMode), [&](float t) { return lr.widthAt(t); },
             [&](float t) { return lr.colors.evaluate(t); }, true);
    } else if (item.kind == Item::TrailKind) {
      auto& tr = static_cast<TrailRenderer&>(*item.renderer);
      points.clear();
      for (const auto& pt : tr.points()) points.push_back(pt.position);
      bool curve = !tr.widthCurve.keys.empty();
      // Points run oldest first; the curve and colours run from the head.
      ribbon(points, false, eye, right, static_cast<int>(tr.textureMode),
             [&](float t) { return (curve ? tr.widthCurve.evaluate(t) : 1.0f) * tr.widthMultiplier; },
             [&](float t) { return tr.colors.evaluate(t); }, false);
    }
  }
  flushEffects(pending, viewProj);
}

void SceneRenderer::drawDebugShapes(const DebugDraw& dd) {
  std::string error;
  EffectProgram* ep = effect(0, error);
  if (!ep) return;
  bindEffect(*ep);
  uniformColor(ep->color, Color::white());
  setBlend(5, 10, false);  // source alpha, one minus source alpha
  if (cull_ != 0) {
    gl::Disable(GL_CULL_FACE);
    cull_ = 0;
  }
  bindTexture(whiteTex_);
  gl::BindVertexArray(effectVao_);
  gl::BindBuffer(GL_ARRAY_BUFFER, effectVbo_);
  // Same layout as the effect vertices; uv is unused by the untextured variant.
  auto draw = [&](const std::vector<DebugDraw::Vertex>& in, GLenum mode) {
    if (in.empty()) return;
    effectVerts_.clear();
    for (const auto& v : in) effectVerts_.push_back({v.x, v.y, v.z, 0, 0, v.color});
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(effectVerts_.size() * sizeof(EffectVertex)),
                   effectVerts_.data(), GL_STREAM_DRAW);
    gl::DrawArrays(mode, 0, static_cast<GLsizei>(effectVerts_.size()));
    ++stats_.drawCalls;
    effectVerts_.clear();
  };
  draw(dd.triangles(), GL_TRIANGLES);
  draw(dd.lines(), GL_LINES);
}

bool SceneRenderer::ensureDepthCopy(int width, int height) {
  if (depthFbo_ && width == depthW_ && height == depthH_) return true;
  if (!depthFbo_) gl::GenFramebuffers(1, &depthFbo_);
  if (!depthTex_) gl::GenTextures(1, &depthTex_);
  gl::BindTexture(GL_TEXTURE_2D, depthTex_);
  texture_ = depthTex_;
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  gl::BindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
  gl::DrawBuffer(GL_NONE);
  gl::ReadBuffer(GL_NONE);
  bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  depthW_ = ok ? width : 0;
  depthH_ = ok ? height : 0;
  if (!ok) Log::warning("renderer: no depth copy for decals on this driver");
  return ok;
}

void SceneRenderer::drawDecals(RenderService& rs, const Target& target, const Rect& viewport, const Matrix4x4& viewProj) {
  if (!ensureDepthCopy(target.width, target.height)) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    return;
  }
  // Decals read the depth of what is drawn so far; reading the buffer being drawn into is not
  // allowed, so it is copied first.
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, depthFbo_);
  gl::Disable(GL_SCISSOR_TEST);
  while (gl::GetError() != GL_NO_ERROR) {
  }
  gl::BlitFramebuffer(0, 0, target.width, target.height, 0, 0, target.width, target.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  // Some drivers keep the window's depth in a format a copy cannot take; decals then stay off
  // rather than smear over everything.
  bool copied = gl::GetError() == GL_NO_ERROR;
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  gl::Enable(GL_SCISSOR_TEST);
  if (!copied) {
    if (!decalsFailed_) Log::warning("renderer: this driver cannot copy the depth buffer; decals are off");
    decalsFailed_ = true;
    return;
  }

  const gpu::MeshBuffers* cube = gpu::mesh(*unitCube_);
  if (!cube) return;
  Programs& p = *p_;
  gl::UseProgram(p.decal);
  program_ = p.decal;
  uniformMatrix(p.d.viewProj, viewProj);
  uniformMatrix(p.d.invViewProj, viewProj.inverse());
  gl::Uniform4f(p.d.viewport, viewport.x, viewport.y, viewport.width, viewport.height);
  gl::Uniform1i(p.d.tex, 0);
  gl::Uniform1i(p.d.depth, 1);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, depthTex_);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Disable(GL_DEPTH_TEST);
  // The box's far faces: still drawn when the camera stands inside it.
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_FRONT);
  cull_ = -1;
  gl::BindVertexArray(cube->vao);
  for (GLuint c = 0; c < 4; ++c) gl::DisableVertexAttribArray(3 + c);
  for (DecalProjector* d : rs.decals()) {
    if (!d->isActiveAndEnabled() || !d->material) continue;
    const Material& m = *d->material;
    Look look = lookOf(m);
    setBlend(look.src == 1 && look.dst == 0 ? 5 : look.src, look.src == 1 && look.dst == 0 ? 10 : look.dst, false);
    Matrix4x4 model = d->transform().localToWorldMatrix() *
                      Matrix4x4::trs({d->pivot.x, d->pivot.y, d->size.z * 0.5f}, Quaternion::identity(), d->size);
    uniformMatrix(p.d.model, model);
    uniformMatrix(p.d.worldToDecal, model.inverse());
    Color c = m.color();
    c.a *= std::clamp(d->fadeFactor, 0.0f, 1.0f);
    uniformColor(p.d.color, c);
    GLuint tex = gpu::texture(m.mainTexture().get());
    bindTexture(tex ? tex : whiteTex_);
    gl::DrawElements(GL_TRIANGLES, cube->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
  }
  gl::CullFace(GL_BACK);
  gl::Enable(GL_DEPTH_TEST);
}

}  // namespace engine
