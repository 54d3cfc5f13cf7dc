#pragma once
// Sounds made in code: tones, noise bursts and clicks, mono float samples.
// A clip's samples must not change once a source plays it: the mixer reads them on the
// sound device's thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Resources.h"

namespace engine {

class AudioClip : public Asset {
 public:
  static constexpr int kDefaultSampleRate = 44100;

  AudioClip() = default;
  AudioClip(std::vector<float> samples, int sampleRate = kDefaultSampleRate);

  int sampleRate() const { return sampleRate_; }
  int channels() const { return 1; }
  int sampleCount() const { return static_cast<int>(samples_.size()); }
  float length() const { return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / sampleRate_ : 0.0f; }
  const std::vector<float>& samples() const { return samples_; }
  // Linear interpolation between samples at a position in seconds; 0 outside the clip.
  float sampleAt(double seconds) const;

  // A sine tone with 5 ms fades at both ends so it starts and stops without a click.
  static std::shared_ptr<AudioClip> tone(float frequency, float seconds, float volume = 0.5f,
                                         int sampleRate = kDefaultSampleRate);
  // White noise that decays exponentially (shots, explosions); same seed, same samples.
  static std::shared_ptr<AudioClip> noiseBurst(float seconds, std::uint32_t seed = 1, float volume = 0.8f,
                                               float decayPerSecond = 8.0f, int sampleRate = kDefaultSampleRate);
  // A very short decaying blip (UI, footsteps, shell drops).
  static std::shared_ptr<AudioClip> click(float frequency = 2000.0f, float volume = 0.6f,
                                          int sampleRate = kDefaultSampleRate);

 private:
  std::vector<float> samples_;
  int sampleRate_ = kDefaultSampleRate;
};

}  // namespace engine
