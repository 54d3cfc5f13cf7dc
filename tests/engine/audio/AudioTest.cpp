#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// A clip that holds one level, so the mixer's output is exactly its gain.
std::shared_ptr<AudioClip> level(float seconds, float value = 1.0f) {
  return std::make_shared<AudioClip>(std::vector<float>(static_cast<size_t>(seconds * 44100), value));
}

class AudioTest : public WorldTest {
 protected:
  // The tests mix as a sound device would.
  AudioTest() { world.service<AudioService>().setHeard(true); }
  AudioSource* source(std::shared_ptr<AudioClip> clip, bool playOnAwake = false, const char* name = "Speaker") {
    World::BuildScope scope(world);
    auto* s = world.createNode(name)->add<AudioSource>();
    s->clip = std::move(clip);
    s->playOnAwake = playOnAwake;
    return s;
  }
  // Mixes a short block and returns the left and right levels of its first frame.
  std::pair<float, float> mixLevels() {
    std::vector<float> out(64 * 2, -7.0f);
    world.service<AudioService>().mix(out.data(), 64, 44100);
    return {out[0], out[1]};
  }
};

}  // namespace

TEST(AudioClipTest, GeneratedClips) {
  auto tone = AudioClip::tone(441.0f, 0.5f);
  EXPECT_EQ(tone->sampleRate(), 44100);
  EXPECT_EQ(tone->channels(), 1);
  EXPECT_EQ(tone->sampleCount(), 22050);
  EXPECT_NEAR(tone->length(), 0.5f, 1e-6f);
  // 441 Hz over half a second: 220.5 cycles, two zero crossings each.
  int crossings = 0;
  const auto& s = tone->samples();
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  EXPECT_NEAR(crossings, 441, 3);
  float peak = 0;
  for (float v : s) peak = std::max(peak, std::fabs(v));
  EXPECT_NEAR(peak, 0.5f, 1e-3f);
  EXPECT_LT(std::fabs(s.front()), 1e-3f);  // faded in
  EXPECT_LT(std::fabs(s.back()), 1e-2f);   // and out

  auto a = AudioClip::noiseBurst(0.2f, 3);
  auto b = AudioClip::noiseBurst(0.2f, 3);
  auto c = AudioClip::noiseBurst(0.2f, 4);
  EXPECT_EQ(a->samples(), b->samples());
  EXPECT_NE(a->samples(), c->samples());
  // It decays: the last tenth is much quieter than the first.
  auto energy = [](const std::vector<float>& v, size_t from, size_t to) {
    double e = 0;
    for (size_t i = from; i < to; ++i) e += v[i] * v[i];
    return e;
  };
  size_t n = a->samples().size();
  EXPECT_LT(energy(a->samples(), n * 9 / 10, n), energy(a->samples(), 0, n / 10) * 0.5);

  auto click = AudioClip::click();
  EXPECT_GT(click->sampleCount(), 0);
  EXPECT_LT(click->length(), 0.1f);
}

TEST(AudioClipTest, SampleAtInterpolatesAndIsSilentOutside) {
  AudioClip c({0.0f, 1.0f}, 2);  // two samples at 2 Hz
  EXPECT_FLOAT_EQ(c.sampleAt(0.0), 0.0f);
  EXPECT_FLOAT_EQ(c.sampleAt(0.25), 0.5f);
  EXPECT_FLOAT_EQ(c.sampleAt(-0.1), 0.0f);
  EXPECT_FLOAT_EQ(c.sampleAt(5.0), 0.0f);
}

// Unheard (headless, no device), sources play and end on time but hand the mixer nothing; once
// heard, the first block mixed has what plays now, and going unheard again leaves it silent.
TEST_F(AudioTest, AnUnheardWorldPlaysOnButMakesNoVoicesUntilHeard) {
  auto& audio = world.service<AudioService>();
  audio.setHeard(false);
  AudioSource* longOne = source(level(1.0f));
  AudioSource* shortOne = source(level(0.1f), false, "Short");
  longOne->play();
  shortOne->play();
  frames(1);
  EXPECT_EQ(mixLevels().first, 0.0f);
  seconds(0.2f);
  EXPECT_TRUE(longOne->isPlaying());
  EXPECT_FALSE(shortOne->isPlaying());
  audio.setHeard(true);
  EXPECT_NEAR(mixLevels().first, 1.0f, 1e-4f);
  frames(1);
  EXPECT_NEAR(mixLevels().first, 1.0f, 1e-4f);
  audio.setHeard(false);
  EXPECT_EQ(mixLevels().first, 0.0f);
  frames(1);
  EXPECT_EQ(mixLevels().first, 0.0f);
}

TEST_F(AudioTest, NonLoopingClipEndsAndLoopingOneWraps) {
  AudioSource* s = source(level(0.5f));
  EXPECT_FALSE(s->isPlaying());
  s->play();
  EXPECT_TRUE(s->isPlaying());
  seconds(0.3f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.3f, 0.02f);
  seconds(0.3f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FLOAT_EQ(s->time(), 0.0f);

  s->loop = true;
  s->play();
  seconds(1.3f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_NEAR(s->time(), 0.3f, 0.02f);
  s->stop();
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PauseHoldsThePlaceAndPitchChangesTheSpeed) {
  AudioSource* s = source(level(2.0f));
  s->play();
  seconds(0.5f);
  s->pause();
  EXPECT_FALSE(s->isPlaying());
  EXPECT_TRUE(s->isPaused());
  float at = s->time();
  seconds(0.5f);
  EXPECT_FLOAT_EQ(s->time(), at);
  s->unPause();
  EXPECT_TRUE(s->isPlaying());
  s->pitch = 2.0f;
  seconds(0.25f);
  EXPECT_NEAR(s->time(), at + 0.5f, 0.04f);
  // play() after a pause resumes; after that it restarts.
  s->pause();
  s->play();
  EXPECT_NEAR(s->time(), at + 0.5f, 0.04f);
  s->play();
  EXPECT_FLOAT_EQ(s->time(), 0.0f);
}

TEST_F(AudioTest, SoundsRunOnRealTime) {
  AudioSource* s = source(level(0.5f));
  s->play();
  world.time().timeScale = 0;
  seconds(0.6f);
  EXPECT_FALSE(s->isPlaying());
  world.time().timeScale = 1;
}

TEST_F(AudioTest, OneShotsPlayOnTopAndStopEndsThem) {
  AudioSource* s = source(level(1.0f));
  s->playOneShot(level(0.2f), 0.5f);
  EXPECT_TRUE(s->isPlaying());
  EXPECT_FALSE(s->clipPlaying());
  seconds(0.3f);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  s->playOneShot(level(0.2f));
  s->playOneShot(level(0.4f));
  EXPECT_EQ(s->oneShots().size(), 2u);
  seconds(0.25f);
  EXPECT_EQ(s->oneShots().size(), 1u);
  s->stop();
  EXPECT_TRUE(s->oneShots().empty());
  EXPECT_FALSE(s->isPlaying());
  s->playOneShot(nullptr);  // nothing to play
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakeAndDisablingSilences) {
  AudioSource* s = source(level(1.0f), true);
  EXPECT_TRUE(s->isPlaying());
  s->setEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  // Without a clip there is nothing to play.
  AudioSource* empty = source(nullptr, true, "Empty");
  empty->play();
  EXPECT_FALSE(empty->isPlaying());
}

// Only sources with a sound under way are stepped: one started while switched off starts moving
// once switched on, one that fell silent moves again when it plays again, and a paused one keeps
// its place until it goes on.
TEST_F(AudioTest, SourcesMoveOnlyWhileASoundIsUnderWayAndEachTimeOneStarts) {
  AudioSource* s = source(level(1.0f));
  s->setEnabled(false);
  s->play();
  seconds(0.2f);
  EXPECT_EQ(s->time(), 0.0f);
  s->setEnabled(true);
  s->play();
  seconds(0.25f);
  EXPECT_NEAR(s->time(), 0.25f, 0.02f);
  seconds(1.0f);
  EXPECT_FALSE(s->isPlaying());
  s->play();
  seconds(0.5f);
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  s->pause();
  seconds(0.3f);
  EXPECT_NEAR(s->time(), 0.5f, 0.02f);
  s->unPause();
  seconds(0.2f);
  EXPECT_NEAR(s->time(), 0.7f, 0.02f);
  s->stop();
  s->playOneShot(level(0.3f));
  seconds(0.2f);
  EXPECT_TRUE(s->isPlaying());
  seconds(0.2f);
  EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, AttenuationByRolloff) {
  struct Case {
    AudioRolloff rolloff;
    float distance, gain;
  };
  const Case cases[] = {
      {AudioRolloff::Linear, 0.5f, 1.0f},         {AudioRolloff::Linear, 1.0f, 1.0f},
      {AudioRolloff::Linear, 11.0f, 0.5f},        {AudioRolloff::Linear, 21.0f, 0.0f},
      {AudioRolloff::Linear, 50.0f, 0.0f},        {AudioRolloff::Logarithmic, 1.0f, 1.0f},
      {AudioRolloff::Logarithmic, 11.0f, 1 / 11.0f}, {AudioRolloff::Logarithmic, 21.0f, 1 / 21.0f},
      {AudioRolloff::Logarithmic, 80.0f, 1 / 21.0f},  // held at the max-distance level
  };
  for (const Case& k : cases)
    EXPECT_NEAR(AudioService::attenuation(k.distance, 1, 21, k.rolloff), k.gain, 1e-5f)
        << static_cast<int>(k.rolloff) << " at " << k.distance;
}

// The mixer's output at the listener for a source at the min, middle and max distance.
TEST_F(AudioTest, MixerAttenuatesByDistanceToTheListener) {
  auto* ears = world.createNode("Ears")->add<AudioListener>();
  ears->transform().setPosition({0, 0, 0});
  AudioSource* s = source(level(5.0f));
  s->loop = true;
  s->spatialBlend = 1;
  s->minDistance = 1;
  s->maxDistance = 21;
  s->volume = 0.8f;
  struct Case {
    AudioRolloff rolloff;
    float distance, gain;
  };
  const Case cases[] = {{AudioRolloff::Linear, 1, 1.0f},       {AudioRolloff::Linear, 11, 0.5f},
                        {AudioRolloff::Linear, 21, 0.0f},      {AudioRolloff::Logarithmic, 1, 1.0f},
                        {AudioRolloff::Logarithmic, 11, 1 / 11.0f}, {AudioRolloff::Logarithmic, 21, 1 / 21.0f}};
  s->play();
  for (const Case& k : cases) {
    s->rolloff = k.rolloff;
    s->transform().setPosition({0, 0, k.distance});  // straight ahead: no pan
    frames(1);
    auto [l, r] = mixLevels();
    EXPECT_NEAR(l, 0.8f * k.gain, 1e-4f) << static_cast<int>(k.rolloff) << " at " << k.distance;
    EXPECT_NEAR(r, l, 1e-6f);
  }
  // A flat 2-D sound ignores the distance; half blend is halfway.
  s->rolloff = AudioRolloff::Linear;
  s->transform().setPosition({0, 0, 21});
  s->spatialBlend = 0;
  frames(1);
  EXPECT_NEAR(mixLevels().first, 0.8f, 1e-4f);
  s->spatialBlend = 0.5f;
  frames(1);
  EXPECT_NEAR(mixLevels().first, 0.4f, 1e-4f);
}

TEST_F(AudioTest, MixerPansTowardsTheSideTheSoundIsOn) {
  auto* ears = world.createNode("Ears")->add<AudioListener>();
  ears->transform().setRotation(Quaternion::euler(0, 90, 0));  // facing +x: +z is on the left
  AudioSource* s = source(level(5.0f));
  s->spatialBlend = 1;
  s->transform().setPosition({0, 0, 1});
  s->play();
  frames(1);
  auto [l, r] = mixLevels();
  EXPECT_GT(l, 0.5f);
  EXPECT_LT(r, 0.1f);
}

TEST_F(AudioTest, MixerIsSilentForMutedPausedAndEndedSounds) {
  world.createNode("Ears")->add<AudioListener>();
  AudioSource* s = source(level(0.1f));
  s->play();
  frames(1);
  EXPECT_GT(mixLevels().first, 0.9f);
  s->mute = true;
  frames(1);
  EXPECT_EQ(mixLevels().first, 0.0f);
  s->mute = false;
  auto& audio = world.service<AudioService>();
  audio.paused = true;
  frames(1);
  EXPECT_EQ(mixLevels().first, 0.0f);
  audio.paused = false;
  seconds(0.2f);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_EQ(mixLevels().first, 0.0f);
}

TEST_F(AudioTest, MixerSumsOneShotsWithTheirScale) {
  world.createNode("Ears")->add<AudioListener>();
  AudioSource* s = source(level(1.0f));
  s->volume = 0.5f;
  s->play();
  s->playOneShot(level(1.0f), 0.5f);
  frames(1);
  EXPECT_NEAR(mixLevels().first, 0.5f + 0.25f, 1e-4f);
}

TEST_F(AudioTest, MixerCarriesOnFromWhereItLeftOff) {
  // A ramp: the mixer must read further into it on each block, not restart.
  std::vector<float> ramp(44100);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 44100.0f;
  AudioSource* s = source(std::make_shared<AudioClip>(ramp));
  s->play();
  frames(1);
  std::vector<float> out(441 * 2);
  auto& audio = world.service<AudioService>();
  audio.mix(out.data(), 441, 44100);
  float first = out[0];
  audio.mix(out.data(), 441, 44100);
  EXPECT_NEAR(out[0] - first, 0.01f, 1e-4f);
}

// The device thread mixes while the main thread plays, ends and destroys sounds: nothing it
// reads may go away under it (the sanitizer build watches this).
TEST_F(AudioTest, MixingOnAnotherThreadWhileSoundsComeAndGo) {
  world.createNode("Ears")->add<AudioListener>();
  auto& audio = world.service<AudioService>();
  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread device([&] {
    std::vector<float> out(256 * 2);
    while (!done.load()) {
      audio.mix(out.data(), 256, 44100);
      blocks.fetch_add(1);
    }
  });
  // The mixer runs before the sounds start coming and going, and mixes at least once after the
  // last change, however the two threads happen to be scheduled.
  auto waitForBlocksPast = [&](int n) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (blocks.load() <= n && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    return blocks.load() > n;
  };
  EXPECT_TRUE(waitForBlocksPast(0)) << "the mixer thread never mixed";
  for (int f = 0; f < 120; ++f) {
    AudioSource* s = source(level(0.05f), false, "Blip");
    s->play();
    s->playOneShot(AudioClip::click());
    frames(1);
    if (f % 3 == 0) world.destroy(&s->node());
  }
  EXPECT_TRUE(waitForBlocksPast(blocks.load()));
  done = true;
  device.join();
}

TEST_F(AudioTest, ASourceTellsWhatItPlaysAndHowManySoundsItStarted) {
  auto step = level(0.1f);
  step->name = "step_grass";
  auto shot = level(0.1f);
  shot->name = "rifle_shot";
  AudioSource* s = source(step);
  const TypeInfo& t = s->typeInfo();
  auto read = [&](const char* field) { return t.findField(field)->get(*s); };
  EXPECT_EQ(read("clip"), "step_grass");
  EXPECT_EQ(read("isPlaying"), "false");
  EXPECT_EQ(read("playCount"), "0");
  EXPECT_EQ(read("lastPlayed"), "null");
  s->play();
  EXPECT_EQ(read("isPlaying"), "true");
  s->playOneShot(shot);
  EXPECT_EQ(read("playCount"), "2");
  EXPECT_EQ(read("lastPlayed"), "rifle_shot");
  // Resuming a paused clip starts no new sound.
  s->pause();
  s->play();
  EXPECT_EQ(read("playCount"), "2");
  seconds(0.3f);
  EXPECT_EQ(read("isPlaying"), "false");
  // Read-only: the count is what happened.
  EXPECT_FALSE(t.findField("playCount")->set(*s, "9"));
  // A copy starts silent and counts afresh.
  AudioSource* copy = world.instantiate(s->node())->get<AudioSource>();
  EXPECT_EQ(copy->playCount(), 0);
}
