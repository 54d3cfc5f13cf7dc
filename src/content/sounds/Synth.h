#pragma once
// A small sound synthesiser for the game's procedural sounds: noise and tone sources, filters,
// envelopes and mixing over plain sample buffers, finished into engine audio clips. Everything
// is deterministic: the same recipe and seed give the same samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class AudioClip;
}

namespace content::synth {

constexpr int kRate = 44100;
using Samples = std::vector<float>;

int sampleCount(float seconds);
Samples silence(float seconds);

// ---- sources ----
// White noise in [-1, 1].
Samples noise(float seconds, std::uint32_t seed);
// A sine gliding exponentially from f0 to f1 Hz over its length.
Samples sine(float seconds, float f0, float f1);
// A soft buzz (a band-limited pulse train) gliding from f0 to f1 Hz: the source of a voice.
Samples buzz(float seconds, float f0, float f1, int harmonics = 24);

// ---- filters, in place ----
void lowpass(Samples& s, float cutoff, float q = 0.707f);
void highpass(Samples& s, float cutoff, float q = 0.707f);
// Constant peak gain of 1 at the centre.
void bandpass(Samples& s, float centre, float q);
// Filters whose frequency glides exponentially from f0 to f1 over the buffer.
void lowpassSweep(Samples& s, float f0, float f1, float q = 0.707f);
void bandpassSweep(Samples& s, float f0, float f1, float q);

// ---- envelopes, in place ----
// A linear rise over attack seconds, then an exponential fall by decayPerSecond (e^-k·t).
void decayEnvelope(Samples& s, float attack, float decayPerSecond);
// A linear rise, a hold at full level, a linear release to silence.
void holdEnvelope(Samples& s, float attack, float hold, float release);
// Short fades at both ends so a clip never starts or stops with a click.
void fadeEdges(Samples& s, float seconds = 0.003f);

// ---- mixing ----
// Adds src (times gain) into dst from atSeconds on, growing dst when src runs past its end.
void mixInto(Samples& dst, const Samples& src, float gain = 1.0f, float atSeconds = 0.0f);
// Feedback echoes (a cheap room): delays in seconds, each fed back with the gain.
void echo(Samples& s, float delaySeconds, float feedback, int repeats);
// tanh saturation: rounds off peaks instead of clipping them.
void saturate(Samples& s, float drive);
// Scales so the largest magnitude is peak.
void normalize(Samples& s, float peak);
float peakOf(const Samples& s);

// Normalises to peak, fades the edges and wraps the samples in a named clip.
std::shared_ptr<engine::AudioClip> finish(Samples s, std::string name, float peak = 0.8f);

}  // namespace content::synth
