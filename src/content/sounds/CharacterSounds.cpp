// The character's voice and feet: grunts from a buzzing voice through vowel formants, and
// footsteps on hard road and on grass.
#include <map>
#include <string>

#include "content/sounds/Sounds.h"
#include "content/sounds/Synth.h"
#include "engine/audio/AudioClip.h"

namespace content {

using namespace synth;

namespace {

ClipRef cached(const std::string& key, ClipRef (*make)(int), int variant) {
  static std::map<std::string, ClipRef> cache;
  auto& c = cache[key + std::to_string(variant)];
  if (!c) c = make(variant);
  return c;
}

struct Grunt {
  float length;
  float pitchFrom, pitchTo;  // Hz
  float f1, f2, f3;          // vowel formants
  float breath;              // share of breath noise
  std::uint32_t seed;
};

// A short voiced sound: the buzz shaped by three formant bands, with breath on top.
Samples grunt(const Grunt& g) {
  Samples source = buzz(g.length, g.pitchFrom, g.pitchTo);
  Samples breath = noise(g.length, g.seed);
  lowpass(breath, 3000.0f);
  mixInto(source, breath, g.breath);
  Samples out = silence(g.length);
  const float formants[3] = {g.f1, g.f2, g.f3};
  const float gains[3] = {1.0f, 0.6f, 0.25f};
  for (int i = 0; i < 3; ++i) {
    Samples band = source;
    bandpass(band, formants[i], 5.0f);
    mixInto(out, band, gains[i]);
  }
  holdEnvelope(out, 0.025f, g.length * 0.35f, g.length * 0.55f);
  return out;
}

const Grunt kGrunts[] = {
    // "uh", "oh", "ah": low to higher, short to longer.
    {0.32f, 165, 120, 640, 1190, 2390, 0.25f, 701},
    {0.36f, 150, 105, 500, 900, 2300, 0.3f, 702},
    {0.3f, 185, 140, 760, 1250, 2500, 0.2f, 703},
};

ClipRef makeDamage(int i) { return finish(grunt(kGrunts[i]), "Damage " + std::to_string(i + 1), 0.6f); }

ClipRef makeHurt(int) {
  // Harder than a damage grunt: a sharp breath in, then a pained "ah".
  Samples gasp = noise(0.1f, 710);
  bandpass(gasp, 1800.0f, 1.0f);
  holdEnvelope(gasp, 0.02f, 0.03f, 0.05f);
  Samples out = gasp;
  mixInto(out, grunt({0.42f, 200, 130, 730, 1200, 2450, 0.3f, 711}), 1.2f, 0.06f);
  return finish(out, "Hurt", 0.65f);
}

ClipRef makeStep(int key) {
  const bool grass = key >= 10;
  const int take = key % 10;
  const auto seed = static_cast<std::uint32_t>(800 + key * 7);
  if (!grass) {
    // A heel on asphalt: a dull knock and a short scuff, pitch varied per take.
    const float knockFreq[] = {420.0f, 470.0f, 390.0f};
    Samples knock = noise(0.14f, seed);
    lowpass(knock, knockFreq[take]);
    decayEnvelope(knock, 0.001f, 40.0f);
    Samples scuff = noise(0.14f, seed + 1);
    bandpass(scuff, 2200.0f + 200.0f * static_cast<float>(take), 1.0f);
    decayEnvelope(scuff, 0.002f, 55.0f);
    Samples out = knock;
    mixInto(out, scuff, 0.35f, 0.004f * static_cast<float>(take));
    return finish(out, "Road step " + std::to_string(take + 1), 0.45f);
  }
  // Grass: a soft thump and a longer rustle of blades.
  Samples thump = noise(0.24f, seed);
  lowpass(thump, 260.0f);
  decayEnvelope(thump, 0.004f, 25.0f);
  Samples rustle = noise(0.24f, seed + 1);
  bandpass(rustle, 3200.0f + 250.0f * static_cast<float>(take), 0.7f);
  lowpass(rustle, 5000.0f);
  holdEnvelope(rustle, 0.03f, 0.05f + 0.02f * static_cast<float>(take), 0.12f);
  Samples out = thump;
  mixInto(out, rustle, 0.3f);
  return finish(out, "Grass step " + std::to_string(take + 1), 0.4f);
}

}  // namespace

ClipRef hurtSound() { return cached("hurt", makeHurt, 0); }

std::vector<ClipRef> damageSounds() {
  std::vector<ClipRef> out;
  for (int i = 0; i < 3; ++i) out.push_back(cached("damage", makeDamage, i));
  return out;
}

std::vector<ClipRef> footstepSounds(StepSurface surface) {
  const int base = surface == StepSurface::Grass ? 10 : 0;
  std::vector<ClipRef> out;
  for (int i = 0; i < 3; ++i) out.push_back(cached("step", makeStep, base + i));
  return out;
}

}  // namespace content
