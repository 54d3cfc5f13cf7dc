#pragma once
// Weapon effects as templates: inactive trees that play when a copy is made (particles start on
// their own) and remove themselves when done. Particle effects end through their particle
// system's stop action; the tracer through the weapons' DestroyObject; flashes and decals,
// whose light and paint fade out, through an EffectLifetime.
// Each build function makes a new template; effectTemplate() keeps one per world and name.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {
class Material;
class Texture;
}  // namespace engine

namespace content {

// What a bullet struck, for sparks and hit sounds (the boss's and the pursuers' bodies are Flesh).
enum class ImpactKind { Metal, Road, Ground, Flesh };
// Pistol cases for the pistol and the SMG, rifle cases for the assault and sniper rifles.
enum class ShellKind { Pistol, Rifle, Shotgun };

// A burst of flame along +z with a short flash of light; gone after 0.1 s. size scales it
// (1 for a pistol, about 1.6 for a shotgun).
engine::Node* buildMuzzleFlash(engine::World& w, float size = 1.0f);
// A glowing streak: a two-point line (the weapon sets the points) that fades and goes in 0.2 s.
engine::Node* buildTracer(engine::World& w);
// Sparks, chips or dust thrown out along +z (the surface normal). They carry no sound: the
// struck surface's hit sound is played on the copy by whoever makes it.
engine::Node* buildSparks(engine::World& w, ImpactKind kind);
// A hole painted by a decal projected along +z (into the surface); fades out after 12 s.
engine::Node* buildBulletHole(engine::World& w);
// A spray of blood droplets along +z.
engine::Node* buildBloodSplash(engine::World& w);
// The blood decal projector (projecting along +z), with one of bloodTextures(); fades after 15 s.
// Copies share the template's material: give a copy a material of its own before changing its
// texture, or every blood decal changes with it.
engine::Node* buildBloodDecal(engine::World& w);
// Three splatters for decals and the character's blood list.
std::vector<std::shared_ptr<engine::Texture>> bloodTextures();
// A spent case: a model only, as its own script moves and removes it.
engine::Node* buildShellCasing(engine::World& w, ShellKind kind);
// Fire, smoke, sparks and debris, a flash of light, the blast's sound and a scorch mark; the
// smoke, the longest part, removes the whole when its last puff is gone (about 3 s).
engine::Node* buildExplosion(engine::World& w);

// The dotted line of a grenade's throw path.
std::shared_ptr<engine::Material> trajectoryLineMaterial();

// The effect templates by name, one per world, built on first request (null for another name).
inline constexpr std::array<const char*, 14> kEffectNames = {
    "Muzzle Flash",  "Muzzle Flash Large", "Tracer",       "Sparks Metal", "Sparks Road",
    "Sparks Ground", "Sparks Flesh",       "Bullet Hole",  "Blood Splash", "Blood Decal",
    "Shell Pistol",  "Shell Rifle",        "Shell Shotgun", "Explosion"};
engine::Node* effectTemplate(engine::World& w, std::string_view name);

}  // namespace content
