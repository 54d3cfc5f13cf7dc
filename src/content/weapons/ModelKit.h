#pragma once
// What the weapon and projectile builders share: the palette, and a builder that adds shapes
// to a model while keeping the box they fill in the model root's space.
#include <memory>

#include "content/actors/BodyParts.h"
#include "engine/render/Geometry.h"

namespace content::model {

using MaterialRef = std::shared_ptr<engine::Material>;

// One shared material per colour, as everywhere in our content.
struct Palette {
  MaterialRef gunmetal, black, steel, wood, olive, darkOlive, tan, brass, red, glass;
};
const Palette& palette();

class Kit {
 public:
  Kit(engine::World& w, engine::Node* root) : w_(w), root_(root) {}

  engine::World& world() const { return w_; }
  engine::Node* root() const { return root_; }

  // An empty node (a part that moves or is looked up by name, or a marker).
  engine::Node* node(engine::Node* parent, const char* name, const engine::Vector3& local,
                     const engine::Quaternion& rotation = engine::Quaternion::identity());
  void box(engine::Node* on, const engine::Vector3& centre, const engine::Vector3& size, const MaterialRef& m,
           const engine::Quaternion& rotation = engine::Quaternion::identity());
  void rod(engine::Node* on, const engine::Vector3& from, const engine::Vector3& to, float radius, const MaterialRef& m);
  void ball(engine::Node* on, const engine::Vector3& centre, const engine::Vector3& size, const MaterialRef& m);

  // Takes the shapes that another builder put under the node into the box.
  void include(engine::Node* subtree);
  // The box around every shape added so far, in the root's space.
  const engine::Bounds& bounds() const { return bounds_; }
  // A trigger box around the model, a kinematic body without gravity, a 3-D audio source.
  void addBody(float mass);

 private:
  void grow(engine::Node* on, const engine::Vector3& localPoint);

  engine::World& w_;
  engine::Node* root_;
  engine::Bounds bounds_;
  bool empty_ = true;
};

// The hand grenade's ball collider (a trigger while held), kinematic body and audio source.
void addGrenadeBody(engine::Node* root);

// Particles drawn blended (smoke, dust, blood) or additive (fire, sparks, flashes).
MaterialRef particleMaterial(const engine::Color& tint, bool additive);

// The pose of a hand bone: fingers along -y, the thumb's side along +z.
engine::Quaternion handPose(const engine::Vector3& fingers, const engine::Vector3& thumb);

}  // namespace content::model
