/*
 * Opens SDL's default output as 32-bit float stereo and has SDL's audio thread pull sound through
 * the mixer given to open(). That thread reads the mixer and sample rate without a lock of its
 * own, so both are set before playback starts, and the mixer is dropped only after the device is
 * closed.
 */
#include "engine/platform/AudioOutput.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace engine {

namespace {
// Asking ALSA for a card that is not there makes it print a page of complaints; look first.
bool soundServerOrCardPresent() {
  if (SDL_getenv("SDL_AUDIODRIVER") || SDL_getenv("PULSE_SERVER")) return true;
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return true;
  if (const char* run = SDL_getenv("XDG_RUNTIME_DIR")) {
    std::string dir = run;
    if (std::filesystem::exists(dir + "/pulse/native", ec) || std::filesystem::exists(dir + "/pipewire-0", ec)) return true;
  }
  return false;
}
}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(Mixer mixer, std::string& error, int sampleRate) {
  close();
  if (!soundServerOrCardPresent()) {
    error = "no sound card or sound server";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio: ") + SDL_GetError();
    return false;
  }
  // From here close() must balance the subsystem init, even if no device opens.
  started_ = true;
  mixer_ = std::move(mixer);
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 21 ms at 48 kHz: short enough for shots to feel immediate.
  want.samples = 1024;
  want.callback = &AudioOutput::callback;
  want.userdata = this;
  // Only the frequency may differ from the request; SDL converts the rest, so the callback can
  // rely on float stereo.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    error = std::string("no audio device: ") + SDL_GetError();
    close();
    return false;
  }
  sampleRate_ = have.freq;
  const char* d = SDL_GetCurrentAudioDriver();
  driver_ = d ? d : "";
  // SDL opens a device paused, so no callback runs before sampleRate_ is set.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutput::close() {
  // Closing waits for a running callback, so the mixer cleared below is no longer in use.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  started_ = false;
  mixer_ = nullptr;
}

void AudioOutput::callback(void* self, std::uint8_t* stream, int bytes) {
  auto* out = static_cast<AudioOutput*>(self);
  std::memset(stream, 0, static_cast<size_t>(bytes));
  // A stereo frame is 8 bytes: 8192 bytes make 1024 frames.
  if (out->mixer_) out->mixer_(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)), out->sampleRate_);
}

AudioOutput::Pause::Pause(AudioOutput& out) : device_(out.device_) {
  if (device_) SDL_LockAudioDevice(device_);
}

AudioOutput::Pause::~Pause() {
  if (device_) SDL_UnlockAudioDevice(device_);
}

}  // namespace engine
