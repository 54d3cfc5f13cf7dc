/*
 * Assembles an actor's body from plain bone nodes and coloured primitives hung beneath them.
 * addBone makes the joints; each shape builder then gets a new child with mesh and material from
 * shape() and only has to set that child's place, turn and size. Stretching the child leaves the
 * bone's own transform alone, so bones further down the chain inherit no distortion.
 */
#include "content/actors/BodyParts.h"

#include <map>
#include <tuple>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"

namespace content {

using namespace engine;

Node* addBone(World& w, Node* parent, std::string name, const Vector3& local) {
  Node* n = w.createNode(std::move(name), parent);
  n->transform().setLocalPosition(local);
  return n;
}

// The colour's four exact floats are the key, so equal colours get the same object, and changing
// the returned material repaints every shape that shares it. The cache holds each material until
// the program ends.
std::shared_ptr<Material> paint(const Color& c) {
  static std::map<std::tuple<float, float, float, float>, std::shared_ptr<Material>> cache;
  auto& m = cache[{c.r, c.g, c.b, c.a}];
  if (!m) {
    m = std::make_shared<Material>(shaders::kStandard);
    m->name = "Actor Paint";
    m->setColor(c);
  }
  return m;
}

namespace {
// A mesh renderer on a new child of the bone; no collider: bodies get theirs from their owners.
Node* shape(World& w, Node* bone, PrimitiveType type, const std::shared_ptr<Material>& m) {
  Node* n = w.createNode(bone->name + " Shape", bone);
  auto* r = n->add<MeshRenderer>();
  r->mesh = w.service<RenderService>().primitiveMesh(type);
  r->setSharedMaterial(m);
  r->shadowCasting = ShadowCasting::On;
  return n;
}
}  // namespace

Node* addLimb(World& w, Node* bone, const Vector3& to, float radius, const std::shared_ptr<Material>& m) {
  Node* n = shape(w, bone, PrimitiveType::Capsule, m);
  // Adds a radius at both ends, so the round caps reach past the joints and neighbouring limbs
  // overlap there. With to = (0, -2, 0) and radius 0.6 the length is 3.2 and the y scale 1.6.
  float length = to.magnitude() + 2.0f * radius;
  n->transform().setLocalPosition(to * 0.5f);
  // A near-zero vector gives no direction to turn to, so the shape then stays upright.
  if (to.sqrMagnitude() > 1e-10f) n->transform().setLocalRotation(Quaternion::fromToRotation(Vector3::up(), to));
  // The unit capsule is 2 m long and 1 m across.
  n->transform().setLocalScale({2.0f * radius, length * 0.5f, 2.0f * radius});
  return n;
}

Node* addBlock(World& w, Node* bone, const Vector3& centre, const Vector3& size, const std::shared_ptr<Material>& m,
               const Quaternion& rotation) {
  Node* n = shape(w, bone, PrimitiveType::Cube, m);
  n->transform().setLocalPosition(centre);
  n->transform().setLocalRotation(rotation);
  n->transform().setLocalScale(size);
  return n;
}

Node* addBall(World& w, Node* bone, const Vector3& centre, const Vector3& size, const std::shared_ptr<Material>& m) {
  Node* n = shape(w, bone, PrimitiveType::Sphere, m);
  n->transform().setLocalPosition(centre);
  n->transform().setLocalScale(size);
  return n;
}

Node* addSpike(World& w, Node* bone, const Vector3& from, const Vector3& to, float radius,
               const std::shared_ptr<Material>& m) {
  Node* n = shape(w, bone, PrimitiveType::Capsule, m);
  Vector3 d = to - from;
  n->transform().setLocalPosition(from + d * 0.5f);
  if (d.sqrMagnitude() > 1e-10f) n->transform().setLocalRotation(Quaternion::fromToRotation(Vector3::up(), d));
  n->transform().setLocalScale({2.0f * radius, d.magnitude() * 0.5f + radius, 2.0f * radius});
  return n;
}

// Unlike the capsule shapes, adds no radius to the length, so the flat ends lie exactly at from
// and to.
Node* addRod(World& w, Node* bone, const Vector3& from, const Vector3& to, float radius,
             const std::shared_ptr<Material>& m) {
  Node* n = shape(w, bone, PrimitiveType::Cylinder, m);
  Vector3 d = to - from;
  n->transform().setLocalPosition(from + d * 0.5f);
  if (d.sqrMagnitude() > 1e-10f) n->transform().setLocalRotation(Quaternion::fromToRotation(Vector3::up(), d));
  // The unit cylinder is 2 m long and 1 m across.
  n->transform().setLocalScale({2.0f * radius, d.magnitude() * 0.5f, 2.0f * radius});
  return n;
}

}  // namespace content
