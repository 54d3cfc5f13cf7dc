#pragma once
// The player's ragdoll and its voice: a body, a collider and a joint on each of the eleven hit
// zones of the humanoid (kinematic while the character lives, so the animation carries them),
// and the synthesised sounds of being hurt.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class Node;
}  // namespace engine

namespace content {

// The eleven bones in the character's body-part order: hips, chest, head, left upper and lower
// leg, right upper and lower leg, left upper arm and forearm, right upper arm and forearm.
inline constexpr size_t kRagdollParts = 11;
void buildRagdoll(const std::array<engine::Node*, kRagdollParts>& bones);

// The grunt of a strike (the character's own audio source plays it), and the thuds of damage.
std::shared_ptr<engine::AudioClip> hurtSound();
std::vector<std::shared_ptr<engine::AudioClip>> damageSounds();

}  // namespace content
