/*
 * Holds the playback state of a source as plain timers and ids; no samples are read here. play()
 * and playOneShot() start a sound and then wake the audio service, whose advance() call moves the
 * main clip and the one-shots forward and drops what has ended. Pausing sets one flag that holds
 * both kinds of sound. Enabling registers a source or listener with the service, and disabling
 * takes it off again.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

namespace engine {

BR_DESCRIBE(AudioSource) {
  d.field("clip", &AudioSource::clip);
  d.field("volume", &AudioSource::volume);
  d.field("pitch", &AudioSource::pitch);
  d.field("loop", &AudioSource::loop);
  d.field("mute", &AudioSource::mute);
  d.field("playOnAwake", &AudioSource::playOnAwake);
  d.field("spatialBlend", &AudioSource::spatialBlend);
  d.field("minDistance", &AudioSource::minDistance);
  d.field("maxDistance", &AudioSource::maxDistance);
  d.field("rolloff", &AudioSource::rolloff);
  d.field("stereoPan", &AudioSource::stereoPan);
  // Writes by name go through setTime() and get its clamp; the four properties below have no
  // setter.
  d.property("time", &AudioSource::time, &AudioSource::setTime);
  d.property("isPlaying", &AudioSource::isPlaying);
  d.property("playCount", &AudioSource::playCount);
  d.property("lastPlayed", &AudioSource::lastPlayed);
  d.method("Play", &AudioSource::play);
  d.method("Stop", &AudioSource::stop);
  d.method("Pause", &AudioSource::pause);
  d.method("UnPause", &AudioSource::unPause);
}

BR_DESCRIBE(AudioListener) {}

// Play state, ids and the service's two list flags stay at their defaults, so a copy never counts
// as registered. A new setting must be added here by hand.
AudioSource::AudioSource(const AudioSource& o)
    : Component(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      mute(o.mute),
      playOnAwake(o.playOnAwake),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance),
      rolloff(o.rolloff),
      stereoPan(o.stereoPan) {}

void AudioSource::play() {
  // Resuming keeps the position, id and play count. If only one-shots were paused, playing_ is
  // false and the clip starts from 0 instead.
  if (paused_ && playing_) {
    paused_ = false;
    return;
  }
  paused_ = false;
  if (!clip || clip->sampleCount() == 0) {
    playing_ = false;
    return;
  }
  playing_ = true;
  time_ = 0;
  playId_ = ++nextSoundId_;
  ++playCount_;
  lastPlayed_ = clip;
  wakeService();
}

void AudioSource::wakeService() {
  if (!registered_ || listedSounding_) return;
  if (auto* s = world().findService<AudioService>()) s->wake(this);
}

void AudioSource::playOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c || c->sampleCount() == 0) return;
  ++playCount_;
  lastPlayed_ = c;
  // Added while the source is paused, a one-shot waits at 0 until the pause is lifted.
  oneShots_.push_back({std::move(c), volumeScale, 0.0, ++nextSoundId_});
  wakeService();
}

void AudioSource::stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0;
  oneShots_.clear();
}

void AudioSource::pause() {
  // A silent source ignores pause(), so the flag can't hold back a sound started later.
  if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::setTime(float seconds) {
  float len = clip ? clip->length() : 0.0f;
  time_ = std::clamp(static_cast<double>(seconds), 0.0, static_cast<double>(len));
}

void AudioSource::advance(float dt) {
  if (paused_ || dt <= 0.0f) return;
  double step = static_cast<double>(dt) * std::max(0.0f, pitch);
  if (playing_) {
    double len = clip ? clip->length() : 0.0;
    time_ += step;
    // Covers a clip taken away in mid-play, and keeps a zero length out of fmod.
    if (len <= 0.0) {
      playing_ = false;
      time_ = 0;
    } else if (time_ >= len) {
      if (loop) {
        // Keeps the overshoot: with a 2 s clip, 5.5 s becomes 1.5 s.
        time_ = std::fmod(time_, len);
      } else {
        playing_ = false;
        time_ = 0;
      }
    }
  }
  for (OneShot& s : oneShots_) s.time += step;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [](const OneShot& s) { return s.time >= s.clip->length(); }),
                  oneShots_.end());
}

void AudioSource::onEnable() {
  world().service<AudioService>().add(this);
  // Registration comes first because wakeService() ignores an unregistered source.
  if (playOnAwake && clip && !playing_) play();
}

void AudioSource::onDisable() {
  // A disabled source falls silent, as it would on a real device.
  stop();
  if (auto* s = world().findService<AudioService>()) s->remove(this);
}

void AudioSource::onDestroy() {
  if (auto* s = world().findService<AudioService>()) s->remove(this);
}

void AudioListener::onEnable() { world().service<AudioService>().add(this); }
void AudioListener::onDisable() {
  if (auto* s = world().findService<AudioService>()) s->remove(this);
}
void AudioListener::onDestroy() { onDisable(); }

}  // namespace engine
