#pragma once
// The sound device: SDL audio output in 32-bit float stereo. SDL calls the mixer on its own
// thread; the mixer is responsible for reading only state handed over to it safely.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class AudioOutput {
 public:
  // Fills frames * 2 interleaved samples (left, right) at sampleRate.
  using Mixer = std::function<void(float* stereoOut, int frames, int sampleRate)>;

  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device and starts playing. False with a reason when there is none: the
  // game then runs silent.
  bool open(Mixer mixer, std::string& error, int sampleRate = 48000);
  void close();
  bool isOpen() const { return device_ != 0; }
  int sampleRate() const { return sampleRate_; }
  const std::string& driver() const { return driver_; }

  // Holds the device's callback off while alive: for changes the mixer must not see half-done.
  class Pause {
   public:
    explicit Pause(AudioOutput& out);
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    std::uint32_t device_;
  };

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);

  Mixer mixer_;
  std::uint32_t device_ = 0;
  int sampleRate_ = 0;
  bool started_ = false;
  std::string driver_;
};

}  // namespace engine
