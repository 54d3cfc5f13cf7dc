#pragma once
// The game's synthesised sounds. Each clip is made on first request and shared after that
// (clips never change once made, so any number of sources may play one).
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content {

using ClipRef = std::shared_ptr<engine::AudioClip>;

// ---- weapons, by weapon template name ("Pistol", "SMG", ... "HandGrenade") ----
// The shot (for the rocket launcher the launch, for the grenade the throw); null for an
// unknown name.
ClipRef weaponShotSound(std::string_view weapon);
// Magazine out, magazine in, bolt or slide, timed over about a second and a half.
ClipRef weaponReloadSound(std::string_view weapon);
// The dry click of a trigger on an empty chamber.
ClipRef emptyClickSound();
ClipRef weaponDropSound();
ClipRef weaponPickUpSound();

// ---- impacts ----
enum class HitSurface { Flesh, Metal, Road, Ground };
ClipRef hitSound(HitSurface surface);
ClipRef explosionSound();
ClipRef grenadeBounceSound();
// Brass tinkling on a hard floor; two takes to pick from.
std::vector<ClipRef> shellDropSounds();

// ---- the character ----
// The grunt of a blow from the boss or a pursuer.
ClipRef hurtSound();
// Three different grunts for the character's damage sounds list.
std::vector<ClipRef> damageSounds();
enum class StepSurface { Road, Grass };
// Three takes per surface, so a walk does not repeat one sample.
std::vector<ClipRef> footstepSounds(StepSurface surface);

}  // namespace content
