#pragma once
// The game's seven weapons as templates the inventory copies: each model with its weapon
// controller and attack (the numbers of the table in WeaponTemplates.cpp), the humanoid's clips
// for it, its sounds, effects and picture; and the surfaces bullets meet in the Game scene.
#include <memory>
#include <string_view>

namespace engine {
class Node;
class World;
}  // namespace engine

namespace Brantwell::QFX::Scripts {
class SurfaceParameters;
}

namespace content {

// Builds the named weapon ("Pistol" ... "HandGrenade", see kWeaponNames) into `into` (a template
// under an inactive holder). Null, with a warning, for another name.
engine::Node* buildWeaponTemplate(engine::World& w, std::string_view name, engine::Node* into);

// What a bullet strikes: the road (and the floor under it), open ground, hide and flesh (the
// boss and its pursuers), and hard scenery.
enum class StruckSurface { Road, Ground, Flesh, Scenery };
// The world's surface parameters of that kind, made once per world: the footstep sounds of the
// road and the grass where they apply, the sparks and holes the bullets leave, ricochet and
// penetration.
std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> struckSurface(engine::World& w, StruckSurface kind);

}  // namespace content
