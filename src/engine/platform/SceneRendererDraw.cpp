// What the scene renderer draws for a camera: the items it collects by their drawable kind,
// instanced meshes, effect batches (particles, lines, trails), developer shapes and decals.
#include "engine/platform/SceneRenderer.h"

#include <algorithm>
#include <unordered_map>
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

// Rebuilds opaque_ and blended_ for one camera: filters the renderers, sorts the rest into the two
// lists and leaves both in drawing order. Items hold raw pointers to renderer, material and mesh,
// so they serve only while those objects live. uploadInstances must run afterwards, because it
// numbers the matrices by this final order.
void SceneRenderer::collect(RenderService& rs, Camera& cam, const Vector3& eye, float viewportHeight) {
  opaque_.clear();
  blended_.clear();
  // Pixels per metre at one metre away, to judge how big things look.
  float pixelsPerMetre = cam.orthographic ? viewportHeight * 0.5f / std::max(cam.orthographicSize, 1e-3f)
                                          : viewportHeight * 0.5f / std::tan(cam.fieldOfView * 3.14159265f / 360.0f);
  // Built from projection times view, the planes are in world space, so each renderer's world
  // bounds can be tested without transforming them.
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
    item.drawable = drawableFor(r->typeInfo());
    // prepare has to run before the level choice below, since it fills item.mesh for mesh kinds.
    // It also drops renderers with nothing to show, before their bounds are worked out.
    if (!item.drawable || !item.drawable->prepare(*r, item)) continue;
    Bounds b = r->worldBounds();
    if (!boundsTouchPlanes(planes, b)) continue;
    // Kept squared: it gives the same far-to-near order, and the root is taken only where real
    // metres are needed.
    item.distance = (b.center - eye).sqrMagnitude();
    if (item.drawable->isMesh()) {
      // With a perspective camera, size on screen shrinks with distance: a 60 degree view 1080
      // pixels high gives 540 / tan(30) = about 935 pixels per metre at one metre, and 93.5 at
      // ten. An orthographic camera shows the same size at any distance, so the value is used as
      // it is. The lower limit keeps the division finite when the eye is at the centre.
      float perMetre = cam.orthographic ? pixelsPerMetre : pixelsPerMetre / std::max(std::sqrt(item.distance), 1e-3f);
      item.mesh = lodFor(rs, *r, item.mesh, perMetre);
    }
    Look look = lookOf(*m);
    item.queue = look.queue;
    // Particles, lines and trails must land in blended_ whatever their material says: drawOpaque
    // hands its whole list to drawMeshes, which dereferences item.mesh.
    bool blended = !item.drawable->isMesh() || look.blended() || look.queue > queues::kAlphaTest + 50;
    // Distance to the nearest point of a sphere around the bounds, zero when the eye is inside it.
    // A building 50 m away with extents of length 45 gets 5 and sorts ahead of a crate 20 m away
    // with extents of length 1, which gets 19.
    item.reach = std::max(0.0f, std::sqrt(item.distance) - b.extents.magnitude());
    (blended ? blended_ : opaque_).push_back(item);
  }
  // Opaque: by queue, then grouped by material and mesh so runs become one instanced draw, each
  // run near to far and the runs by their nearest: what is hidden behind the crowd fails the
  // depth test instead of being shaded and then drawn over. Near by the bounds' nearest reach,
  // so the big surfaces (road, buildings) come early: a software rasteriser shades their many
  // pixels while this thread still sets up the crowd, not after the last draw.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    if (a.queue != b.queue) return a.queue < b.queue;
    // The address order of materials and meshes carries no meaning; it only brings equal ones next
    // to each other so that they form a run.
    if (a.material != b.material) return a.material < b.material;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    return a.reach < b.reach;
  });
  runs_.clear();
  for (size_t i = 0; i < opaque_.size();) {
    size_t j = i + 1;
    while (j < opaque_.size() && opaque_[j].queue == opaque_[i].queue && opaque_[j].material == opaque_[i].material &&
           opaque_[j].mesh == opaque_[i].mesh)
      ++j;
    // Items within a group are already sorted by reach, so the first one's reach is the nearest of
    // the run.
    runs_.push_back({opaque_[i].queue, opaque_[i].reach, i, j});
    i = j;
  }
  // Whole runs are moved, never single items, so no instanced draw is split. In one queue, runs
  // whose nearest values are 12, 3 and 7 are drawn as 3, 7, 12.
  std::stable_sort(runs_.begin(), runs_.end(), [](const OpaqueRun& a, const OpaqueRun& b) {
    return a.queue != b.queue ? a.queue < b.queue : a.nearest < b.nearest;
  });
  sorted_.clear();
  for (const OpaqueRun& r : runs_)
    sorted_.insert(sorted_.end(), opaque_.begin() + static_cast<std::ptrdiff_t>(r.begin),
                   opaque_.begin() + static_cast<std::ptrdiff_t>(r.end));
  // Swapping keeps the storage of both vectors for the next call. From here on begin and end in
  // runs_ refer to the old order and no longer index opaque_.
  opaque_.swap(sorted_);
  // Blended: by queue, then sorting order, then far to near.
  std::stable_sort(blended_.begin(), blended_.end(), [](const Item& a, const Item& b) {
    // Sorting order outranks distance: an item of order 0 at 5 m is drawn before one of order 1 at
    // 50 m. Full ties keep the order in which the render service listed them.
    if (a.queue != b.queue) return a.queue < b.queue;
    if (a.order != b.order) return a.order < b.order;
    return a.distance > b.distance;
  });
}


// Draws mesh items in the given order, joining neighbours into instanced draws. uploadInstances
// must have filled the instance buffer and numbered the items first. A mesh without GPU buffers is
// passed over together with its whole group.
void SceneRenderer::drawMeshes(const Item* items, size_t count) {
  size_t i = 0;
  while (i < count) {
    size_t j = i + 1;
    // One draw reads its matrices from a contiguous stretch of the buffer, so the instance numbers
    // must follow each other as well. Items numbered 4, 5 and 6 with the same mesh and material
    // become one draw of three.
    while (j < count && items[j].mesh == items[i].mesh && items[j].material == items[i].material &&
           items[j].instance == items[j - 1].instance + 1)
      ++j;
    const gpu::MeshBuffers* mb = gpu::mesh(*items[i].mesh);
    if (mb) {
      useMaterial(*items[i].material, false);
      gl::BindVertexArray(mb->vao);
      gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
      // A matrix attribute takes four slots of four floats, here 3 to 6. The pointers are set
      // again for every draw because the group's start is put into the offset: instance 5, column
      // 2 begins at 5 * 64 + 2 * 16 = 352 bytes. The instance buffer must be bound by then, as
      // each pointer call records the buffer bound at that moment.
      for (GLuint c = 0; c < 4; ++c) {
        gl::EnableVertexAttribArray(3 + c);
        auto offset = static_cast<std::uintptr_t>(items[i].instance) * 16 * sizeof(float) + c * 4 * sizeof(float);
        gl::VertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float), reinterpret_cast<void*>(offset));
        gl::VertexAttribDivisor(3 + c, 1);
      }
      gl::DrawElementsInstanced(GL_TRIANGLES, mb->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats_.drawCalls;
      stats_.instances += static_cast<int>(j - i);
      stats_.triangles += static_cast<long long>(mb->indexCount / 3) * static_cast<long long>(j - i);
      // A software rasteriser starts shading what it has been handed while this thread sets up
      // the rest, instead of all of it after the last draw.
      sinceFlush_ += static_cast<long long>(mb->indexCount / 3) * static_cast<long long>(j - i);
      // The count carries over between calls, so many small draws add up to a flush too: ten
      // instances of a 1200 triangle mesh reach the limit just as one large mesh does.
      if (sinceFlush_ >= kFlushTriangles) {
        gl::Flush();
        sinceFlush_ = 0;
      }
    }
    i = j;
  }
}

// Puts the world matrices of all mesh items into one buffer, opaque first and then blended, and
// stores each item's place in it. Any later sorting of the lists would break the consecutive
// numbers drawMeshes joins by. The next call replaces the whole buffer, so this camera's meshes
// must be drawn before it.
void SceneRenderer::uploadInstances() {
  instanceData_.clear();
  int next = 0;
  auto add = [&](Item& item) {
    if (!item.drawable->isMesh()) return;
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

// Draws the gathered effect vertices with one material and leaves the list empty on every path, so
// that no vertex slips into the next batch under another material.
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
  stats_.triangles += static_cast<long long>(effectVerts_.size() / 3);
  effectVerts_.clear();
}

namespace {

// Two triangles of a quad given clockwise from the lower left.
template <class V>
void quad(std::vector<V>& out, const V& a, const V& b, const V& c, const V& d) {
  // Gives the triangles a-b-c and a-c-d, which share the diagonal from a to c. The corners must
  // not be references into out, because push_back may move its storage.
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
  out.push_back(a);
  out.push_back(c);
  out.push_back(d);
}

}  // namespace

// Appends a strip that faces the camera to effectVerts_ without drawing it. Every point becomes a
// pair of vertices, half the width to either side, and each pair is joined to the one before by a
// quad.
void SceneRenderer::ribbon(const std::vector<Vector3>& pts, bool loop, const Vector3& eye, const Vector3& fallbackSide,
                           int textureMode, const std::function<float(float)>& width,
                           const std::function<Color(float)>& color, bool headFirst) {
  size_t n = pts.size();
  if (n < 2) return;
  static thread_local std::vector<Vector3> p;
  static thread_local std::vector<float> along;
  p.assign(pts.begin(), pts.end());
  // Repeating the first point makes the closing segment an ordinary one; n is read again below to
  // include it.
  if (loop) p.push_back(pts.front());
  n = p.size();
  along.assign(n, 0.0f);
  for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vector3::distance(p[i], p[i - 1]);
  // When all points coincide the length is zero; dividing by 1 instead keeps the fractions finite.
  float total = along.back() > 1e-6f ? along.back() : 1.0f;
  // For points 0, 2 and 8 metres along, the fractions are 0, 0.25 and 1 with headFirst, and 1,
  // 0.75 and 0 without it, where the last point is the head.
  auto frac = [&](size_t i) { return headFirst ? along[i] / total : 1.0f - along[i] / total; };
  EffectVertex prevA{}, prevB{};
  for (size_t i = 0; i < n; ++i) {
    // Inner points take the direction between both neighbours, so the two segments meeting there
    // share one edge and leave no gap at the bend.
    Vector3 tangent = i == 0 ? p[1] - p[0] : i + 1 == n ? p[i] - p[i - 1] : p[i + 1] - p[i - 1];
    Vector3 side = Vector3::cross(tangent, eye - p[i]);
    // The cross product vanishes when neighbouring points coincide or the strip runs straight at
    // the eye; normalising it would then give no usable direction.
    side = side.sqrMagnitude() > 1e-12f ? side.normalized() : fallbackSide;
    float t = frac(i);
    float half = width(t) * 0.5f;
    // For points 0, 2 and 8 metres along, mode 0 gives 0, 0.25, 1; mode 1 gives 0, 2, 8; mode 2
    // gives 0, 0.5, 1; and any other gives 0, 1, 2. The texture runs from the first point whatever
    // headFirst says.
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

// Keeps the order set by collect while saving draws: quads of neighbouring effects with the same
// material pile up in effectVerts_, and pending names the material they wait for.
void SceneRenderer::drawBlended(RenderService&, Camera& cam, const Matrix4x4& viewProj, const Vector3& eye) {
  if (blended_.empty()) return;
  const BatchView view{eye, cam.transform().right(), cam.transform().up()};
  const Material* pending = nullptr;
  for (size_t i = 0; i < blended_.size(); ++i) {
    Item& item = blended_[i];
    if (item.drawable->isMesh()) {
      // What has been gathered lies behind this mesh in the order and must be drawn first. Two
      // smoke items, a glass pane and a third smoke item with the same material thus take three
      // draws.
      flushEffects(pending, viewProj);
      pending = nullptr;
      drawMeshes(&item, 1);
      continue;
    }
    if (pending && pending != item.material) flushEffects(pending, viewProj);
    pending = item.material;
    (this->*item.drawable->batch)(item, view);
  }
  flushEffects(pending, viewProj);
}

void SceneRenderer::batchParticles(const Item& item, const BatchView& view) {
  auto& ps = static_cast<ParticleSystem&>(*item.renderer);
  for (const Particle& pt : ps.particles()) {
    // sizeOf and colorOf already carry the over-lifetime curves.
    float size = ps.sizeOf(pt) * 0.5f;
    Color col = ps.colorOf(pt);
    if (size <= 0 || col.a <= 0) continue;
    Vector3 c = ps.worldPosition(pt);
    Vector3 r = view.right, u = view.up;
    if (pt.rotation != 0) {
      float a = pt.rotation * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
      // Turns the quad's axes within the camera plane. At 90 degrees the cosine is 0 and the sine
      // 1, so right becomes up and up becomes minus right, a quarter turn counter-clockwise on
      // screen.
      r = view.right * ca + view.up * sa;
      u = view.up * ca - view.right * sa;
    }
    r = r * size;
    u = u * size;
    std::uint32_t pc = pack(col);
    Vector3 p0 = c - r - u, p1 = c - r + u, p2 = c + r + u, p3 = c + r - u;
    quad(effectVerts_, EffectVertex{p0.x, p0.y, p0.z, 0, 0, pc}, EffectVertex{p1.x, p1.y, p1.z, 0, 1, pc},
         EffectVertex{p2.x, p2.y, p2.z, 1, 1, pc}, EffectVertex{p3.x, p3.y, p3.z, 1, 0, pc});
    ++stats_.particles;
  }
}

// A line is accepted without a look at its point count; with fewer than two points ribbon returns
// early and nothing is added.
void SceneRenderer::batchLine(const Item& item, const BatchView& view) {
  auto& lr = static_cast<LineRenderer&>(*item.renderer);
  static thread_local std::vector<Vector3> points;
  points.clear();
  for (int k = 0; k < lr.positionCount(); ++k) points.push_back(lr.worldPosition(k));
  ribbon(points, lr.loop, view.eye, view.right, static_cast<int>(lr.textureMode), [&](float t) { return lr.widthAt(t); },
         [&](float t) { return lr.colors.evaluate(t); }, true);
}

void SceneRenderer::batchTrail(const Item& item, const BatchView& view) {
  auto& tr = static_cast<TrailRenderer&>(*item.renderer);
  static thread_local std::vector<Vector3> points;
  points.clear();
  for (const auto& pt : tr.points()) points.push_back(pt.position);
  // Without curve keys the width is 1 along the whole trail, scaled by the multiplier alone.
  bool curve = !tr.widthCurve.keys.empty();
  // Points run oldest first; the curve and colours run from the head.
  ribbon(points, false, view.eye, view.right, static_cast<int>(tr.textureMode),
         [&](float t) { return (curve ? tr.widthCurve.evaluate(t) : 1.0f) * tr.widthMultiplier; },
         [&](float t) { return tr.colors.evaluate(t); }, false);
}

// ---- the drawable kinds ----
const SceneRenderer::Drawable* SceneRenderer::drawableFor(const TypeInfo& type) {
  // What this renderer draws, by component type: meshes go to the instanced passes, the effect
  // kinds add quads to the blended batches.
  static const std::unordered_map<const TypeInfo*, Drawable> kinds = {
      {&MeshRenderer::staticType(),
       {[](Renderer& r, Item& item) {
          // The item only borrows the mesh; the renderer keeps the ownership. A renderer without a
          // mesh is dropped by collect.
          item.mesh = static_cast<MeshRenderer&>(r).mesh.get();
          return item.mesh != nullptr;
        },
        nullptr}},
      {&ParticleSystem::staticType(),
       {[](Renderer& r, Item&) { return static_cast<ParticleSystem&>(r).particleCount() > 0; },
        &SceneRenderer::batchParticles}},
      {&LineRenderer::staticType(), {[](Renderer&, Item&) { return true; }, &SceneRenderer::batchLine}},
      {&TrailRenderer::staticType(),
       {[](Renderer& r, Item&) { return static_cast<TrailRenderer&>(r).positionCount() >= 2; },
        &SceneRenderer::batchTrail}},
  };
  // A type derived from a drawable kind draws as that kind.
  for (const TypeInfo* x = &type; x; x = x->base)
    if (auto it = kinds.find(x); it != kinds.end()) return &it->second;
  return nullptr;
}

void SceneRenderer::drawDebugShapes(const DebugDraw& dd) {
  std::string error;
  // If this shader variant cannot be built, the shapes are left out and the rest of the picture is
  // unaffected.
  EffectProgram* ep = effect(0, error);
  if (!ep) return;
  bindEffect(*ep);
  uniformColor(ep->color, Color::white());
  setBlend(5, 10, false);  // source alpha, one minus source alpha
  // No material is applied here, so culling is switched off by hand to show triangles from both
  // sides, and cull_ is updated to match what GL now holds.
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
    // effectVerts_ serves as scratch space here, so effect batches must have been flushed before;
    // whatever was still waiting would be lost.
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

// Makes or resizes the depth texture and its frame buffer. After a rebuild depthFbo_ stays bound,
// so the caller has to bind its own target again; drawDecals does so on both outcomes.
bool SceneRenderer::ensureDepthCopy(int width, int height) {
  if (depthFbo_ && width == depthW_ && height == depthH_) return true;
  if (!depthFbo_) gl::GenFramebuffers(1, &depthFbo_);
  if (!depthTex_) gl::GenTextures(1, &depthTex_);
  gl::BindTexture(GL_TEXTURE_2D, depthTex_);
  texture_ = depthTex_;
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A depth blit needs the same format on both sides, so a target with another depth format makes
  // the copy in drawDecals raise an error.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
  gl::BindFramebuffer(GL_FRAMEBUFFER, depthFbo_);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depthTex_, 0);
  // There is no colour attachment, and some drivers call such a frame buffer incomplete unless
  // drawing and reading colour are turned off.
  gl::DrawBuffer(GL_NONE);
  gl::ReadBuffer(GL_NONE);
  bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // Zero sizes after a failure keep the early return from taking the unusable buffer for a ready
  // one.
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
  // The scissor rectangle would clip the blit, and the whole target is to be copied.
  gl::Disable(GL_SCISSOR_TEST);
  // Clears errors left by earlier calls, so that the check after the blit sees only the blit's
  // own.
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
  // Unit 0 must be active again before the loop, where each decal's own texture is bound for the
  // sampler set to 0.
  gl::ActiveTexture(GL_TEXTURE0);
  // The far faces usually lie behind the surface that takes the decal, so the depth test would
  // reject them.
  gl::Disable(GL_DEPTH_TEST);
  // The box's far faces: still drawn when the camera stands inside it.
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_FRONT);
  // Culling was changed without going through the cached state; -1 matches no real setting, so the
  // old value is not mistaken for the current one.
  cull_ = -1;
  gl::BindVertexArray(cube->vao);
  // Enabled arrays are stored in the vertex array object, and drawMeshes may have left the
  // instance slots on for this mesh. This draw is not instanced and takes its matrix from a
  // uniform.
  for (GLuint c = 0; c < 4; ++c) gl::DisableVertexAttribArray(3 + c);
  for (DecalProjector* d : rs.decals()) {
    if (!d->isActiveAndEnabled() || !d->material) continue;
    const Material& m = *d->material;
    Look look = lookOf(m);
    // A material that would simply overwrite (1, 0) is blended by source alpha instead, since
    // otherwise the fade below would have no effect. Other blend modes stay as they are.
    setBlend(look.src == 1 && look.dst == 0 ? 5 : look.src, look.src == 1 && look.dst == 0 ? 10 : look.dst, false);
    // The box is pushed forward by half its depth: with size.z of 3 its centre lies 1.5 along the
    // projector's local z, in front of the projector instead of around it.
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
  // Front-face culling was meant for the boxes alone; the passes that follow expect back faces
  // culled and the depth test on.
  gl::CullFace(GL_BACK);
  gl::Enable(GL_DEPTH_TEST);
}

}  // namespace engine
