/*
 * Manages a renderer's material slots and its entry in the render service. ownsInstance_ runs
 * parallel to materials_ and tells whether a slot holds this renderer's own copy, so material and
 * materials copy a shared material once before handing it out for changes, while the setters put
 * shared ones in and clear the flag. The two vectors must keep the same length.
 */
#include "engine/render/Renderer.h"

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"

namespace engine {

BR_DESCRIBE(Renderer) {
  d.field("shadowCasting", &Renderer::shadowCasting);
  d.field("receiveShadows", &Renderer::receiveShadows);
  d.field("sortingOrder", &Renderer::sortingOrder);
}

BR_DESCRIBE_DERIVED(MeshRenderer, Renderer) {}

// renderSlot_ is not copied and starts at -1, so the copy is unregistered until it is enabled. Its
// flags start false even where the original owned its material.
Renderer::Renderer(const Renderer& o)
    : Component(o),
      shadowCasting(o.shadowCasting),
      receiveShadows(o.receiveShadows),
      sortingOrder(o.sortingOrder),
      materials_(o.materials_),
      ownsInstance_(o.materials_.size(), false) {}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_[0];
}

void Renderer::setSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) {
    materials_.push_back(std::move(m));
    ownsInstance_.push_back(false);
  } else {
    materials_[0] = std::move(m);
    ownsInstance_[0] = false;
  }
}

void Renderer::setSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  ownsInstance_.assign(materials_.size(), false);
}

// setSharedMaterial drops the copy made here, and the next call then makes a new one from the new
// material.
Material& Renderer::material() {
  if (materials_.empty()) {
    materials_.push_back(nullptr);
    ownsInstance_.push_back(false);
  }
  if (!ownsInstance_[0]) {
    auto copy = materials_[0] ? std::make_shared<Material>(*materials_[0]) : std::make_shared<Material>();
    copy->name += " (Instance)";
    materials_[0] = std::move(copy);
    ownsInstance_[0] = true;
  }
  return *materials_[0];
}

// The pointers do not own: they hold good while the slots keep these materials. With no slots the
// result is empty, whereas material would add one.
std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  for (size_t i = 0; i < materials_.size(); ++i) {
    if (!ownsInstance_[i]) {
      auto copy = materials_[i] ? std::make_shared<Material>(*materials_[i]) : std::make_shared<Material>();
      copy->name += " (Instance)";
      materials_[i] = std::move(copy);
      ownsInstance_[i] = true;
    }
    out.push_back(materials_[i].get());
  }
  return out;
}

Bounds Renderer::worldBounds() const { return Bounds(transform().position(), Vector3::zero()); }

void Renderer::onEnable() { world().service<RenderService>().add(this); }
void Renderer::onDisable() {
  if (auto* s = world().findService<RenderService>()) s->remove(this);
}
void Renderer::onDestroy() { onDisable(); }

Bounds MeshRenderer::worldBounds() const {
  if (!mesh) return Renderer::worldBounds();
  return mesh->bounds().transformed(transform().localToWorldMatrix());
}

// Primitives made here share one mesh per type and one material, so changing the look of a single
// one has to go through material.
Node* createPrimitive(World& world, PrimitiveType type, std::string name, Node* parent) {
  Node* node = world.createNode(std::move(name), parent);
  auto& rs = world.service<RenderService>();
  auto* r = node->add<MeshRenderer>();
  r->mesh = rs.primitiveMesh(type);
  r->setSharedMaterial(rs.defaultMaterial());
  return node;
}

}  // namespace engine
