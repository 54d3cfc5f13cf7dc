#pragma once
// Something that plays sounds, and the ears they are heard with.
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

class AudioClip;

// How a 3-D sound fades between its minimum and maximum distance.
enum class AudioRolloff {
  Logarithmic,  // minDistance / distance, held at the max-distance level beyond it
  Linear,       // 1 at minDistance falling straight to 0 at maxDistance
};

class AudioSource : public Component {
  BR_COMPONENT(AudioSource)
 public:
  AudioSource() = default;
  // A copy keeps the settings but starts silent.
  AudioSource(const AudioSource& o);

  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;       // 0..1
  float pitch = 1.0f;        // playback speed; 0 and below hold the sound still
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  float spatialBlend = 0.0f;  // 0 = flat 2-D, 1 = fully 3-D
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioRolloff rolloff = AudioRolloff::Logarithmic;
  float stereoPan = 0.0f;  // -1 left .. 1 right, for 2-D sounds

  // Starts the clip from the beginning (from the paused position after pause()).
  void play();
  // Plays a clip once on top of whatever plays, at volume * volumeScale; stop() ends it too.
  void playOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
  void stop();
  void pause();
  void unPause();
  // The main clip or any one-shot is sounding (paused sounds are not playing).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Position in the main clip, seconds.
  float time() const { return static_cast<float>(time_); }
  void setTime(float seconds);

  // Advances by real seconds; a non-looping clip that ends stops. Called by the audio service.
  void advance(float dt);

  struct OneShot {
    std::shared_ptr<AudioClip> clip;
    float volumeScale = 1.0f;
    double time = 0;
    int id = 0;
  };
  const std::vector<OneShot>& oneShots() const { return oneShots_; }
  // Changes every time play() starts the clip anew, so the mixer knows to restart it.
  int playId() const { return playId_; }
  bool clipPlaying() const { return playing_; }
  // Sounds started since the source was made (play from the start and one-shots), and the clip
  // of the last of them: what a script checks to hear that a step or a shot sounded.
  int playCount() const { return playCount_; }
  const std::shared_ptr<AudioClip>& lastPlayed() const { return lastPlayed_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  double time_ = 0;
  int playId_ = 0;
  int nextSoundId_ = 0;  // play() and one-shots draw from it, so every sound has its own id
  int playCount_ = 0;
  std::shared_ptr<AudioClip> lastPlayed_;
  std::vector<OneShot> oneShots_;
  // Kept by the audio service: registered with it (enabled), and on its list of sources with a
  // sound under way, the only ones a frame advances.
  friend class AudioService;
  bool registered_ = false;
  bool listedSounding_ = false;
  bool sounding() const { return playing_ || !oneShots_.empty(); }
  void wakeService();
};

// Where sounds are heard from: the first enabled listener counts.
class AudioListener : public Component {
  BR_COMPONENT(AudioListener)
 public:
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

}  // namespace engine
