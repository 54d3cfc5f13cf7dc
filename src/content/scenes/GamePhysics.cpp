// The game scene's physics settings, apart from the actors.
#include "content/scenes/GameStage.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace content {

void separateEnemies(engine::World& w) {
  // Pursuers pass through one another; only the player's shots and the floor matter to them.
  // The layer matrix outlives scenes, so setting it again on each load changes nothing.
  const int enemy = engine::layers::nameToLayer("Enemy");
  auto& physics = w.service<engine::PhysicsWorld>();
  physics.setLayerCollision(enemy, enemy, false);
  // Nor do they shove the player's character off its spot when they leap at it: strikes land
  // through their animations' events, shots through ray casts, neither through contact.
  physics.setLayerCollision(enemy, engine::layers::nameToLayer("Character"), false);
  // The player's noise sphere is for the hearing of opponents, which carry their hit colliders
  // on "Enemy": it meets those and nothing else. Otherwise it pairs every step with the floor
  // and its own character's capsule, and nothing on either side listens for that.
  const int noise = engine::layers::nameToLayer("Noise Collider");
  for (int layer = 0; layer < engine::layers::kCount; ++layer)
    if (layer != enemy) physics.setLayerCollision(noise, layer, false);
}

}  // namespace content
