#pragma once
// The boss's running dog. Its graph has the bool "Atk", the trigger "hit" and the bool "Dead";
// the attack is a leap that raises AttakJump as it springs, AttakPlayer as it bites and
// AttackFloor as it lands.
#include "engine/anim/AnimGraph.h"
#include "engine/core/World.h"

namespace content {

// Seconds into the attack clip of its three events, and the clip's length.
constexpr float kDogJumpTime = 0.25f;
constexpr float kDogBiteTime = 0.55f;
constexpr float kDogLandTime = 0.85f;
constexpr float kDogAttackLength = 1.1f;

engine::GraphRef dogGraph();
// Builds into `into` (a new root "DogEnemy" when null): about 1.2 m long, facing +z, feet at the
// origin. Its own code moves it, so root motion is off.
engine::Node* buildDog(engine::World& w, engine::Node* into = nullptr);

}  // namespace content
