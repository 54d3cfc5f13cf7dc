#pragma once
// Connects the sound device to the world's audio sources.
#include "engine/platform/AudioOutput.h"

namespace engine {
class World;
// The mixer that the device thread calls for this world's sounds.
AudioOutput::Mixer audioMixerFor(World& world);
}  // namespace engine
