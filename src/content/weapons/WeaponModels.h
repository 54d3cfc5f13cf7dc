#pragma once
// The procedural weapon models, sized in metres for the humanoid of content/actors.
//
// A weapon's frame: +z along the barrel, +y up, +x to the weapon's right, the origin where the
// top of the pistol grip meets the receiver. Named children the weapon code addresses:
//   "AttackSpawnPoint"   the muzzle; its +z is the direction of fire
//   "ShellPoint"         the ejection port; its +z is the way spent cases fly
//   "Magazine"           the magazine (the launcher's: the loaded rocket, a projectile model)
//   "Right Hand Grip"    a right hand bone placed at this node's pose holds the pistol grip
//   "Left Hand Grip"     the same for the left hand on the fore-end (two-handed weapons)
//   "ScopeScreen"        the sniper's eyepiece lens, with a material of its own for the scope picture
// The hand grips are poses for the hand bones of content::buildHumanoid: their origin is the
// wrist, their -y runs along the fingers, the palm faces the weapon.
// With a body, the root also carries a trigger box collider around the model, a kinematic rigid
// body without gravity and a 3-D audio source: what a held weapon and a dropped one need.
#include <array>
#include <string_view>

#include "engine/core/World.h"

namespace content {

// Template names of the seven weapons: the starting pistol, the five shop weapons, the grenade.
inline constexpr std::array<const char*, 7> kWeaponNames = {"Pistol",      "SMG",           "AssaultRifle", "Shotgun",
                                                            "SniperRifle", "RocketLauncher", "HandGrenade"};

// Builds the named weapon into `into` (a template root works), or into a new root named after
// the weapon when null. Returns the root; null (and a warning) for an unknown name.
engine::Node* buildWeaponModel(engine::World& w, std::string_view name, engine::Node* into = nullptr,
                               bool withBody = true);

// ---- projectiles: +z is the direction of flight ----
// A rocket with fins; its "Exhaust" child is a particle system with emission off that leaves a
// smoke trail in world space once switched on.
engine::Node* buildRocketModel(engine::World& w, engine::Node* into = nullptr);
// A 40 mm launcher shell.
engine::Node* buildLauncherGrenadeModel(engine::World& w, engine::Node* into = nullptr);
// The hand grenade's body (what the "HandGrenade" weapon holds and throws), with a sphere
// collider and a kinematic body when withBody.
engine::Node* buildHandGrenadeModel(engine::World& w, engine::Node* into = nullptr, bool withBody = true);

}  // namespace content
