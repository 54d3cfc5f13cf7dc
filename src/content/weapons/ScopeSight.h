#pragma once
// The sniper rifle's sight, seen through the scope while aiming in first person: a round lens
// with a reticle, black outside the circle. The HUD stretches it to the screen's height and
// fills the sides in the weapon's fill colour.
#include <memory>

namespace engine {
class Texture2D;
}

namespace content {

// Made once, then shared.
std::shared_ptr<engine::Texture2D> sniperScopeSight();

}  // namespace content
