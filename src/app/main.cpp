// bossrun: starts the game at the splash scene, in a window or headless.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace {

struct Options {
  bool headless = false;
  std::string execFile;
  std::string dataDir;
  long long seed = -1;
  long long frames = -1;
};

constexpr float kHeadlessFrame = 1.0f / 60.0f;

int runHeadless(engine::World& world, const Options& opt) {
  long long framesRun = 0;
  auto frame = [&] {
    world.frame(kHeadlessFrame);
    ++framesRun;
  };
  engine::Console console(world, frame);
  int failed = 0;
  if (!opt.execFile.empty()) {
    if (opt.execFile == "-") {
      failed = console.run(std::cin);
    } else {
      std::ifstream in(opt.execFile);
      if (!in) {
        std::cerr << "bossrun: cannot read " << opt.execFile << "\n";
        return 2;
      }
      failed = console.run(in);
    }
  } else {
    // No script: run until the game quits or the frame budget is spent.
    while (!world.quitRequested() && (opt.frames < 0 || framesRun < opt.frames)) frame();
  }
  return failed > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  CLI::App app{"Boss Run: hold your ground against the boss."};
  app.add_flag("--headless", opt.headless, "Run without window, renderer or audio, at a fixed 1/60 s a frame");
  app.add_option("--exec", opt.execFile, "Run console commands from FILE (- for standard input)");
  app.add_option("--data-dir", opt.dataDir, "Where the saved progress lives");
  app.add_option("--seed", opt.seed, "Fix the random numbers");
  app.add_option("--frames", opt.frames, "End the run after N frames");
  app.set_version_flag("--version", std::string("bossrun ") + BOSSRUN_VERSION);
  CLI11_PARSE(app, argc, argv);

  engine::World world;
  world.setHeadless(true);
  if (opt.seed >= 0) world.random().seed(static_cast<std::uint32_t>(opt.seed));

  std::string dir = opt.dataDir.empty() ? engine::KeyValueStore::defaultDirectory() : opt.dataDir;
  world.store().open((std::filesystem::path(dir) / engine::KeyValueStore::kFileName).string());

  const engine::SceneInfo* first = engine::Scenes::find(0);
  if (!first) {
    std::cerr << "bossrun: no scene at build index 0\n";
    return 2;
  }
  if (!opt.headless) std::cout << "bossrun: no window support in this build; running headless\n";
  world.scenes().loadNow(*first);
  return runHeadless(world, opt);
}
