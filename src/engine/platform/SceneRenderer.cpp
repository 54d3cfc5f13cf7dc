/*
 * Draws a World's cameras with OpenGL, those with texture targets first and then those on the
 * given framebuffer. For each one drawCamera clears, collects and uploads the instances, stores
 * lights and fog in cam_, and draws the opaque, sky, decal, blended and screen-effect passes in
 * that order. useMaterial picks a shader variant per material, building it on first use. The
 * members program_, texture_, blendSrc_, blendDst_, zWrite_ and cull_ mirror GL's state to skip
 * redundant calls, so code that changes that state directly must update or invalidate them. init
 * has to succeed before render.
 */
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
#include "engine/platform/SceneRendererInternal.h"

namespace engine {

using namespace scene_shaders;

// Translates the numbers that materials store in _SrcBlend and _DstBlend; an unknown number acts
// as one.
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

// Integers are searched before floats, so an integer wins when both carry the name. When nothing
// matches, out is left untouched, and callers may preset it with a default.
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

// Works in layers: the shader's name sets the defaults, then explicit material properties override
// them. An additive particle material gets src 5 and dst 1, yet a _DstBlend property still
// replaces that 1.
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
  // The cutoff is set just for alpha-tested materials, and useMaterial takes a value of zero or
  // more as the sign to use the alpha-test variant.
  if (m.isKeywordEnabled("_ALPHATEST_ON")) l.cutoff = numberProp(m, "_Cutoff", v) ? v : 0.5f;
  l.premultiply = m.isKeywordEnabled("_ALPHAPREMULTIPLY_ON");
  l.queue = m.renderQueue();
  return l;
}

// Clamps and rounds each channel to a byte with red lowest, so 0.5 becomes 128. On a little-endian
// machine the bytes lie in the R, G, B, A order that GL_RGBA with GL_UNSIGNED_BYTE reads.
std::uint32_t pack(const Color& c) {
  auto b = [](float f) { return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

// px must hold w * h pixels. The minifying filter has to be set, since GL's default one expects
// mipmaps and none are made here.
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

const char* RenderStats::passName(Pass p) {
  switch (p) {
    case kOpaque: return "opaque";
    case kSky: return "sky";
    case kDecals: return "decals";
    case kBlended: return "blended";
    case kScreenEffects: return "screen effects";
    default: return "?";
  }
}

SceneRenderer::SceneRenderer() : p_(std::make_unique<Programs>()) {}

// Counts have to be closed by endCount before the next begins, because GL allows one active query
// per target. Query objects are pooled: the number of pending counts is the index of the next free
// one, and the pool grows when all are in use.
void SceneRenderer::beginCount(RenderStats::Pass pass) {
  if (!countPixels_) return;
  if (pendingCounts_.size() == queries_.size()) {
    GLuint q = 0;
    gl::GenQueries(1, &q);
    queries_.push_back(q);
  }
  GLuint q = queries_[pendingCounts_.size()];
  pendingCounts_.push_back({q, pass});
  gl::BeginQuery(GL_SAMPLES_PASSED, q);
}

void SceneRenderer::endCount() {
  if (countPixels_) gl::EndQuery(GL_SAMPLES_PASSED);
}

// Asking for GL_QUERY_RESULT waits until the GPU has finished that query. Call it after render and
// before the next one, which discards the pending counts. Several cameras add up in the same
// pass's total.
void SceneRenderer::readPixelCounts() {
  for (const PendingCount& c : pendingCounts_) {
    GLuint64 n = 0;
    gl::GetQueryObjectui64v(c.query, GL_QUERY_RESULT, &n);
    stats_.pixels[c.pass] += static_cast<long long>(n);
  }
  pendingCounts_.clear();
}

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
  if (!queries_.empty()) gl::DeleteQueries(static_cast<GLsizei>(queries_.size()), queries_.data());
}

bool SceneRenderer::init(std::string& error) {
  Programs& p = *p_;
  auto u = [](GLuint prog, const char* name) { return gl::GetUniformLocation(prog, name); };
  // This variant and the plain lit one below are what useMaterial falls back to when another
  // variant fails to build, so both must exist before drawing starts.
  if (!effect(Programs::kEffectTextured, error)) return false;
  // The plain lit variant must build here, so a driver that cannot is told at start-up.
  if (!surface(Programs::kLit, error)) return false;
  if (!(p.sky = gl::buildProgram(kSkyVS, kSkyFS, error))) return false;
  if (!(p.decal = gl::buildProgram(kDecalVS, kDecalFS, error))) return false;
  if (!(p.post = gl::buildProgram(kSkyVS, kPostFS, error))) return false;
  p.postColor = u(p.post, "uColor");
  p.postVignette = u(p.post, "uVignette");
  // These lists fill the structs by position, so their order must follow the order of the fields.
  p.k = {u(p.sky, "uInvViewProj"), u(p.sky, "uTop"), u(p.sky, "uHorizon"), u(p.sky, "uGround")};
  p.d = {u(p.decal, "uViewProj"), u(p.decal, "uModel"),        u(p.decal, "uDepth"),        u(p.decal, "uTex"),
         u(p.decal, "uViewport"), u(p.decal, "uInvViewProj"),  u(p.decal, "uWorldToDecal"), u(p.decal, "uColor")};

  gl::GenBuffers(1, &instanceVbo_);
  // A core profile refuses to draw without a vertex array, so the full-screen triangles, which
  // read no attributes, bind this one.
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
      // Smoothstep of the distance from the edge: opacity is 1 at the centre, 0.5 halfway out and
      // 0 from the rim to the corners.
      dot[static_cast<size_t>(y * n + x)] = pack({1, 1, 1, a * a * (3 - 2 * a)});
    }
  particleTex_ = makeTexture(n, n, dot);
  unitCube_ = Mesh::cube(1.0f);
  return true;
}

// Every bind on unit 0 during drawing should pass through here, or texture_ no longer tells what
// is bound.
void SceneRenderer::bindTexture(GLuint t) {
  if (t == texture_) return;
  gl::BindTexture(GL_TEXTURE_2D, t);
  ++stats_.textureChanges;
  texture_ = t;
}

void SceneRenderer::setBlend(int src, int dst, bool zWrite) {
  if (src != blendSrc_ || dst != blendDst_) {
    // One and zero mean plain overwriting, so blending is switched off altogether.
    if (src == 1 && dst == 0) {
      gl::Disable(GL_BLEND);
    } else {
      gl::Enable(GL_BLEND);
      // Alpha keeps its own factors whatever the colour factors are, so that a target's alpha
      // gathers coverage.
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
  // Poses put off until the scene is looked at are made now.
  world.settle();
  stats_ = {};
  pendingCounts_.clear();
  // Nothing is known about what others left bound (the UI pass, a previous frame).
  program_ = texture_ = 0;
  // No blend factor or flag equals -1, so the first setBlend and the first culling choice really
  // reach GL.
  blendSrc_ = blendDst_ = zWrite_ = cull_ = -1;
  gl::ActiveTexture(GL_TEXTURE0);
  gl::Disable(GL_SCISSOR_TEST);
  gl::FrontFace(GL_CW);  // our meshes wind clockwise seen from the front

  RenderService* rs = world.findService<RenderService>();
  std::vector<Camera*> cams;
  if (rs) cams = rs->camerasByDepth();
  // Without a camera the frame is still cleared to black, so the previous picture does not linger.
  if (cams.empty()) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl::Viewport(0, 0, width, height);
    gl::ClearColor(0, 0, 0, 1);
    // glClear obeys the depth mask, so a mask left off would keep the old depth values.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return;
  }
  debug_ = world.findService<DebugDraw>();
  // Collected once for all cameras. debug_ stays null when there is nothing to paint, and
  // drawCamera tests just that.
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
  // Leaves neutral state and the caller's framebuffer bound for whatever draws next.
  gl::BindVertexArray(0);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_SCISSOR_TEST);
  gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// The order of the steps matters. collect and uploadInstances prepare what the passes draw, and
// setLights must fill cam_ before a program is bound. The sky follows the opaque pass so that the
// depth test can reject covered pixels, and blended surfaces come after everything they should
// show through to.
void SceneRenderer::drawCamera(World& world, RenderService& rs, Camera& cam, const Target& target) {
  ++stats_.cameras;
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  Rect vp = cam.pixelRect();
  if (!cam.targetTexture) {
    // pixelRect follows the display settings' screen; our frame may differ for a moment.
    auto& ds = world.service<DisplaySettings>();
    float sx = ds.screenWidth() > 0 ? static_cast<float>(target.width) / static_cast<float>(ds.screenWidth()) : 1.0f;
    float sy = ds.screenHeight() > 0 ? static_cast<float>(target.height) / static_cast<float>(ds.screenHeight()) : 1.0f;
    // With a 1920 x 1080 screen and a 960 x 540 frame both scales are 0.5, so a right half of
    // (960, 0, 960, 1080) becomes (480, 0, 480, 540).
    vp = {vp.x * sx, vp.y * sy, vp.width * sx, vp.height * sy};
  }
  auto vx = static_cast<GLint>(std::lround(vp.x)), vy = static_cast<GLint>(std::lround(vp.y));
  auto vw = static_cast<GLsizei>(std::lround(vp.width)), vh = static_cast<GLsizei>(std::lround(vp.height));
  if (vw <= 0 || vh <= 0) return;
  gl::Viewport(vx, vy, vw, vh);
  gl::Scissor(vx, vy, vw, vh);
  // glClear ignores the viewport but obeys the scissor, so this keeps a split-screen camera from
  // clearing its neighbours.
  gl::Enable(GL_SCISSOR_TEST);

  Matrix4x4 view = cam.worldToCameraMatrix();
  Matrix4x4 proj = cam.projectionMatrix();
  Matrix4x4 viewProj = proj * view;
  Vector3 eye = cam.transform().position();

  // Set directly, with zWrite_ updated to match, because the depth clear below needs writes on.
  gl::DepthMask(GL_TRUE);
  zWrite_ = 1;
  Color bg = cam.backgroundColor;
  // A skybox camera without a sky material just shows the background colour from the clear.
  bool skyMaterial = cam.clearFlags == ClearFlags::Skybox && rs.settings.skybox;
  switch (cam.clearFlags) {
    case ClearFlags::Skybox:
    case ClearFlags::SolidColor:
      // The screen gets full alpha; a texture keeps the background's alpha, so it can be shown
      // with see-through areas.
      gl::ClearColor(bg.r, bg.g, bg.b, cam.targetTexture ? bg.a : 1.0f);
      gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case ClearFlags::DepthOnly: gl::Clear(GL_DEPTH_BUFFER_BIT); break;
    case ClearFlags::Nothing: break;
  }
  gl::Enable(GL_DEPTH_TEST);
  // Less-or-equal lets a fragment at exactly the stored depth pass, so surfaces can be drawn again
  // over themselves.
  gl::DepthFunc(GL_LEQUAL);
  collect(rs, cam, eye, static_cast<float>(vh));
  uploadInstances();
  setLights(rs, eye, viewProj);
  beginCount(RenderStats::kOpaque);
  drawOpaque(rs, viewProj, eye);
  endCount();
  if (skyMaterial) {
    beginCount(RenderStats::kSky);
    drawSky(rs, viewProj.inverse());
    endCount();
  }
  // Hands the opaque part to the driver now: a software rasteriser shades it on its threads
  // while this thread goes on with the blended part and the UI.
  gl::Flush();
  sinceFlush_ = 0;
  if (!rs.decals().empty()) {
    beginCount(RenderStats::kDecals);
    drawDecals(rs, target, {static_cast<float>(vx), static_cast<float>(vy), static_cast<float>(vw), static_cast<float>(vh)}, viewProj);
    endCount();
  }
  beginCount(RenderStats::kBlended);
  drawBlended(rs, cam, viewProj, eye);
  if (debug_ && !cam.targetTexture) drawDebugShapes(*debug_);
  endCount();
  if (!rs.volumes().empty()) {
    beginCount(RenderStats::kScreenEffects);
    drawScreenEffects(rs, eye);
    endCount();
  }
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
    // The strict comparison keeps the first of several volumes with equal priority.
    if (!best || v->priority > best->priority) {
      best = v;
      influence = f;
    }
  }
  if (!best) return;
  // Exposure counts in stops: an exposure of 1 at influence 0.5 gives 2^0.5, about 1.41.
  float gain = std::pow(2.0f, best->exposure * influence);
  Color filter = Color::lerp(Color::white(), best->colorFilter, influence);
  // The limit of 2 is what the brightening pass can reach: it adds at most one more copy of the
  // picture.
  Color factor{std::clamp(filter.r * gain, 0.0f, 2.0f), std::clamp(filter.g * gain, 0.0f, 2.0f),
               std::clamp(filter.b * gain, 0.0f, 2.0f), 1.0f};
  float vignette = std::clamp(best->vignetteIntensity * influence, 0.0f, 1.0f);
  // Factors within 0.001 of 1 change an 8-bit channel by about a quarter of a step, so their
  // passes are skipped.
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
  // The blend functions below bypass setBlend, so its record is voided and the next call sets GL
  // again.
  blendSrc_ = blendDst_ = -1;
  gl::Uniform1f(p_->postVignette, 0.0f);
  // Darkening and brightening are separate because one blend cannot do both. For a factor of (0.8,
  // 1.5, 1) this pass multiplies by (0.8, 1, 1) and the next adds (0, 0.5, 0) of the picture. Both
  // leave the target's alpha alone.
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

// Requires rs.settings.skybox to be set, which drawCamera checks.
void SceneRenderer::drawSky(RenderService& rs, const Matrix4x4& invViewProj) {
  const Material& m = *rs.settings.skybox;
  // Two colours make the gradient; a third, when given, colours the ground below the horizon.
  auto pick = [&](std::initializer_list<const char*> names, Color fallback) {
    // The names form the outer loop, so their order decides and not the order of colours in the
    // material. With _SkyTint alone, the top takes that tint, the horizon three quarters of it,
    // and the ground copies the horizon.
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
  // Overwrites colour but writes no depth, so later passes still see the cleared depth behind the
  // scene.
  setBlend(1, 0, false);
  gl::BindVertexArray(emptyVao_);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
}

// Swaps a shared sphere, capsule or cylinder for a coarser version. The returned pointer stays
// owned by lods_ or by whoever owns mesh.
const Mesh* SceneRenderer::lodFor(RenderService& rs, const Renderer& renderer, const Mesh* mesh, float pixelsPerMetre) {
  // Versions of the round primitives for their size on screen: the full tessellation of a
  // sphere twenty pixels high is all vertex and setup work and no picture.
  if (lods_.empty()) {
    // Sides for each level; a sphere's rings and a capsule's rings per cap span a half and a
    // quarter turn, so half and a quarter as many keep the facets even both ways.
    const int sides[kLodLevels] = {24, 18, 14, 8, 6, 4};
    Lod sphere{PrimitiveType::Sphere, {}}, capsule{PrimitiveType::Capsule, {}}, cylinder{PrimitiveType::Cylinder, {}};
    for (int i = 0; i < kLodLevels; ++i) {
      int n = sides[i];
      sphere.levels[i] = Mesh::sphere(0.5f, n, n / 2);
      // The division rounds up: 24, 18, 14, 8, 6 and 4 sides give 6, 5, 4, 2, 2 and 1 rings per
      // cap.
      capsule.levels[i] = Mesh::capsule(0.5f, 2.0f, n, (n + 3) / 4);
      cylinder.levels[i] = Mesh::cylinder(0.5f, 2.0f, n);
    }
    lods_ = {sphere, capsule, cylinder};
  }
  for (const Lod& l : lods_) {
    // Compared by identity, so a custom mesh is returned unchanged however round it is.
    if (rs.primitiveMesh(l.type).get() != mesh) continue;
    // The facets show on the outline, so the radius of the round cross-section decides: around
    // the long axis for capsules and cylinders (a dog's thin shin needs few sides however long
    // it is), the largest for a sphere.
    Vector3 s = renderer.transform().lossyScale();
    float radial = std::max(std::abs(s.x), std::abs(s.z));
    if (l.type == PrimitiveType::Sphere) radial = std::max(radial, std::abs(s.y));
    // The primitives have a radius of 0.5, so a capsule scaled (0.2, 1, 0.1) at 100 pixels per
    // metre measures 0.5 * 0.2 * 100 = 10 pixels. The loop then moves to coarser levels while this
    // is below the level's threshold.
    float pixels = 0.5f * radial * pixelsPerMetre;
    int level = 0;
    while (level + 1 < kLodLevels && pixels < kLodPixels[level]) ++level;
    return l.levels[level].get();
  }
  return mesh;
}

// Gathers the camera's lighting and fog into cam_ without touching GL; bindSurface and bindEffect
// upload it when a program is first used for this camera.
void SceneRenderer::setLights(RenderService& rs, const Vector3& eye, const Matrix4x4& viewProj) {
  Color amb = rs.settings.ambientColor * rs.settings.ambientIntensity;
  Light* sun = rs.sun();
  Vector3 toLight{0, 1, 0};
  // Without an active sun the light is black from straight above, which leaves the ambient colour
  // and the lamps.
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
    // Four floats per lamp, position then range; the lower limit keeps the range above zero.
    pos[i * 4] = lp.x, pos[i * 4 + 1] = lp.y, pos[i * 4 + 2] = lp.z, pos[i * 4 + 3] = std::max(l.range, 0.01f);
    col[i * 3] = l.color.r * l.intensity, col[i * 3 + 1] = l.color.g * l.intensity, col[i * 3 + 2] = l.color.b * l.intensity;
  }
  const RenderSettings& st = rs.settings;
  CameraState& c = cam_;
  // Makes the uniforms held by every program stale, so each uploads again on its next bind.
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

// Returns the variant for a set of feature bits, compiling it on the first request. Null means the
// build failed, with the reason in error; the slot keeps id 0, so a later request tries again.
SceneRenderer::SurfaceProgram* SceneRenderer::surface(int key, std::string& error) {
  SurfaceProgram& s = p_->surfaces[key];
  if (s.id) return &s;
  std::string head = "#version 330 core\n";
  if (key & Programs::kAlphaTest) head += "#define ALPHA_TEST\n";
  if (key & Programs::kTextured) head += "#define TEXTURED\n";
  if (key & Programs::kLit) head += "#define LIT\n";
  if (key & Programs::kLamps) head += "#define LAMPS\n";
  if (key & Programs::kFog) head += "#define FOG\n";
  if (key & Programs::kFogLinear) head += "#define FOG_LINEAR\n";
  if (key & Programs::kFogExp) head += "#define FOG_EXP\n";
  if (key & Programs::kPremultiply) head += "#define PREMULTIPLY\n";
  GLuint id = gl::buildProgram(kSurfaceVS, (head + kSurfaceFS).c_str(), error);
  if (!id) return nullptr;
  auto u = [id](const char* name) { return gl::GetUniformLocation(id, name); };
  s = SurfaceProgram{id, u("uViewProj"), u("uTexST"), u("uColor"), u("uTex"), u("uCutoff"), u("uSunDir"), u("uSunColor"),
       u("uAmbient"), u("uPointCount"), u("uPointPos"), u("uPointColor"), u("uEye"), u("uGloss"),
       u("uFogColor"), u("uFogParams"), 0};
  // Building may have changed the current program, so the record is voided and the next bind calls
  // UseProgram. No real program has the name 0.
  program_ = 0;
  return &s;
}

// The counterpart of surface for particles, lines and other effects, with its own feature bits and
// the same caching.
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
    // Must precede the uniform calls below, which act on the program in use.
    gl::UseProgram(s.id);
    program_ = s.id;
    ++stats_.programChanges;
  }
  // Uniform values stay with their program, so one upload per camera is enough however many
  // materials share it.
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
  gl::Uniform3f(s.fogColor, c.fogColor.r, c.fogColor.g, c.fogColor.b);
  gl::Uniform3f(s.fogParams, c.fogParams.x, c.fogParams.y, c.fogParams.z);
}

void SceneRenderer::bindEffect(EffectProgram& e) {
  if (program_ != e.id) {
    gl::UseProgram(e.id);
    program_ = e.id;
    ++stats_.programChanges;
  }
  if (e.cameraGeneration == cam_.generation) return;
  e.cameraGeneration = cam_.generation;
  uniformMatrix(e.viewProj, cam_.viewProj);
  gl::Uniform1i(e.tex, 0);
}

// Sets all state a draw with this material needs: blending, depth writes, culling, program,
// uniforms and texture. cam_ must be current, since lamps and fog decide the variant.
void SceneRenderer::useMaterial(const Material& m, bool forEffects) {
  Look look = lookOf(m);
  setBlend(look.src, look.dst, look.zWrite);
  // Effects are drawn from both sides, whatever the material says.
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
      // The fallback program samples a texture, so an untextured particle gets the prepared dot
      // image in place of the dot that its own variant would draw.
      if (!tex) tex = m.shader() == shaders::kParticles ? particleTex_ : whiteTex_;
    }
    EffectProgram& e = *ep;
    bindEffect(e);
    Color tint = m.color();
    // A _TintColor in the material takes precedence over its main colour.
    for (const auto& [k, v] : m.colors())
      if (k == "_TintColor") tint = v;
    if (!tex) tex = whiteTex_;
    uniformColor(e.color, tint);
    gl::Uniform1f(e.cutoff, look.cutoff);
  } else {
    int key = variant ? Programs::kAlphaTest : 0;
    if (tex) key |= Programs::kTextured;
    if (look.lit) key |= Programs::kLit | (cam_.pointCount > 0 ? Programs::kLamps : 0);
    if (cam_.fogMode != 0)
      key |= Programs::kFog | (cam_.fogMode == 1 ? Programs::kFogLinear : cam_.fogMode == 2 ? Programs::kFogExp : 0);
    if (look.premultiply) key |= Programs::kPremultiply;
    std::string error;
    SurfaceProgram* sp = surface(key, error);
    if (!sp) {
      // One message covers both kinds of program, so a failing variant does not fill the log on
      // each draw.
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
    // Stays at 0.5 when the material has no _Glossiness, because numberProp then leaves it alone.
    float gloss = 0.5f;
    numberProp(m, "_Glossiness", gloss);
    gl::Uniform1f(s.gloss, std::clamp(gloss, 0.0f, 1.0f));
  }
  // gpu::texture may have bound tex itself while uploading, unseen by texture_; binding it here
  // brings the two back in line.
  bindTexture(tex);
}

}  // namespace engine
