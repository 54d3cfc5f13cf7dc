/*
 * Turns the playing sources into a list of voices and mixes those into stereo output. Each frame
 * advance() moves the play heads of the sources in sounding_, then publish() works out gain, pan
 * and pitch as heard by the active listener and swaps the new list into voices_. mix() reads only
 * voices_, and mixMutex_ guards that list between the two sides. A source must be registered by
 * add() before wake() will list it as sounding.
 */
#include "engine/audio/AudioService.h"

#include <algorithm>
#include <cstring>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ListUtil.h"

namespace engine {

namespace {
// The source's id fills the high half and the sound's the low half: source 3 with sound 7 gives
// 0x0000000300000007. The unsigned casts keep a negative id from spilling into the other half.
std::uint64_t voiceKey(const AudioSource& s, int soundId) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s.instanceId())) << 32) |
         static_cast<std::uint32_t>(soundId);
}
}  // namespace

AudioService::AudioService(World& world) : world_(world) {
  // Sounds run on real time: a game paused by time scale still finishes its button clicks.
  hook_ = world_.addHook(Phase::Render, [this] { advance(world_.time().unscaledDelta); });
}

AudioService::~AudioService() {
  world_.removeHook(hook_);
  // Waits for a mix() in progress to finish before the voices go.
  std::lock_guard<std::mutex> lock(mixMutex_);
  voices_.clear();
}

AudioListener* AudioService::activeListener() const { return listeners_.empty() ? nullptr : listeners_.front(); }

// Full volume up to minDistance. Linear then falls to 0 at maxDistance: with 1 and 11, distance 6
// gives 0.5. Otherwise gain is minDistance over distance, held from maxDistance on: with 1 and 10,
// distance 4 gives 0.25 and 50 gives 0.1.
float AudioService::attenuation(float distance, float minDistance, float maxDistance, AudioRolloff rolloff) {
  float mn = std::max(minDistance, 1e-4f);
  float mx = std::max(maxDistance, mn);
  if (distance <= mn) return 1.0f;
  if (rolloff == AudioRolloff::Linear) {
    // Also keeps the division below from meeting mx equal to mn.
    if (distance >= mx) return 0.0f;
    return (mx - distance) / (mx - mn);
  }
  return mn / std::min(distance, mx);
}

void AudioService::advance(float dt) {
  // A source's step only moves its own play heads: no source comes or goes meanwhile.
  if (!paused) {
    for (AudioSource* s : sounding_) s->advance(dt);
    // The flag is cleared together with the entry, or wake() would refuse to list the source
    // again.
    std::erase_if(sounding_, [](AudioSource* s) {
      if (s->sounding()) return false;
      s->listedSounding_ = false;
      return true;
    });
  }
  publish();
}

void AudioService::setHeard(bool heard) {
  if (heard_ == heard) return;
  heard_ = heard;
  // Published at once, so the change does not wait for the next advance().
  publish();
}

void AudioService::publish() {
  if (!heard_) {
    // Nothing to hand a mixer, and none left over from while it listened.
    if (voices_.empty()) return;
    std::lock_guard<std::mutex> lock(mixMutex_);
    voices_.clear();
    return;
  }
  // Built without the lock, so mix() is held up only for the matching and the swap at the end.
  nextVoices_.clear();
  // While paused the list stays empty, which silences the mixer; afterwards voices start from
  // their sources' own positions.
  if (!paused) {
    Vector3 ears;
    Quaternion facing;
    if (AudioListener* l = activeListener()) {
      ears = l->transform().position();
      facing = l->transform().rotation();
    }
    Quaternion toListener = Quaternion::inverse(facing);
    for (AudioSource* s : sounding_) {
      // A muted source still advances, so it comes back at the place it would have reached.
      if (!s->isPlaying() || s->mute) continue;
      float blend = mathf::clamp01(s->spatialBlend);
      Vector3 offset = s->transform().position() - ears;
      float dist = offset.magnitude();
      float gain = std::max(0.0f, s->volume) * std::max(0.0f, masterVolume);
      // blend scales the effect of distance: an attenuation of 0.2 at blend 0.5 gives a factor of
      // 0.6.
      gain *= mathf::lerp(1.0f, attenuation(dist, s->minDistance, s->maxDistance, s->rolloff), blend);
      // The sideways part of the direction in the listener's space, from -1 (left) to 1 (right); a
      // source at the ears is centred, which avoids dividing by zero.
      float spatialPan = dist > 1e-4f ? (toListener * offset).x / dist : 0.0f;
      float pan = mathf::clamp(mathf::lerp(s->stereoPan, spatialPan, blend), -1.0f, 1.0f);
      Voice v;
      // Panning only lowers the far side: pan 0.5 gives left 0.5 and right 1.
      v.gainLeft = gain * std::min(1.0f, 1.0f - pan);
      v.gainRight = gain * std::min(1.0f, 1.0f + pan);
      v.pitch = s->pitch;
      if (s->clipPlaying()) {
        v.clip = s->clip;
        v.key = voiceKey(*s, s->playId());
        v.position = s->time();
        v.loop = s->loop;
        nextVoices_.push_back(v);
      }
      for (const auto& shot : s->oneShots()) {
        // One-shots share the source's gains and pitch but not its looping.
        Voice o = v;
        o.clip = shot.clip;
        o.key = voiceKey(*s, shot.id);
        o.position = shot.time;
        o.loop = false;
        o.gainLeft *= shot.volumeScale;
        o.gainRight *= shot.volumeScale;
        nextVoices_.push_back(o);
      }
    }
  }
  std::lock_guard<std::mutex> lock(mixMutex_);
  // A sound already under way keeps the mixer's own position, so frame-time jitter is not heard.
  for (Voice& v : nextVoices_)
    for (const Voice& old : voices_)
      if (old.key == v.key) {
        // A changed source position therefore reaches a sound under way only with a new key.
        v.position = old.position;
        // Keeps a voice the mixer has finished from being taken up again while its source still
        // reports it.
        v.done = old.done;
        break;
      }
  voices_.swap(nextVoices_);
}

void AudioService::mix(float* stereoOut, int frames, int sampleRate) {
  if (!stereoOut || frames <= 0) return;
  // Cleared before the rate is checked, so a bad rate yields silence rather than stale samples.
  std::memset(stereoOut, 0, sizeof(float) * static_cast<size_t>(frames) * 2);
  if (sampleRate <= 0) return;
  std::lock_guard<std::mutex> lock(mixMutex_);
  for (Voice& v : voices_) {
    if (v.done || !v.clip || v.pitch <= 0.0f) continue;
    double len = v.clip->length();
    if (len <= 0.0) {
      v.done = true;
      continue;
    }
    // Clip seconds per output frame, so the clip's own rate needs no conversion here: pitch 2 at
    // 48000 Hz moves 2/48000 s.
    double step = static_cast<double>(v.pitch) / sampleRate;
    for (int f = 0; f < frames; ++f) {
      float s = v.clip->sampleAt(v.position);
      stereoOut[2 * f] += s * v.gainLeft;
      stereoOut[2 * f + 1] += s * v.gainRight;
      v.position += step;
      if (v.position >= len) {
        if (!v.loop) {
          v.done = true;
          break;
        }
        // Keeps the overshoot, so a loop does not drift: in a 0.5 s clip, 0.5001 becomes 0.0001.
        v.position = std::fmod(v.position, len);
      }
    }
  }
}

void AudioService::add(AudioSource* s) {
  addOnce(sources_, s);
  // Must be set before wake(), which ignores unregistered sources.
  s->registered_ = true;
  if (s->sounding()) wake(s);
}
void AudioService::remove(AudioSource* s) {
  removeFrom(sources_, s);
  s->registered_ = false;
  // Leaves no pointer to the source in sounding_; voices already published stay until the next
  // publish().
  if (s->listedSounding_) {
    removeFrom(sounding_, s);
    s->listedSounding_ = false;
  }
}
void AudioService::wake(AudioSource* s) {
  // The flag makes repeated calls harmless, so a source is listed, and advanced, once.
  if (!s->registered_ || s->listedSounding_) return;
  s->listedSounding_ = true;
  sounding_.push_back(s);
}
void AudioService::add(AudioListener* l) { addOnce(listeners_, l); }
void AudioService::remove(AudioListener* l) { removeFrom(listeners_, l); }

}  // namespace engine
