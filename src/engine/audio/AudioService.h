#pragma once
// Keeps every audio source's playback state moving each frame, and mixes what plays into a
// stereo buffer for the sound device. Headless nobody calls mix(): the state still advances, and
// no voices are made for a mixer until something says it hears the world (setHeard).
//
// Threads: mix() runs on the device's thread. It never touches components; it reads a list of
// voices that publish() copies out of the sources once a frame on the main thread, under a lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine {

class AudioClip;
class AudioListener;
class AudioSource;
enum class AudioRolloff;

class AudioService : public WorldService {
 public:
  explicit AudioService(World& world);
  ~AudioService() override;

  // Everything's loudness, 0..1; paused stops every source where it is (a pause menu).
  float masterVolume = 1.0f;
  bool paused = false;

  // The first enabled listener on an active node; null when there is none (3-D sounds are
  // then heard from the origin).
  AudioListener* activeListener() const;
  const std::vector<AudioSource*>& sources() const { return sources_; }

  // Distance gain for a 3-D sound.
  static float attenuation(float distance, float minDistance, float maxDistance, AudioRolloff rolloff);

  // Advances every enabled source by dt real seconds, then publishes (the world's render phase
  // does this each frame).
  void advance(float dt);
  // Copies the playing sounds, their gains and pans for the mixer (nothing while unheard).
  void publish();
  // Whether a device (or a test) mixes this world's sounds. Until it does, the sources still
  // play and end on time, but the frame makes no voices for a mixer; being heard publishes the
  // sounds at once, so the first block mixed has what plays now.
  void setHeard(bool heard);
  bool heard() const { return heard_; }
  // Adds every published voice into frames * 2 interleaved samples (left, right), after
  // zeroing them. Safe to call from the device's thread.
  void mix(float* stereoOut, int frames, int sampleRate);

  // Registration by the components; a registered source that starts a sound wakes.
  void add(AudioSource* s);
  void remove(AudioSource* s);
  void wake(AudioSource* s);
  void add(AudioListener* l);
  void remove(AudioListener* l);

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    std::uint64_t key = 0;  // source, play or one-shot id: the same sound across publishes
    double position = 0;    // seconds into the clip, advanced by the mixer
    float pitch = 1;
    float gainLeft = 0, gainRight = 0;
    bool loop = false;
    bool done = false;
  };

  World& world_;
  int hook_ = 0;
  bool heard_ = false;
  std::vector<AudioSource*> sources_;
  // Those with a sound under way (or paused in one): a silent source has nothing to advance or
  // publish, and most of a level's sources are silent most of the time.
  std::vector<AudioSource*> sounding_;
  std::vector<AudioListener*> listeners_;
  std::mutex mixMutex_;
  std::vector<Voice> voices_;      // guarded by mixMutex_
  std::vector<Voice> nextVoices_;  // built on the main thread, swapped in
};

}  // namespace engine
