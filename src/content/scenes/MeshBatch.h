#pragma once
// Static scenery gathered into one mesh per material: a landscape segment of a hundred props
// draws as a handful of renderers, and the frame walks a handful of components, not hundreds.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Mesh.h"

namespace engine {
class Material;
}

namespace content {

class MeshBatch {
 public:
  // A primitive placed in the batch's space: centre, rotation and size (the unit primitive's scale).
  void add(engine::PrimitiveType type, const engine::Vector3& centre, const engine::Vector3& scale,
           const std::shared_ptr<engine::Material>& material, const engine::Quaternion& rotation = engine::Quaternion::identity());
  // A box spanning size, centred.
  void box(const engine::Vector3& centre, const engine::Vector3& size, const std::shared_ptr<engine::Material>& m,
           const engine::Quaternion& rotation = engine::Quaternion::identity()) {
    add(engine::PrimitiveType::Cube, centre, size, m, rotation);
  }
  // An ellipsoid of the given diameters.
  void ball(const engine::Vector3& centre, const engine::Vector3& size, const std::shared_ptr<engine::Material>& m) {
    add(engine::PrimitiveType::Sphere, centre, size, m);
  }
  // An upright cylinder from its foot, height tall and diameter across.
  void post(const engine::Vector3& foot, float height, float diameter, const std::shared_ptr<engine::Material>& m);

  // Closes the batch: the merged meshes get their bounds. Nothing may be added after it.
  void finish();
  // One child of parent per material, named "<name> <n>", carrying the merged mesh. A finished
  // batch can be placed any number of times, in any world: its meshes and materials are shared
  // by every copy, so nothing may change them afterwards.
  void place(engine::World& w, engine::Node* parent, const std::string& name) const;

 private:
  struct Part {
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<engine::Mesh> mesh;
  };
  std::vector<Part> parts_;
};

}  // namespace content
