// Whole frames of the bench scene in a 1280x720 window: devices, world, renderer, UI, swap.
// Needs a display; under CI run it inside xvfb-run.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Desktop.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/store/KeyValueStore.h"

namespace {

void BM_BenchSceneFrame(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  engine::Desktop desktop(world);
  engine::DesktopOptions o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  o.pace = false;
  o.audio = false;
  std::string error;
  if (!desktop.open(o, error)) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  if (!world.scenes().load("Bench")) {
    state.SkipWithError("no Bench scene");
    return;
  }
  for (int i = 0; i < 30; ++i) desktop.frame();
  for (auto _ : state) desktop.frame();
  auto stats = desktop.renderStats();
  state.counters["draw calls"] = stats.drawCalls;
  state.counters["instances"] = stats.instances;
  state.counters["particles"] = stats.particles;
}
BENCHMARK(BM_BenchSceneFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
