/*
 * Picks a collider by primitive type: cubes, spheres and capsules get a plain shape, the others a
 * MeshCollider filled from the renderer's mesh. createSolidPrimitive builds the drawn node first,
 * then hangs the collider on it.
 */
#include "engine/physics/Primitives.h"

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"

namespace engine {

Collider* addPrimitiveCollider(Node& node, PrimitiveType type) {
  switch (type) {
    case PrimitiveType::Cube: return node.add<BoxCollider>();
    case PrimitiveType::Sphere: return node.add<SphereCollider>();
    case PrimitiveType::Capsule: return node.add<CapsuleCollider>();
    case PrimitiveType::Cylinder:
    case PrimitiveType::Plane:
    case PrimitiveType::Quad: {
      auto mesh = node.world().service<RenderService>().primitiveMesh(type);
      auto* mc = node.add<MeshCollider>();
      mc->convex = type == PrimitiveType::Cylinder;
      mc->setMesh(mesh->vertices, std::vector<int>(mesh->indices.begin(), mesh->indices.end()));
      return mc;
    }
  }
  // A type without a case above gets no collider; createSolidPrimitive ignores this result and
  // still returns the drawn node.
  return nullptr;
}

Node* createSolidPrimitive(World& world, PrimitiveType type, std::string name, Node* parent) {
  Node* node = createPrimitive(world, type, std::move(name), parent);
  addPrimitiveCollider(*node, type);
  return node;
}

}  // namespace engine
