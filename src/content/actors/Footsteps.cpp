/*
 * Makes the sound parameters of hard and soft ground and attaches them to ground objects. Each set
 * is built on its first request and kept, so grounds given the same set hold one shared object,
 * and changing it affects them together.
 */
#include "content/actors/Footsteps.h"

#include <vector>

#include "content/sounds/Sounds.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "weapons/Surface.h"

namespace content {

using Brantwell::QFX::Scripts::FootstepsSounds;
using Brantwell::QFX::Scripts::Surface;
using Brantwell::QFX::Scripts::SurfaceParameters;
using engine::AudioClip;

namespace {

std::shared_ptr<SurfaceParameters> make(const char* name, std::vector<std::shared_ptr<AudioClip>> clips,
                                        std::shared_ptr<AudioClip> hit,
                                        std::vector<std::shared_ptr<AudioClip>> shellDrops) {
  auto p = std::make_shared<SurfaceParameters>();
  p->name = name;
  p->HitAudio = std::move(hit);
  p->ShellDropSounds = std::move(shellDrops);
  // clips is copied here and not moved, because the next line needs it again: the character and
  // the enemies step with the same sounds.
  p->CharacterFootstepsSounds = {FootstepsSounds{clips}};
  p->EnemyFootstepsSounds = {FootstepsSounds{clips}};
  // Equals the length of the two lists above, which have one entry each.
  p->tagsCount = 1;
  return p;
}

}  // namespace

std::shared_ptr<SurfaceParameters> roadSurface() {
  static const auto p = make("Road", footstepSounds(StepSurface::Road), hitSound(HitSurface::Road), shellDropSounds());
  return p;
}

std::shared_ptr<SurfaceParameters> grassSurface() {
  // Soft ground passes an empty list, so it carries no shell-drop sounds.
  static const auto p = make("Grass", footstepSounds(StepSurface::Grass), hitSound(HitSurface::Ground), {});
  return p;
}

Surface* addSurface(engine::Node* ground, std::shared_ptr<SurfaceParameters> parameters) {
  // The surface copies its sounds when it wakes, so the parameters must be in place first.
  engine::World::BuildScope scope(ground->world());
  auto* s = ground->add<Surface>();
  s->Material = std::move(parameters);
  return s;
}

}  // namespace content
