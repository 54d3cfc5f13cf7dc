/*
 * Builds mono clips by computing each sample from its time, and reads them back at a position in
 * seconds. The factories share one course: settle the rate, size the buffer from the duration,
 * fill it, and hand it to a new clip. Tones and noise also pass through fadeEnds().
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/math/Math.h"

namespace engine {

// A rate of zero or less becomes the default, so length() and sampleAt() work with a positive
// rate.
AudioClip::AudioClip(std::vector<float> samples, int sampleRate)
    : samples_(std::move(samples)), sampleRate_(sampleRate > 0 ? sampleRate : kDefaultSampleRate) {}

float AudioClip::sampleAt(double seconds) const {
  // Negative times must be turned away before the cast to an unsigned index.
  if (samples_.empty() || seconds < 0.0) return 0.0f;
  double pos = seconds * sampleRate_;
  auto i = static_cast<size_t>(pos);
  if (i >= samples_.size()) return 0.0f;
  float frac = static_cast<float>(pos - static_cast<double>(i));
  float a = samples_[i];
  // The last sample has no successor and is held. Elsewhere the two neighbours are blended: at
  // rate 4, 0.125 s is position 0.5, halfway between samples 0 and 1.
  float b = i + 1 < samples_.size() ? samples_[i + 1] : a;
  return a + (b - a) * frac;
}

namespace {
// A negative duration gives an empty clip rather than a huge size once cast to size_t.
int sampleCountFor(float seconds, int rate) { return std::max(0, static_cast<int>(std::lround(seconds * rate))); }

// Short linear fades so cut-off waves do not pop.
void fadeEnds(std::vector<float>& s, int rate, float fadeSeconds) {
  // Half the clip is the limit, so the two fades never overlap; with fewer than two samples n is 0
  // and nothing changes. At 44100 Hz, 5 ms gives 220 samples.
  int n = std::min(static_cast<int>(s.size()) / 2, std::max(1, static_cast<int>(fadeSeconds * rate)));
  for (int i = 0; i < n; ++i) {
    // Starts at 0, so the first and last samples become silent.
    float g = static_cast<float>(i) / n;
    s[static_cast<size_t>(i)] *= g;
    s[s.size() - 1 - static_cast<size_t>(i)] *= g;
  }
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::tone(float frequency, float seconds, float volume, int sampleRate) {
  // Settled before the constructor would do it, because the sample count and the wave's phase
  // depend on the rate too.
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  std::vector<float> s(static_cast<size_t>(sampleCountFor(seconds, sampleRate)));
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = volume * std::sin(2.0f * kPi * frequency * static_cast<float>(i) / static_cast<float>(sampleRate));
  fadeEnds(s, sampleRate, 0.005f);
  auto c = std::make_shared<AudioClip>(std::move(s), sampleRate);
  c->name = "Tone " + formatFloat(frequency) + "Hz";
  return c;
}

std::shared_ptr<AudioClip> AudioClip::noiseBurst(float seconds, std::uint32_t seed, float volume, float decayPerSecond,
                                                 int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  std::vector<float> s(static_cast<size_t>(sampleCountFor(seconds, sampleRate)));
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / static_cast<float>(sampleRate);
    // With a decay of 8 per second the envelope falls to about 0.37 after 0.125 s.
    s[i] = volume * dist(gen) * std::exp(-decayPerSecond * t);
  }
  fadeEnds(s, sampleRate, 0.002f);
  auto c = std::make_shared<AudioClip>(std::move(s), sampleRate);
  c->name = "Noise";
  return c;
}

std::shared_ptr<AudioClip> AudioClip::click(float frequency, float volume, int sampleRate) {
  if (sampleRate <= 0) sampleRate = kDefaultSampleRate;
  std::vector<float> s(static_cast<size_t>(sampleCountFor(0.02f, sampleRate)));
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / static_cast<float>(sampleRate);
    // No fadeEnds() here: the sine starts at 0, and after 20 ms the envelope is down to exp(-5),
    // under 1% of the volume.
    s[i] = volume * std::sin(2.0f * kPi * frequency * t) * std::exp(-250.0f * t);
  }
  auto c = std::make_shared<AudioClip>(std::move(s), sampleRate);
  c->name = "Click";
  return c;
}

}  // namespace engine
