#pragma once
// The player's camera rig as the scenes place it: a camera under the character carrying the
// rig component, its offsets and distances, an aim camera, and the first-person anchor (which
// the rig moves under the head when the character starts).
#include "engine/math/Math.h"

namespace engine {
class World;
}
namespace Brantwell::QFX::Scripts {
class Controller;
class CameraController;
}  // namespace Brantwell::QFX::Scripts

namespace content {

// The game camera for the character: it clears to the given colour (the scene's sky or fog).
Brantwell::QFX::Scripts::CameraController* buildCameraRig(engine::World& w, Brantwell::QFX::Scripts::Controller& character,
                                                          const engine::Color& background);

}  // namespace content
