#pragma once
// Collider components: the shapes the physics world sees. A collider moves with the nearest
// rigid body among its node and the node's ancestors, or stands still (static) when there is
// none. Sizes are in the node's space and follow the node's scale.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class RigidBody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderState;
struct Impl;
}  // namespace physics_detail

enum class ColliderKind { Box, Sphere, Capsule, Mesh, Mover };

class Collider : public Component {
  BR_COMPONENT(Collider)
 public:
  Collider() = default;
  // Copies take the settings, never the place in the physics world.
  Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger), center(o.center) {}
  ~Collider() override;

  // A trigger reports overlaps and blocks nothing.
  bool isTrigger = false;
  // Offset of the shape in the node's space.
  Vector3 center;

  virtual ColliderKind kind() const = 0;
  // The rigid body this collider moves with, or nullptr for a static collider.
  RigidBody* attachedBody() const;
  // True while the collider takes part in the physics world.
  bool inPhysics() const { return state_ != nullptr; }
  // World-space bounding box; false when the collider is not in the physics world.
  bool bounds(Vector3& min, Vector3& max) const;
  // The point of this collider nearest to p; p itself when p is inside.
  Vector3 closestPoint(const Vector3& p) const;
  // A ray against this collider alone (layers and trigger settings do not matter).
  bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;

  void onEnable() override;
  void onDisable() override;

  // What the shape looks like, so the physics world can tell when it must be rebuilt.
  struct ShapeKey {
    Vector3 size;
    float radius = 0, height = 0;
    int direction = 1;
    const void* mesh = nullptr;
    bool convex = false;
    bool operator==(const ShapeKey& o) const {
      return size.x == o.size.x && size.y == o.size.y && size.z == o.size.z && radius == o.radius &&
             height == o.height && direction == o.direction && mesh == o.mesh && convex == o.convex;
    }
  };
  virtual ShapeKey shapeKey() const = 0;

 private:
  friend struct physics_detail::Impl;
  friend class PhysicsWorld;
  friend class CharacterMover;
  physics_detail::ColliderState* state_ = nullptr;
};

class BoxCollider : public Collider {
  BR_COMPONENT(BoxCollider)
 public:
  Vector3 size{1, 1, 1};
  ColliderKind kind() const override { return ColliderKind::Box; }
  ShapeKey shapeKey() const override { return {size, 0, 0, 1, nullptr, false}; }
};

class SphereCollider : public Collider {
  BR_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  ColliderKind kind() const override { return ColliderKind::Sphere; }
  ShapeKey shapeKey() const override { return {{}, radius, 0, 1, nullptr, false}; }
};

class CapsuleCollider : public Collider {
  BR_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  // End to end, caps included.
  float height = 2.0f;
  // Axis of the capsule in the node's space: 0 = x, 1 = y, 2 = z.
  int direction = 1;
  ColliderKind kind() const override { return ColliderKind::Capsule; }
  ShapeKey shapeKey() const override { return {{}, radius, height, direction, nullptr, false}; }
};

// Triangles for a mesh collider. Copies of a collider share one mesh.
struct MeshData {
  std::vector<Vector3> positions;
  std::vector<int> indices;  // three per triangle
  // The physics world's prepared form of the mesh, built once and shared.
  mutable std::shared_ptr<void> prepared;
};

// A triangle mesh, for level geometry. It does not move with a dynamic body unless it is
// convex (then its points' hull is used).
class MeshCollider : public Collider {
  BR_COMPONENT(MeshCollider)
 public:
  bool convex = false;
  // Takes positions and triangle indices in the node's space. Bad indices leave the collider
  // empty (logged).
  bool setMesh(std::vector<Vector3> positions, std::vector<int> indices);
  const MeshData* mesh() const { return mesh_.get(); }
  const std::shared_ptr<const MeshData>& sharedMesh() const { return mesh_; }
  ColliderKind kind() const override { return ColliderKind::Mesh; }
  ShapeKey shapeKey() const override { return {{}, 0, 0, 1, mesh_.get(), convex}; }

 private:
  std::shared_ptr<const MeshData> mesh_;
};

}  // namespace engine
