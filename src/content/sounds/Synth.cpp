/*
 * Builds sounds by passing plain float buffers through free functions: a source allocates the
 * buffer, filters and envelopes rewrite it in place, mixInto layers one buffer onto another, and
 * finish turns the result into a clip. All five public filters go through sweep, which makes a
 * fresh Biquad per call, so no filter state carries over from one call to the next. Lengths in
 * seconds become sample counts through sampleCount, so rounding agrees everywhere. finish belongs
 * last, as it sets the final level and edge fades that later processing would disturb.
 */
#include "content/sounds/Synth.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"

namespace content::synth {

namespace {

constexpr float kPi = 3.14159265358979f;

// Direct form I biquad; coefficients by the well-known cookbook formulas.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  // The last two inputs and outputs. set leaves them alone, so a glide can renew the coefficients
  // without restarting the filter.
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  enum class Kind { Lowpass, Highpass, Bandpass };
  void set(Kind kind, float f, float q) {
    // Keeps f between 10 Hz and 19845 Hz, below the 22050 Hz Nyquist limit, so sin(w) stays
    // positive and the filter stable.
    f = std::clamp(f, 10.0f, kRate * 0.45f);
    float w = 2.0f * kPi * f / kRate, c = std::cos(w), alpha = std::sin(w) / (2.0f * std::max(q, 0.05f));
    float a0 = 1.0f + alpha;
    switch (kind) {
      case Kind::Lowpass: b0 = (1 - c) * 0.5f, b1 = 1 - c, b2 = (1 - c) * 0.5f; break;
      case Kind::Highpass: b0 = (1 + c) * 0.5f, b1 = -(1 + c), b2 = (1 + c) * 0.5f; break;
      case Kind::Bandpass: b0 = alpha, b1 = 0, b2 = -alpha; break;
    }
    b0 /= a0, b1 /= a0, b2 /= a0;
    a1 = -2.0f * c / a0;
    a2 = (1.0f - alpha) / a0;
  }
  float run(float x) {
    float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// Runs a filter whose frequency glides from f0 to f1; coefficients are renewed every few
// samples, which is smooth enough for effects.
void sweep(Samples& s, Biquad::Kind kind, float f0, float f1, float q) {
  Biquad f;
  const size_t n = s.size();
  constexpr size_t kBlock = 32;
  for (size_t i = 0; i < n; ++i) {
    if (i % kBlock == 0) {
      float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
      // f0 must not be zero, as the ratio divides by it. A glide from 400 to 1400 Hz passes about
      // 748 Hz halfway; with f1 equal to f0 the power is 1 and the frequency stays fixed.
      f.set(kind, f0 * std::pow(f1 / f0, t), q);
    }
    s[i] = f.run(s[i]);
  }
}

}  // namespace

int sampleCount(float seconds) { return std::max(0, static_cast<int>(std::lround(seconds * kRate))); }

Samples silence(float seconds) { return Samples(static_cast<size_t>(sampleCount(seconds)), 0.0f); }

Samples noise(float seconds, std::uint32_t seed) {
  Samples s(static_cast<size_t>(sampleCount(seconds)));
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  // Xorshift turns zero into zero forever, which would fill the buffer with one constant value.
  if (x == 0) x = 1;
  for (float& v : s) {
    // xorshift32: cheap, and the same seed always gives the same hiss.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<float>(x) / 2147483648.0f - 1.0f;
  }
  return s;
}

Samples sine(float seconds, float f0, float f1) {
  Samples s(static_cast<size_t>(sampleCount(seconds)));
  double phase = 0;
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    float f = f0 * std::pow(f1 / f0, t);
    s[i] = static_cast<float>(std::sin(phase));
    // Phase is accumulated rather than computed from f and time, so a gliding pitch bends without
    // jumps in the wave.
    phase += 2.0 * kPi * f / kRate;
  }
  return s;
}

Samples buzz(float seconds, float f0, float f1, int harmonics) {
  Samples s(static_cast<size_t>(sampleCount(seconds)));
  double phase = 0;
  const size_t n = s.size();
  for (size_t i = 0; i < n; ++i) {
    float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
    float f = f0 * std::pow(f1 / f0, t);
    // Harmonics falling off as 1/k, none past the Nyquist limit.
    float v = 0;
    // At 2000 Hz this stops after the ninth harmonic, as ten times 2000 passes 19845.
    for (int k = 1; k <= harmonics && f * static_cast<float>(k) < kRate * 0.45f; ++k)
      v += static_cast<float>(std::sin(phase * k)) / static_cast<float>(k);
    s[i] = v * 0.5f;
    phase += 2.0 * kPi * f / kRate;
  }
  return s;
}

void lowpass(Samples& s, float cutoff, float q) { sweep(s, Biquad::Kind::Lowpass, cutoff, cutoff, q); }
void highpass(Samples& s, float cutoff, float q) { sweep(s, Biquad::Kind::Highpass, cutoff, cutoff, q); }
void bandpass(Samples& s, float centre, float q) { sweep(s, Biquad::Kind::Bandpass, centre, centre, q); }
void lowpassSweep(Samples& s, float f0, float f1, float q) { sweep(s, Biquad::Kind::Lowpass, f0, f1, q); }
void bandpassSweep(Samples& s, float f0, float f1, float q) { sweep(s, Biquad::Kind::Bandpass, f0, f1, q); }

void decayEnvelope(Samples& s, float attack, float decayPerSecond) {
  const int a = sampleCount(attack);
  for (size_t i = 0; i < s.size(); ++i) {
    auto ii = static_cast<int>(i);
    float g = ii < a ? static_cast<float>(ii) / static_cast<float>(a) : std::exp(-decayPerSecond * static_cast<float>(ii - a) / kRate);
    s[i] *= g;
  }
}

void holdEnvelope(Samples& s, float attack, float hold, float release) {
  // r is at least 1 because the release divides by it. Past a + h + r the gain is held at zero, so
  // a longer buffer ends in silence.
  const int a = sampleCount(attack), h = sampleCount(hold), r = std::max(1, sampleCount(release));
  for (size_t i = 0; i < s.size(); ++i) {
    auto ii = static_cast<int>(i);
    float g = ii < a ? static_cast<float>(ii) / static_cast<float>(std::max(a, 1))
              : ii < a + h ? 1.0f
                           : std::max(0.0f, 1.0f - static_cast<float>(ii - a - h) / static_cast<float>(r));
    s[i] *= g;
  }
}

void fadeEdges(Samples& s, float seconds) {
  // At most half the buffer, so the two fades cannot overlap in a short clip; an empty one gives n
  // = 0.
  const size_t n = std::min(s.size() / 2, static_cast<size_t>(std::max(1, sampleCount(seconds))));
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(n);
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

void mixInto(Samples& dst, const Samples& src, float gain, float atSeconds) {
  const auto at = static_cast<size_t>(sampleCount(atSeconds));
  if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
  for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

void echo(Samples& s, float delaySeconds, float feedback, int repeats) {
  const auto d = static_cast<size_t>(std::max(1, sampleCount(delaySeconds)));
  // The tail the echoes need, so the last ones are not cut off.
  s.resize(s.size() + d * static_cast<size_t>(std::max(repeats, 0)), 0.0f);
  // Reads samples that already hold earlier echoes, so one tap makes the whole series: feedback
  // 0.3 gives repeats at 0.3, 0.09 and 0.027.
  for (size_t i = d; i < s.size(); ++i) s[i] += s[i - d] * feedback;
}

void saturate(Samples& s, float drive) {
  if (drive <= 0) return;
  // Maps an input of 1 back to 1; a drive of 0 would divide by zero here, hence the early return.
  const float norm = 1.0f / std::tanh(drive);
  for (float& v : s) v = std::tanh(v * drive) * norm;
}

float peakOf(const Samples& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

void normalize(Samples& s, float peak) {
  float p = peakOf(s);
  if (p <= 1e-9f) return;
  const float g = peak / p;
  for (float& v : s) v *= g;
}

std::shared_ptr<engine::AudioClip> finish(Samples s, std::string name, float peak) {
  // Saturation and filters can leave a little offset; it would thump at the start and end.
  highpass(s, 25.0f);
  // Comes after the high-pass, which can change the peak; the fades that follow can only lower it.
  normalize(s, peak);
  fadeEdges(s);
  auto clip = std::make_shared<engine::AudioClip>(std::move(s), kRate);
  clip->name = std::move(name);
  return clip;
}

}  // namespace content::synth
