/*
 * Keeps the lists of enabled render components and steps the particle systems and trails from a
 * hook on the world's render phase. Components enter and leave through add and remove; a renderer
 * that leaves turns into a null hole in renderers_, where renderSlot_ holds each one's index, and
 * the holes are closed before the list is handed out. Since a step can lead back into add and
 * remove, stepEffects walks copies of the lists and uses leftWhileStepping_ to pass over what has
 * gone.
 */
#include "engine/render/RenderService.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/core/Console.h"
#include "engine/core/ListUtil.h"

namespace engine {

namespace {
// `sky` prints the scene's sky material: what the game cameras that clear to the sky draw.
[[maybe_unused]] const bool consoleCommands = [] {
  Console::addCommand("sky", "", [](Console& con, const std::vector<std::string>&, std::string&) {
    con.print("sky = " + describeMaterial(con.world().service<RenderService>().settings.skybox.get()));
    return true;
  });
  return true;
}();
}  // namespace

RenderService::RenderService(World& world) : world_(world) {
  hook_ = world_.addHook(Phase::Render, [this] { stepEffects(world_.time().frameDelta); });
}

// The hook's lambda holds this, so it must not outlive the service.
RenderService::~RenderService() { world_.removeHook(hook_); }

void RenderService::onSceneUnloaded() { settings = RenderSettings(); }

std::vector<Camera*> RenderService::camerasByDepth() const {
  std::vector<Camera*> out = cameras_;
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

// The strict comparison lets the light that comes first in the list win a tie: intensities 0.5,
// 1.2 and 1.2 give the second.
Light* RenderService::sun() const {
  if (Light* s = settings.sun.get(); s && s->isActiveAndEnabled()) return s;
  Light* best = nullptr;
  for (Light* l : lights_)
    if (l->type == LightType::Directional && (!best || l->intensity > best->intensity)) best = l;
  return best;
}

const std::shared_ptr<Mesh>& RenderService::primitiveMesh(PrimitiveType type) {
  auto& slot = primitives_[static_cast<size_t>(type)];
  if (!slot) slot = Mesh::primitive(type);
  return slot;
}

const std::shared_ptr<Material>& RenderService::defaultMaterial() {
  if (!defaultMaterial_) {
    defaultMaterial_ = std::make_shared<Material>(shaders::kStandard);
    defaultMaterial_->name = "Default-Material";
    defaultMaterial_->setColor(Color(0.8f, 0.8f, 0.8f, 1.0f));
  }
  return defaultMaterial_;
}

void RenderService::stepEffects(float dt) {
  // Copies: a step may destroy or disable components (an autodestructing trail); one that
  // left its list before its turn is not stepped.
  steppingEffects_ = true;
  leftWhileStepping_.clear();
  stepList_ = particles_;
  for (ParticleSystem* p : stepList_)
    if (stillListed(p)) p->simulate(dt);
  // The trails are copied after the particles have stepped, so those removed on the way are
  // already out of trails_ and the list of leavers can start empty.
  leftWhileStepping_.clear();
  trailStepList_ = trails_;
  for (TrailRenderer* t : trailStepList_)
    if (stillListed(t)) t->step(dt);
  leftWhileStepping_.clear();
  steppingEffects_ = false;
}

bool RenderService::stillListed(const Renderer* r) const {
  return leftWhileStepping_.empty() ||
         std::find(leftWhileStepping_.begin(), leftWhileStepping_.end(), r) == leftWhileStepping_.end();
}

void RenderService::add(Camera* c) { addOnce(cameras_, c); }
void RenderService::remove(Camera* c) { removeFrom(cameras_, c); }
void RenderService::add(Renderer* r) {
  if (r->renderSlot_ < 0) {
    // Done before r takes its slot, as closing the holes renumbers the others. With 40 entries, 21
    // holes trigger it and 20 do not.
    if (rendererHoles_ > 16 && rendererHoles_ * 2 > renderers_.size()) closeRendererHoles();
    r->renderSlot_ = static_cast<int>(renderers_.size());
    renderers_.push_back(r);
  }
  // Effects are told apart by their type descriptions: renderers come and go with every shot's
  // sparks and cases, and a language cast costs far more.
  const TypeInfo& type = r->typeInfo();
  if (type.isA(ParticleSystem::staticType())) {
    addOnce(particles_, static_cast<ParticleSystem*>(r));
    // It came back before the stepping ended, so its copied entry counts again.
    if (steppingEffects_) std::erase(leftWhileStepping_, r);
  }
  if (type.isA(TrailRenderer::staticType())) {
    addOnce(trails_, static_cast<TrailRenderer*>(r));
    if (steppingEffects_) std::erase(leftWhileStepping_, r);
  }
}
// Nulling the slot leaves the other indices valid. A second call, as when a disabled renderer is
// destroyed, finds the slot at -1 and counts no further hole.
void RenderService::remove(Renderer* r) {
  if (r->renderSlot_ >= 0) {
    renderers_[static_cast<size_t>(r->renderSlot_)] = nullptr;
    r->renderSlot_ = -1;
    ++rendererHoles_;
  }
  const TypeInfo& type = r->typeInfo();
  if (type.isA(ParticleSystem::staticType())) {
    removeFrom(particles_, static_cast<ParticleSystem*>(r));
    if (steppingEffects_) leftWhileStepping_.push_back(r);
  }
  if (type.isA(TrailRenderer::staticType())) {
    removeFrom(trails_, static_cast<TrailRenderer*>(r));
    if (steppingEffects_) leftWhileStepping_.push_back(r);
  }
}
// The reference shows the live list: a renderer disabled while a caller walks it turns into a null
// entry.
const std::vector<Renderer*>& RenderService::renderers() const {
  if (rendererHoles_) closeRendererHoles();
  return renderers_;
}
// The write position never passes the read position, so entries shift down in place and keep their
// order: A, null, B becomes A, B, with B's slot now 1.
void RenderService::closeRendererHoles() const {
  size_t w = 0;
  for (Renderer* r : renderers_)
    if (r) {
      r->renderSlot_ = static_cast<int>(w);
      renderers_[w++] = r;
    }
  renderers_.resize(w);
  rendererHoles_ = 0;
}
void RenderService::add(Light* l) { addOnce(lights_, l); }
void RenderService::remove(Light* l) { removeFrom(lights_, l); }
void RenderService::add(DecalProjector* d) { addOnce(decals_, d); }
void RenderService::remove(DecalProjector* d) { removeFrom(decals_, d); }
void RenderService::add(PostProcessVolume* v) { addOnce(volumes_, v); }
void RenderService::remove(PostProcessVolume* v) { removeFrom(volumes_, v); }

}  // namespace engine
