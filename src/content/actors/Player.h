#pragma once
// The player character: the procedural humanoid with the character component, its capsule
// mover, inventory, feet audio, aiming pivots, bones and hit zones, all on layer "Character"
// (the head on "Head"). Scenes place it and give it its camera.
#include "engine/math/Math.h"

namespace engine {
class Node;
class World;
}  // namespace engine

namespace Brantwell::QFX::Scripts {
class Controller;
}

namespace content {

// A root "Player" at position, turned by yaw degrees, built in one build scope so the
// character's settings are in place before it wakes. Its camera is added by buildCameraRig.
Brantwell::QFX::Scripts::Controller* buildPlayer(engine::World& w, const engine::Vector3& position, float yaw);

}  // namespace content
