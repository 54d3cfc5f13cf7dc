#include "engine/platform/AudioBridge.h"

namespace engine {

AudioOutput::Mixer audioMixerFor(World&) { return nullptr; }

}  // namespace engine
