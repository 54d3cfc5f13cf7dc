#pragma once
// The boss: a huge four-legged beast with a horned head, a spiked back and a long tail. Its graph
// has the bools "Attack" and "Death"; the attack clip raises AttackPlayer as the claws come down,
// AniAttackBack as it pushes off and AnimaAttackOver when it has recovered.
#include "engine/anim/AnimGraph.h"
#include "engine/core/World.h"

namespace engine {
class AnimController;
class MeshRenderer;
}  // namespace engine

namespace content {

struct BossParts {
  engine::Node* root = nullptr;
  // "TrainBody": the body that bullets and explosions strike; the scene gives it its collider.
  engine::Node* body = nullptr;
  engine::Node* head = nullptr;
  // The face plate, whose material flashes on hits.
  engine::MeshRenderer* face = nullptr;
  engine::AnimController* anim = nullptr;
};

// Seconds into the attack clip of its three events, and the clip's length.
constexpr float kBossStrikeTime = 0.95f;
constexpr float kBossPushOffTime = 1.25f;
constexpr float kBossRecoveredTime = 1.6f;
constexpr float kBossAttackLength = 2.2f;

engine::GraphRef bossGraph();
// Builds into `into` (a new root "Boss" when null). About 10 m long and 6 m tall at the head,
// facing +z. The boss's own code moves it, so root motion is off.
BossParts buildBoss(engine::World& w, engine::Node* into = nullptr);

}  // namespace content
