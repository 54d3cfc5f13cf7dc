#pragma once
// What draws something: the shared base of mesh, line, trail and particle renderers, and the
// mesh renderer itself.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"

namespace engine {

class Material;
class Mesh;
class World;
enum class PrimitiveType;

enum class ShadowCasting { Off, On, TwoSided, ShadowsOnly };

class Renderer : public Component {
  BR_COMPONENT(Renderer)
 public:
  Renderer() = default;
  // A copy shares the original's materials; its own copy is made again on first request.
  Renderer(const Renderer& o);

  // The material shared with every renderer that uses it (slot 0); may be null.
  const std::shared_ptr<Material>& sharedMaterial() const;
  void setSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copy of slot 0, made on the first call ("name (Instance)"); changes to it
  // leave other renderers alone. Never null: a default material is made when there is none.
  Material& material();
  // All slots, shared.
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void setSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  // This renderer's own copies of every slot.
  std::vector<Material*> materials();

  ShadowCasting shadowCasting = ShadowCasting::On;
  bool receiveShadows = true;
  // Within one render queue, higher draws later.
  int sortingOrder = 0;

  // World-space box of what is drawn (empty box at the node's position when nothing is).
  virtual Bounds worldBounds() const;
  // Enabled and on an active node.
  bool isVisibleToCameras() const { return isActiveAndEnabled(); }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class RenderService;
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<bool> ownsInstance_;
  int renderSlot_ = -1;  // place in the render service's list while enabled
};

class MeshRenderer : public Renderer {
  BR_COMPONENT(MeshRenderer)
 public:
  std::shared_ptr<Mesh> mesh;
  Bounds worldBounds() const override;
};

// A new node carrying a mesh renderer with the primitive's mesh and the default material; a
// collider too only when asked for (createSolidPrimitive, in physics).
Node* createPrimitive(World& world, PrimitiveType type, std::string name, Node* parent = nullptr);

}  // namespace engine
