// The sound device end: SDL's callback reaches the world's mixer; no device is a quiet game.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/AudioBridge.h"
#include "engine/platform/AudioOutput.h"
#include "support/TestWorld.h"

namespace {

// SDL reads the driver name when its audio starts; each test sets its own.
class AudioOutputTest : public testing_support::WorldTest {
 protected:
  void useDriver(const char* name) { setenv("SDL_AUDIODRIVER", name, 1); }
};

TEST_F(AudioOutputTest, TheDeviceThreadCallsTheMixer) {
  useDriver("dummy");
  std::atomic<int> calls{0};
  std::atomic<int> lastFrames{0};
  engine::AudioOutput out;
  std::string error;
  ASSERT_TRUE(out.open(
      [&](float* samples, int frames, int rate) {
        lastFrames = frames;
        for (int i = 0; i < frames * 2; ++i) samples[i] = 0.25f;
        if (rate > 0) ++calls;
      },
      error))
      << error;
  EXPECT_GT(out.sampleRate(), 0);
  // Not a speed check: the device thread gets plenty of time to come round once.
  for (int i = 0; i < 400 && calls == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(calls.load(), 0);
  EXPECT_GT(lastFrames.load(), 0);
  {
    // While paused the callback cannot run, so this count holds.
    engine::AudioOutput::Pause hold(out);
    int seen = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(calls.load(), seen);
  }
  out.close();
  EXPECT_FALSE(out.isOpen());
}

TEST_F(AudioOutputTest, NoDeviceIsAnErrorMessageNotACrash) {
  useDriver("no-such-driver");
  engine::AudioOutput out;
  std::string error;
  EXPECT_FALSE(out.open([](float*, int, int) {}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(out.isOpen());
  useDriver("dummy");
}

TEST_F(AudioOutputTest, TheBridgeMixesTheWorldsSources) {
  engine::Node* n = world.createNode("Speaker");
  auto* src = n->add<engine::AudioSource>();
  src->clip = engine::AudioClip::tone(440.0f, 1.0f);
  src->play();
  frames(2);  // the sources publish their voices during the frame

  engine::AudioOutput::Mixer mix = engine::audioMixerFor(world);
  ASSERT_TRUE(mix);
  std::vector<float> buf(2 * 512, 0.0f);
  mix(buf.data(), 512, 48000);
  float peak = 0;
  for (float v : buf) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05f);

  src->stop();
  frames(2);
  mix(buf.data(), 512, 48000);
  peak = 0;
  for (float v : buf) peak = std::max(peak, std::abs(v));
  EXPECT_EQ(peak, 0.0f);
}

}  // namespace
