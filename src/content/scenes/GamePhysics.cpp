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
}

}  // namespace content
