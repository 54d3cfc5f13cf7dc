#include "engine/platform/AudioBridge.h"

#include "engine/audio/AudioService.h"
#include "engine/core/World.h"

namespace engine {

AudioOutput::Mixer audioMixerFor(World& world) {
  // The service is made here, on the main thread; the device thread only ever calls mix().
  AudioService* service = &world.service<AudioService>();
  service->setHeard(true);
  return [service](float* out, int frames, int rate) { service->mix(out, frames, rate); };
}

}  // namespace engine
