#include "content/actors/Ragdoll.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace content {

using engine::JointType;
using engine::Node;
using engine::Vector3;

namespace {

enum class Shape { Box, Sphere, Capsule };

struct Part {
  Shape shape;
  Vector3 centre;
  // Box: size; sphere: x is the radius; capsule: x radius, y height (along the bone's y).
  Vector3 size;
  float mass;
  // Index of the part it hangs from; -1 for the hips (no joint).
  int parent;
  JointType joint;
  // Hinges bend about x between these angles; cones swing and twist.
  float low, high;
};

// Sized to the humanoid's drawn shapes; legs and arms include the foot and the hand below them.
const Part kParts[kRagdollParts] = {
    {Shape::Box, {0, 0.05f, 0}, {0.32f, 0.22f, 0.2f}, 12, -1, JointType::Fixed, 0, 0},
    {Shape::Box, {0, 0.16f, 0}, {0.38f, 0.34f, 0.22f}, 15, 0, JointType::Cone, 30, 20},
    {Shape::Sphere, {0, 0.11f, 0.01f}, {0.12f, 0, 0}, 5, 1, JointType::Cone, 40, 30},
    {Shape::Capsule, {0, -0.215f, 0}, {0.08f, 0.5f, 0}, 8, 0, JointType::Cone, 60, 20},
    {Shape::Capsule, {0, -0.24f, 0}, {0.06f, 0.55f, 0}, 5, 3, JointType::Hinge, 0, 130},
    {Shape::Capsule, {0, -0.215f, 0}, {0.08f, 0.5f, 0}, 8, 0, JointType::Cone, 60, 20},
    {Shape::Capsule, {0, -0.24f, 0}, {0.06f, 0.55f, 0}, 5, 5, JointType::Hinge, 0, 130},
    {Shape::Capsule, {0, -0.145f, 0}, {0.055f, 0.4f, 0}, 3, 1, JointType::Cone, 80, 30},
    {Shape::Capsule, {0, -0.2f, 0}, {0.045f, 0.45f, 0}, 2, 7, JointType::Hinge, -130, 0},
    {Shape::Capsule, {0, -0.145f, 0}, {0.055f, 0.4f, 0}, 3, 1, JointType::Cone, 80, 30},
    {Shape::Capsule, {0, -0.2f, 0}, {0.045f, 0.45f, 0}, 2, 9, JointType::Hinge, -130, 0},
};

}  // namespace

void buildRagdoll(Node& character, const std::array<Node*, kRagdollParts>& bones) {
  for (size_t i = 0; i < kRagdollParts; ++i) {
    const Part& p = kParts[i];
    Node* bone = bones[i];
    if (!bone) continue;
    switch (p.shape) {
      case Shape::Box: {
        auto* c = bone->add<engine::BoxCollider>();
        c->center = p.centre;
        c->size = p.size;
        break;
      }
      case Shape::Sphere: {
        auto* c = bone->add<engine::SphereCollider>();
        c->center = p.centre;
        c->radius = p.size.x;
        break;
      }
      case Shape::Capsule: {
        auto* c = bone->add<engine::CapsuleCollider>();
        c->center = p.centre;
        c->radius = p.size.x;
        c->height = p.size.y;
        c->direction = 1;
        break;
      }
    }
    auto* body = bone->add<engine::RigidBody>();
    body->mass = p.mass;
    body->drag = 0.05f;
    body->angularDrag = 0.5f;
    // The animation carries the body while the character lives.
    body->isKinematic = true;
    body->ignoreCollisionsWith = &character;
  }
  // Joints after every body exists, so each finds the one it hangs from.
  for (size_t i = 0; i < kRagdollParts; ++i) {
    const Part& p = kParts[i];
    if (p.parent < 0) continue;
    Node* bone = bones[i];
    Node* parent = bones[static_cast<size_t>(p.parent)];
    if (!bone || !parent) continue;
    auto* j = bone->add<engine::Joint>();
    j->type = p.joint;
    j->connectedBody = parent->get<engine::RigidBody>();
    j->anchor = Vector3::zero();
    if (p.joint == JointType::Hinge) {
      j->axis = {1, 0, 0};
      j->useLimits = true;
      j->lowLimit = p.low;
      j->highLimit = p.high;
    } else {
      // The bone's own direction: up the spine and the neck, down the limbs.
      const bool limb = i > 2;
      j->axis = limb ? Vector3{0, -1, 0} : Vector3{0, 1, 0};
      j->swingLimit = p.low;
      j->twistLimit = p.high;
    }
  }
}

}  // namespace content
