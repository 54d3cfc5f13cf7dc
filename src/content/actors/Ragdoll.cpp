#include "content/actors/Ragdoll.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

namespace content {

using engine::AudioClip;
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

void buildRagdoll(const std::array<Node*, kRagdollParts>& bones) {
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

namespace {

constexpr int kRate = AudioClip::kDefaultSampleRate;

unsigned nextRandom(unsigned& x) {
  x = x * 1664525u + 1013904223u;
  return x;
}

}  // namespace

std::shared_ptr<AudioClip> hurtSound() {
  static const std::shared_ptr<AudioClip> clip = [] {
    // A short voiced "uh": a buzzing fundamental that falls in pitch, through two formants.
    const float seconds = 0.32f;
    std::vector<float> s(static_cast<size_t>(seconds * kRate));
    float phase = 0, f1 = 0, f2 = 0, v1 = 0, v2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      const float t = static_cast<float>(i) / kRate;
      const float pitch = 190.0f - 90.0f * t / seconds;
      phase += pitch / kRate;
      phase -= std::floor(phase);
      const float source = 2.0f * phase - 1.0f;
      // Two resonators (about 700 Hz and 1200 Hz) shape the buzz into a vowel.
      auto resonate = [](float in, float& y, float& v, float hz) {
        const float w = 6.2831853f * hz / kRate;
        v += (in - y) * w * w - v * 0.08f;
        y += v;
        return y;
      };
      const float a = resonate(source, f1, v1, 700.0f);
      const float b = resonate(source, f2, v2, 1200.0f);
      const float envelope = std::fmin(1.0f, t * 60.0f) * std::exp(-5.0f * t);
      s[i] = 0.35f * envelope * (0.7f * a + 0.3f * b);
    }
    auto c = std::make_shared<AudioClip>(std::move(s), kRate);
    c->name = "Player Hurt";
    return c;
  }();
  return clip;
}

std::vector<std::shared_ptr<AudioClip>> damageSounds() {
  static const std::vector<std::shared_ptr<AudioClip>> clips = [] {
    std::vector<std::shared_ptr<AudioClip>> out;
    const float lows[] = {70.0f, 85.0f, 60.0f};
    for (int k = 0; k < 3; ++k) {
      // A body blow: a low thump under a short slap of noise.
      const float seconds = 0.22f;
      std::vector<float> s(static_cast<size_t>(seconds * kRate));
      unsigned x = 977u * static_cast<unsigned>(k + 1);
      float low = 0;
      for (size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float noise = static_cast<float>(nextRandom(x) >> 8) / 8388608.0f - 1.0f;
        low += (noise - low) * 0.35f;
        const float thump = std::sin(6.2831853f * lows[k] * t) * std::exp(-18.0f * t);
        s[i] = 0.55f * thump + 0.35f * low * std::exp(-40.0f * t);
      }
      auto c = std::make_shared<AudioClip>(std::move(s), kRate);
      c->name = "Player Damage " + std::to_string(k + 1);
      out.push_back(std::move(c));
    }
    return out;
  }();
  return clips;
}

}  // namespace content
