// The character's cost: 100 player characters walking, turning and sprinting on one floor with
// their full frame (input, ground and ceiling casts, obstacle probe, root motion through the
// mover, footsteps) and the camera rig following one of them (orbit, wall avoidance casts,
// aim point), the rig's own share, and a whole headless bossrun process walking the CharacterLab scene for
// 10,000 frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "character/Controller.h"
#include "camera/CameraController.h"
#include "content/actors/CameraRig.h"
#include "content/actors/Player.h"
#include "engine/physics/Primitives.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/store/KeyValueStore.h"

namespace {

using engine::Key;

// Holds W, and every so often turns with D and sprints with Shift, as a player would.
void drive(engine::World& w, long long frame) {
  engine::Input& in = w.input();
  in.feedKey(Key::W, true);
  in.feedKey(Key::D, frame % 240 < 40);
  in.feedKey(Key::LeftShift, frame % 600 > 300);
}

void BM_HundredCharacters(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  engine::Node* floor = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Floor");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->transform().setLocalScale({2000, 1, 2000});
  for (int i = 0; i < 100; ++i) {
    auto* c =
        content::buildPlayer(world, {static_cast<float>(i % 10) * 4.0f, 0, static_cast<float>(i / 10) * 4.0f}, 0);
    if (i == 0) content::buildCameraRig(world, *c, {0.6f, 0.68f, 0.78f, 1});
  }
  long long frame = 0;
  for (int i = 0; i < 60; ++i) {
    drive(world, frame++);
    world.frame(1.0f / 60.0f);
  }
  for (auto _ : state) {
    drive(world, frame++);
    world.frame(1.0f / 60.0f);
  }
  state.counters["characters"] = 100;
}
BENCHMARK(BM_HundredCharacters)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The camera rig's own share of a frame: its frame step and its placement after the frame, on
// the usual path (nothing in the way: ten near-plane line casts, the overlap test, two side rays
// and the floor ray), the character walking beside a wall.
void BM_CameraRig(benchmark::State& state) {
  engine::Log::setPrint(false);
  engine::World world;
  world.store().openInMemory();
  engine::Node* floor = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Floor");
  floor->transform().setPosition({0, -0.5f, 0});
  floor->transform().setLocalScale({200, 1, 200});
  engine::Node* wall = engine::createSolidPrimitive(world, engine::PrimitiveType::Cube, "Wall");
  wall->transform().setPosition({4, 1.5f, 0});
  wall->transform().setLocalScale({0.5f, 3, 200});
  auto* c = content::buildPlayer(world, {0, 0, 0}, 0);
  auto* rig = content::buildCameraRig(world, *c, {0.6f, 0.68f, 0.78f, 1});
  long long frame = 0;
  for (int i = 0; i < 60; ++i) {
    world.input().feedKey(Key::W, true);
    world.frame(1.0f / 60.0f);
    ++frame;
  }
  for (auto _ : state) {
    rig->onFrame();
    rig->onAfterFrame();
  }
  state.counters["occluded"] = rig->cameraOcclusion ? 1 : 0;
}
BENCHMARK(BM_CameraRig)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_CharacterLabProcess(benchmark::State& state) {
  const std::string dir = (std::filesystem::temp_directory_path() / "bossrun-bench-character").string();
  std::filesystem::create_directories(dir);
  const std::string script = dir + "/walk.txt";
  {
    std::ofstream s(script);
    s << "scene CharacterLab\n";
    // 10,000 frames of walking, turning and sprinting.
    for (int i = 0; i < 25; ++i)
      s << "key W down\nkey LeftShift " << (i % 2 ? "down" : "up") << "\nframes 340\nkey D down\nframes 60\nkey D up\n";
    s << "quit\n";
  }
  const std::string cmd = std::string(BOSSRUN_EXE) + " --headless --data-dir " + dir + " --exec " + script + " > " +
                          dir + "/out.txt 2>&1";
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) state.SkipWithError("bossrun failed");
    state.SetIterationTime(seconds);
  }
  state.counters["frames"] = 10000;
  state.counters["fps"] = 10000.0 / seconds;
}
BENCHMARK(BM_CharacterLabProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
