// Per-frame cost of the headless render and audio model: particle systems and trails stepped by
// the render phase, and the mixer filling one device buffer.
#include <benchmark/benchmark.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/KeyValueStore.h"

namespace {

// 100 systems holding about 100 particles each (rate 50/s, 2 s lives), plus 100 moving trails.
void BM_FrameWithEffects(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  std::vector<engine::TrailRenderer*> trails;
  for (int i = 0; i < 100; ++i) {
    auto* ps = world.createNode("Smoke")->add<engine::ParticleSystem>();
    ps->emissionRate = 50;
    ps->startLifetime = 2;
    ps->gravityModifier = 0.2f;
    trails.push_back(world.createNode("Tracer")->add<engine::TrailRenderer>());
  }
  for (int f = 0; f < 150; ++f) world.frame(1.0f / 60.0f);  // fill up to the steady state
  float x = 0;
  for (auto _ : state) {
    x += 0.2f;
    for (auto* t : trails) t->transform().setPosition({x, 0, 0});
    world.frame(1.0f / 60.0f);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FrameWithEffects)->Unit(benchmark::kMicrosecond);

// One 1024-frame stereo buffer with 32 looping 3-D sounds.
void BM_Mix32Voices(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  world.createNode("Ears")->add<engine::AudioListener>();
  world.service<engine::AudioService>().setHeard(true);
  auto clip = engine::AudioClip::tone(440, 1.0f);
  for (int i = 0; i < 32; ++i) {
    auto* s = world.createNode("Speaker")->add<engine::AudioSource>();
    s->transform().setPosition({static_cast<float>(i), 0, 3});
    s->clip = clip;
    s->loop = true;
    s->spatialBlend = 1;
    s->play();
  }
  world.frame(1.0f / 60.0f);
  std::vector<float> out(1024 * 2);
  auto& audio = world.service<engine::AudioService>();
  for (auto _ : state) {
    audio.mix(out.data(), 1024, 44100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
