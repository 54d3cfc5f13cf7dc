#include "content/actors/Footsteps.h"

#include <cmath>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "weapons/Surface.h"

namespace content {

using Brantwell::QFX::Scripts::FootstepsSounds;
using Brantwell::QFX::Scripts::Surface;
using Brantwell::QFX::Scripts::SurfaceParameters;
using engine::AudioClip;

namespace {

constexpr int kRate = AudioClip::kDefaultSampleRate;

// A heel strike: a short thump under a burst of noise. Hard ground rings brighter and stops
// sooner; soft ground is duller and rustles longer.
std::shared_ptr<AudioClip> step(unsigned seed, float seconds, float decay, float thumpHz, float brightness) {
  std::vector<float> s(static_cast<size_t>(seconds * kRate));
  unsigned x = seed * 2654435761u + 1;
  float low = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    x = x * 1664525u + 1013904223u;
    const float noise = static_cast<float>(x >> 8) / 8388608.0f - 1.0f;
    // A one-pole filter: brightness 1 keeps the noise as it is, lower values darken it.
    low += (noise - low) * brightness;
    const float envelope = std::exp(-decay * t) * std::fmin(1.0f, t * 400.0f);
    const float thump = std::sin(6.2831853f * thumpHz * t) * std::exp(-30.0f * t);
    s[i] = 0.5f * envelope * low + 0.4f * thump;
  }
  return std::make_shared<AudioClip>(std::move(s), kRate);
}

std::shared_ptr<SurfaceParameters> make(const char* name, std::vector<std::shared_ptr<AudioClip>> clips) {
  auto p = std::make_shared<SurfaceParameters>();
  p->name = name;
  for (size_t i = 0; i < clips.size(); ++i) clips[i]->name = std::string(name) + " step " + std::to_string(i + 1);
  p->CharacterFootstepsSounds = {FootstepsSounds{clips}};
  p->EnemyFootstepsSounds = {FootstepsSounds{clips}};
  p->tagsCount = 1;
  return p;
}

}  // namespace

std::shared_ptr<SurfaceParameters> roadSurface() {
  static const auto p = make("Road", {step(1, 0.16f, 38, 90, 0.9f), step(2, 0.15f, 42, 100, 0.85f),
                                      step(3, 0.17f, 36, 85, 0.95f)});
  return p;
}

std::shared_ptr<SurfaceParameters> grassSurface() {
  static const auto p = make("Grass", {step(11, 0.28f, 14, 60, 0.25f), step(12, 0.3f, 12, 55, 0.3f),
                                       step(13, 0.26f, 16, 65, 0.2f)});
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
