#pragma once
// The boss's flying creature: a bat-winged beast. Its graph has the bool "Atk", the trigger "hit"
// and the bool "Dead"; the attack is a swoop that raises AttackPlayer as the claws strike and
// PutHide as it flies off.
#include "engine/anim/AnimGraph.h"
#include "engine/core/World.h"

namespace content {

constexpr float kFlyerStrikeTime = 0.5f;
constexpr float kFlyerHideTime = 1.15f;
constexpr float kFlyerAttackLength = 1.2f;
// The death clip raises PutHide too, near its end: dead flyers go back to the pool.
constexpr float kFlyerDeathLength = 1.0f;

engine::GraphRef flyerGraph();
// Builds into `into` (a new root "FlyEnemy" when null): a body about 0.6 m long with a 1.5 m wing
// span centred on the node, facing +z. Its own code moves it, so root motion is off.
engine::Node* buildFlyer(engine::World& w, engine::Node* into = nullptr);

}  // namespace content
