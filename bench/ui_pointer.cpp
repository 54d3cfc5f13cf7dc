// The UI walk and pointer hit-test on a menu-sized tree: what one frame of mouse hover costs,
// and a whole frame with the pointer moving over a grid of buttons.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Ui.h"

namespace {

// A HUD-like screen: `rows` x 10 buttons, each with a label, under one panel.
struct Menu {
  explicit Menu(int rows) {
    engine::Log::setPrint(false);
    world.store().openInMemory();
    world.service<engine::UiSystem>().setScreenSize({1920, 1080});
    engine::Node* c = world.createNode("Canvas");
    engine::uiRectOf(*c);
    c->add<engine::Canvas>();
    auto* scaler = c->add<engine::CanvasScaler>();
    scaler->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {1920, 1080};
    engine::Node* panel = world.createNode("Panel", c);
    engine::uiRectOf(*panel).stretch();
    panel->add<engine::Image>();
    for (int r = 0; r < rows; ++r)
      for (int col = 0; col < 10; ++col) {
        engine::Node* b = world.createNode("Button", panel);
        auto& rect = engine::uiRectOf(*b);
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        rect.anchoredPosition = {20.0f + col * 190.0f, 20.0f + r * (1040.0f / rows)};
        rect.sizeDelta = {170, 1000.0f / rows};
        b->add<engine::Image>();
        b->add<engine::Button>();
        engine::Node* label = world.createNode("Label", b);
        engine::uiRectOf(*label).stretch();
        label->add<engine::Text>()->text = "按钮";
      }
  }
  engine::World world;
};

void BM_HitTest(benchmark::State& state) {
  Menu m(static_cast<int>(state.range(0)));
  auto& ui = m.world.service<engine::UiSystem>();
  float x = 0;
  for (auto _ : state) {
    x = x > 1900 ? 0 : x + 37;
    benchmark::DoNotOptimize(ui.raycast({x, 540}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 20);
}
BENCHMARK(BM_HitTest)->Arg(5)->Arg(25);

void BM_FrameWithMovingMouse(benchmark::State& state) {
  Menu m(static_cast<int>(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    x = x > 1900 ? 0 : x + 37;
    m.world.input().feedMousePosition({x, 540});
    m.world.frame(1.0f / 60.0f);
  }
}
BENCHMARK(BM_FrameWithMovingMouse)->Arg(5)->Arg(25);

}  // namespace

BENCHMARK_MAIN();
