// Frame cost of the component loop and the delayed-call scheduler.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace {

// Measures two costs of a World filled with small counting components: a frame that runs ten
// thousand onFrame callbacks, and delayed calls made by method name through invoke. Each callback
// leaves a trace in its own component, and the second benchmark adds up those call counts to check
// that its frames covered the whole schedule.
class Ticker : public engine::Component {
  BR_COMPONENT(Ticker)
 public:
  float acc = 0;
  int calls = 0;
  void onFrame() override { acc += engine::time().delta(); }
  void Tick() { ++calls; }
};
BR_DESCRIBE(Ticker) { d.method("Tick", &Ticker::Tick); }

// One frame with 10,000 components that each have a frame callback.
void BM_FrameWith10kComponents(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  for (int i = 0; i < 10000; ++i) world.createNode("T" + std::to_string(i))->add<Ticker>();
  // One frame outside the timed loop takes the new components through their first frame.
  world.frame(1.0f / 60.0f);
  for (auto _ : state) world.frame(1.0f / 60.0f);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameWith10kComponents)->Unit(benchmark::kMillisecond);

// Scheduling 100,000 delayed calls and running frames until all have fired.
void BM_Schedule100kDelayedCalls(benchmark::State& state) {
  engine::Log::setPrint(false);
  for (auto _ : state) {
    engine::World world;
    world.store().openInMemory();
    std::vector<Ticker*> ts;
    for (int i = 0; i < 100; ++i) ts.push_back(world.createNode("T")->add<Ticker>());
    for (int i = 0; i < 100000; ++i) ts[i % 100]->invoke("Tick", 0.001f * static_cast<float>(i % 1000));
    // The longest delay is 0.999 s, as i % 1000 stops at 999, and 62 frames of 1/60 s cover about
    // 1.033 s, so the last calls fall due before the count.
    for (int f = 0; f < 62; ++f) world.frame(1.0f / 60.0f);
    int total = 0;
    for (auto* t : ts) total += t->calls;
    if (total != 100000) state.SkipWithError("not every delayed call fired");
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_Schedule100kDelayedCalls)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
