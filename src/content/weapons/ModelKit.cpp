/*
 * Shape calls build the visible part through addBlock, addRod or addBall, then pass its outer
 * points to grow(), which widens one running box in the root's space. include() does the same for
 * meshes that another builder made. addBody() copies that box into the collider once, so shapes
 * added afterwards lie outside it. Materials are made on first request and then shared, so
 * changing one changes every model that uses it.
 */
#include "content/weapons/ModelKit.h"

#include <map>
#include <tuple>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace content::model {

using namespace engine;

const Palette& palette() {
  // Filled by position, so the colours must stay in the order of Palette's fields.
  static const Palette p{
      paint({0.17f, 0.18f, 0.2f, 1}),  paint({0.07f, 0.07f, 0.08f, 1}), paint({0.5f, 0.52f, 0.55f, 1}),
      paint({0.46f, 0.27f, 0.13f, 1}), paint({0.3f, 0.35f, 0.2f, 1}),   paint({0.2f, 0.24f, 0.14f, 1}),
      paint({0.6f, 0.52f, 0.37f, 1}),  paint({0.8f, 0.62f, 0.25f, 1}),  paint({0.72f, 0.13f, 0.1f, 1}),
      paint({0.2f, 0.38f, 0.5f, 1}),
  };
  return p;
}

Node* Kit::node(Node* parent, const char* name, const Vector3& local, const Quaternion& rotation) {
  Node* n = w_.createNode(name, parent ? parent : root_);
  n->transform().setLocalPosition(local);
  n->transform().setLocalRotation(rotation);
  return n;
}

void Kit::grow(Node* on, const Vector3& p) {
  // Going through world space puts points on nested or tilted parts, such as a magazine, correctly
  // in the root's axes.
  Vector3 inRoot = root_->transform().inverseTransformPoint(on->transform().transformPoint(p));
  if (empty_) {
    bounds_ = Bounds(inRoot, Vector3::zero());
    empty_ = false;
  } else {
    bounds_.encapsulate(inRoot);
  }
}

void Kit::box(Node* on, const Vector3& centre, const Vector3& size, const MaterialRef& m, const Quaternion& rotation) {
  addBlock(w_, on, centre, size, m, rotation);
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick the signs: i = 5 gives +x, -y, +z.
    Vector3 corner{(i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y, (i & 4 ? 0.5f : -0.5f) * size.z};
    grow(on, centre + rotation * corner);
  }
}

void Kit::rod(Node* on, const Vector3& from, const Vector3& to, float radius, const MaterialRef& m) {
  addRod(w_, on, from, to, radius, m);
  // A cube of half-edge radius round each end holds the rod whatever its direction, with slack of
  // one radius beyond each end.
  for (const Vector3& e : {from, to})
    for (int i = 0; i < 8; ++i)
      grow(on, e + Vector3{i & 1 ? radius : -radius, i & 2 ? radius : -radius, i & 4 ? radius : -radius});
}

void Kit::ball(Node* on, const Vector3& centre, const Vector3& size, const MaterialRef& m) {
  addBall(w_, on, centre, size, m);
  grow(on, centre - size * 0.5f);
  grow(on, centre + size * 0.5f);
}

void Kit::include(Node* subtree) {
  for (MeshRenderer* r : subtree->getAllInChildren<MeshRenderer>(true)) {
    if (!r->mesh) continue;
    const Bounds& b = r->mesh->bounds();
    for (int i = 0; i < 8; ++i) {
      Vector3 c{i & 1 ? b.max().x : b.min().x, i & 2 ? b.max().y : b.min().y, i & 4 ? b.max().z : b.min().z};
      // Mesh bounds are in the renderer's own space, so the corners start from its node, not from
      // subtree.
      grow(&r->node(), c);
    }
  }
}

void Kit::addBody(float mass) {
  auto* box = root_->add<BoxCollider>();
  box->isTrigger = true;
  box->center = bounds_.center;
  box->size = bounds_.size();
  auto* body = root_->add<RigidBody>();
  body->mass = mass;
  body->isKinematic = true;
  body->useGravity = false;
  auto* audio = root_->add<AudioSource>();
  audio->playOnAwake = false;
  audio->spatialBlend = 1.0f;
  audio->minDistance = 3.0f;
  audio->maxDistance = 200.0f;
}

MaterialRef particleMaterial(const Color& tint, bool additive) {
  static std::map<std::tuple<float, float, float, float, bool>, MaterialRef> cache;
  // A new key yields a null entry, which is filled below.
  auto& m = cache[{tint.r, tint.g, tint.b, tint.a, additive}];
  if (!m) {
    m = std::make_shared<Material>(shaders::kParticles);
    m->name = additive ? "Effect Glow" : "Effect Smoke";
    m->setColor(tint);
    if (additive) m->setFloat("_Additive", 1.0f);
  }
  return m;
}

// The two directions must be non-zero and not parallel, or no square thumb direction is left.
// Fingers {0, -0.17, 0.98} with thumb {0, 1, 0} give a thumb side of about {0, 0.985, 0.171}.
Quaternion handPose(const Vector3& fingers, const Vector3& thumb) {
  Vector3 f = fingers.normalized();
  // The thumb's side made square to the fingers.
  Vector3 t = (thumb - f * Vector3::dot(thumb, f)).normalized();
  return Quaternion::lookRotation(t, -f);
}

}  // namespace content::model
