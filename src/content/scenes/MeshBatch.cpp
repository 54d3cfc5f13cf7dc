/*
 * Bakes primitives into one mesh per material and turns those meshes into scene nodes. add() finds
 * or opens the part for a material and appends transformed copies of a shared unit mesh to it;
 * post() goes through add(). Once everything is added, finish() must run so that the bounds cover
 * the merged vertices, and place() then hands the same meshes to each copy.
 */
#include "content/scenes/MeshBatch.h"

#include <array>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace content {

using namespace engine;

namespace {
// Low-polygon primitives: scenery is seen from afar and in the hundreds.
const std::shared_ptr<Mesh>& unitMesh(PrimitiveType type) {
  static const std::array<std::shared_ptr<Mesh>, 6> meshes = {
      Mesh::sphere(0.5f, 10, 7), Mesh::capsule(0.5f, 2.0f, 10, 3), Mesh::cylinder(0.5f, 2.0f, 10),
      Mesh::cube(1.0f),          Mesh::plane(10.0f, 1),            Mesh::quad(1.0f)};
  // The enum value is the index, so the array above must keep the order of PrimitiveType.
  return meshes[static_cast<size_t>(type)];
}
}  // namespace

void MeshBatch::add(PrimitiveType type, const Vector3& centre, const Vector3& scale, const std::shared_ptr<Material>& material,
                    const Quaternion& rotation) {
  Part* part = nullptr;
  for (Part& p : parts_)
    if (p.material == material) part = &p;
  if (!part) {
    parts_.push_back({material, std::make_shared<Mesh>()});
    part = &parts_.back();
  }
  const Mesh& src = *unitMesh(type);
  Mesh& dst = *part->mesh;
  // Taken before any vertex is appended: with 24 vertices already in the part, source index 3
  // becomes 27.
  const auto base = static_cast<std::uint32_t>(dst.vertices.size());
  Matrix4x4 m = Matrix4x4::trs(centre, rotation, scale);
  for (size_t i = 0; i < src.vertices.size(); ++i) {
    dst.vertices.push_back(m.multiplyPoint3x4(src.vertices[i]));
    // Normals follow the inverse scale so that stretched shapes still light right.
    const Vector3& n = src.normals[i];
    Vector3 scaled{scale.x != 0 ? n.x / scale.x : 0, scale.y != 0 ? n.y / scale.y : 0, scale.z != 0 ? n.z / scale.z : 0};
    dst.normals.push_back((rotation * scaled).normalized());
    dst.uvs.push_back(i < src.uvs.size() ? src.uvs[i] : Vector2{});
  }
  for (std::uint32_t idx : src.indices) dst.indices.push_back(base + idx);
}

void MeshBatch::post(const Vector3& foot, float height, float diameter, const std::shared_ptr<Material>& m) {
  // The unit cylinder is 2 tall, so half the height is the scale: for height 3 the centre lies 1.5
  // above the foot, and a scale of 1.5 gives 3.
  add(PrimitiveType::Cylinder, foot + Vector3{0, height * 0.5f, 0}, {diameter, height * 0.5f, diameter}, m);
}

void MeshBatch::finish() {
  for (const Part& p : parts_) {
    p.mesh->recalculateBounds();
    p.mesh->markChanged();
  }
}

void MeshBatch::place(World& w, Node* parent, const std::string& name) const {
  int n = 0;
  for (const Part& p : parts_) {
    Node* node = w.createNode(name + " " + std::to_string(++n), parent);
    auto* r = node->add<MeshRenderer>();
    r->mesh = p.mesh;
    r->setSharedMaterial(p.material);
  }
}

}  // namespace content
