// The game scene's physics settings, apart from the actors: the physics and the animation
// headers both name a Joint.
#include "content/scenes/GameStage.h"
#include "engine/core/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace content {

void separateEnemies(engine::World& w) {
  // Pursuers pass through one another; only the player's shots and the floor matter to them.
  // The layer matrix outlives scenes, so setting it again on each load changes nothing.
  const int enemy = engine::layers::nameToLayer("Enemy");
  w.service<engine::PhysicsWorld>().setLayerCollision(enemy, enemy, false);
}

}  // namespace content
