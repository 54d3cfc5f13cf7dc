// The character's input reads per frame: every action query of the default binding (keyboard,
// mouse and gamepad forms with the conflict rule, the four movement keys), and the touch stick
// and touch look with two fingers down. Reports the time per frame's reads and the heap
// allocations they make (there should be none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/AnimGraph.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Ui.h"

namespace {
// Counts heap allocations by replacing the global operator new, then times the input queries
// against a small world. Rig builds that world once per benchmark run, with a controller, its
// bindings, a connected pad and a touch stick. Each benchmark feeds events, runs a frame so that
// they become the current input, notes this counter and then repeats the same reads without
// another frame. The growth of the counter, divided by the iterations, is reported beside the
// time.
std::atomic<long long> allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for a size of zero, which would be taken here for a failure, so an
  // empty request asks for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// The replaced operator new takes its memory from malloc, so both forms of delete have to give it
// back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::InputHelper;
using Brantwell::QFX::Scripts::ProjectSettings;

// Members are destroyed in reverse order, so the device subscription goes before the world whose
// input it was made on. Keep the world first.
struct Rig {
  engine::World world;
  Controller* c = nullptr;
  std::shared_ptr<ProjectSettings> s;
  InputHelper::MobileStick stick;
  InputHelper::DeviceChangeSubscription devices;

  Rig() {
    engine::Log::setPrint(false);
    world.store().openInMemory();
    world.service<engine::UiSystem>().setScreenSize({1920, 1080});
    engine::Node* canvas = world.createNode("Canvas");
    engine::uiRectOf(*canvas);
    canvas->add<engine::Canvas>();
    for (const char* name : {"Knob", "Ring"}) {
      engine::Node* n = world.createNode(name, canvas);
      engine::uiRectOf(*n).sizeDelta = {100, 100};
      n->add<engine::Image>()->raycastTarget = false;
      (name[0] == 'K' ? stick.Stick : stick.Outline) = n;
    }
    engine::Node* player = world.createNode("Player");
    auto graph = std::make_shared<engine::AnimGraph>("player");
    for (const char* p : {"Move", "MoveButtonHasPressed", "Sprint"}) graph->addBool(p);
    graph->addLayer("Base");
    auto* anim = player->add<engine::AnimController>();
    anim->setGraph(graph);
    {
      engine::World::BuildScope scope(world);
      c = player->add<Controller>();
      c->setEnabled(false);  // only the reads below run
    }
    c->anim = anim;
    s = world.resources().load<ProjectSettings>("Input");
    c->projectSettings = s;
    InputHelper::InitializeKeyboardAndMouseButtons(*s);
    InputHelper::InitializeGamepadButtons(*s);
    devices = InputHelper::SubscribeToDeviceChanges(world.input(), s);
    world.input().feedPadConnected("Pad");
    world.frame(1.0f / 60.0f);
  }
};

// W, D and a pad button are down together, so keyboard and gamepad queries both have something to
// find. No frame runs inside the loop, so every pass sees the same input state.
void BM_ActionQueriesPerFrame(benchmark::State& state) {
  Rig r;
  engine::Input& in = r.world.input();
  in.feedKey(engine::Key::W, true);
  in.feedKey(engine::Key::D, true);
  in.feedPadButton(engine::PadButton::WestButton, true);
  r.world.frame(1.0f / 60.0f);
  // Read after the set-up and its frames, so that what they allocate is not charged to the
  // queries.
  long long before = allocations.load();
  int fired = 0;
  for (auto _ : state) {
    const ProjectSettings& s = *r.s;
    for (int slot = 0; slot < ProjectSettings::kKeyboardSlots; ++slot) {
      fired += InputHelper::WasKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
      fired += InputHelper::IsKeyboardOrMouseButtonPressed(s.KeyboardButton(slot));
    }
    for (int slot = 0; slot < ProjectSettings::kGamepadSlots; ++slot) {
      fired += InputHelper::WasGamepadButtonPressed(s.GamepadButton(slot), *r.c);
      fired += InputHelper::IsGamepadButtonPressed(s.GamepadButton(slot), *r.c);
    }
    // Cleared on each pass, so that no direction carries over from the pass before.
    r.c->directionVector = {};
    for (const char* d : {"forward", "backward", "left", "right"}) InputHelper::ProcessMoveButton(*r.c, d);
    bool useGamepad = false;
    InputHelper::CheckGamepad(useGamepad, s);
    // The sum of the answers is made visible to the compiler, which could otherwise drop queries
    // whose results nobody uses.
    benchmark::DoNotOptimize(fired);
  }
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ActionQueriesPerFrame);

void BM_TouchStickAndLookPerFrame(benchmark::State& state) {
  Rig r;
  engine::Input& in = r.world.input();
  in.feedTouch(0, engine::TouchPhase::Began, {300, 200});
  in.feedTouch(1, engine::TouchPhase::Began, {1500, 400});
  r.world.frame(1.0f / 60.0f);
  // No finger looks yet. Zero would not do as the empty value, since it is the id of the first
  // finger.
  int lookId = -1;
  engine::Vector2 delta;
  // Both fingers are taken as they begin: one drives the stick, the other looks.
  InputHelper::CheckMobileJoystick(r.stick, r.c->touchId, r.c->MobileTouchjPointA, r.c->MobileTouchjPointB,
                                   r.c->MobileMoveStickDirection, *r.c);
  InputHelper::CheckTouchCamera(lookId, delta, *r.c);
  // The moves, (120, 60) for the stick and (40, -20) for the look, come only after both fingers
  // are taken. The frame below makes them current, and the loop reads that one state again and
  // again.
  in.feedTouch(0, engine::TouchPhase::Moved, {420, 260});
  in.feedTouch(1, engine::TouchPhase::Moved, {1540, 380});
  r.world.frame(1.0f / 60.0f);
  long long before = allocations.load();
  for (auto _ : state) {
    InputHelper::CheckMobileJoystick(r.stick, r.c->touchId, r.c->MobileTouchjPointA, r.c->MobileTouchjPointB,
                                     r.c->MobileMoveStickDirection, *r.c);
    InputHelper::CheckTouchCamera(lookId, delta, *r.c);
    benchmark::DoNotOptimize(delta);
  }
  // Finger 0 must have gone to the stick and finger 1 to the look. With any other outcome the loop
  // timed calls that were not following both fingers, so the result is marked as an error.
  if (r.c->touchId != 0 || lookId != 1) state.SkipWithError("the fingers were not taken");
  state.counters["allocs/frame"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TouchStickAndLookPerFrame);

}  // namespace

BENCHMARK_MAIN();
