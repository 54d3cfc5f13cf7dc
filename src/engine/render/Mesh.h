#pragma once
// Triangle meshes held on the CPU, and the procedural primitives every scene is built from.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/math/Math.h"
#include "engine/render/Geometry.h"

namespace engine {

enum class PrimitiveType { Sphere, Capsule, Cylinder, Cube, Plane, Quad };

class Mesh : public Asset {
 public:
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;  // triangles, clockwise seen from the front (left-handed)

  const Bounds& bounds() const { return bounds_; }
  void recalculateBounds();
  // Smooth normals from the triangles.
  void recalculateNormals();
  int triangleCount() const { return static_cast<int>(indices.size() / 3); }
  // Call after editing the arrays so renderers upload again.
  void markChanged() { ++revision_; }
  std::uint64_t revision() const { return revision_; }
  mutable std::shared_ptr<void> backendData;  // the renderer's GPU buffers

  // Primitives at the usual sizes: a 1 m cube, a sphere of radius 0.5, a capsule 2 m tall with
  // radius 0.5, a cylinder 2 m tall with radius 0.5, a 10 m plane facing up, a 1 m quad facing -z.
  static std::shared_ptr<Mesh> cube(float size = 1.0f);
  static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2.0f, int segments = 24, int ringsPerCap = 8);
  static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
  static std::shared_ptr<Mesh> plane(float size = 10.0f, int subdivisions = 10);
  static std::shared_ptr<Mesh> quad(float size = 1.0f);
  static std::shared_ptr<Mesh> primitive(PrimitiveType type);

 private:
  Bounds bounds_;
  std::uint64_t revision_ = 1;
};

}  // namespace engine
