#pragma once
// The player's ragdoll: a body, a collider and a joint on each of the eleven hit zones of the
// humanoid, kinematic while the character lives, so that the animation carries them.
#include <array>
#include <cstddef>

namespace engine {
class Node;
}  // namespace engine

namespace content {

// The eleven bones in the character's body-part order: hips, chest, head, left upper and lower
// leg, right upper and lower leg, left upper arm and forearm, right upper arm and forearm.
inline constexpr size_t kRagdollParts = 11;
// The bodies ignore everything under `character`: its own capsule must not push the fallen body
// (nor do the parts knock into one another; the joints hold them together).
void buildRagdoll(engine::Node& character, const std::array<engine::Node*, kRagdollParts>& bones);

}  // namespace content
