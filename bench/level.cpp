// The bot plays the sixth level (index 5) over and over, headless at 1/60 s a frame, with every
// weapon a player could have bought by then, for 300 s of game time: simulated seconds per wall
// second of the whole game (scene, chase, weapons, the bot's own looking and deciding), with the
// levels it won and lost. bench_chase 50 gives the chase alone at 50 pursuers beside it.
//   bench_level [LEVEL [FRAME_SECONDS]]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"
#include "game/autoplay/AutoPlayer.h"

namespace {

using namespace engine;

constexpr double kGameSeconds = 300.0;

}  // namespace

int main(int argc, char** argv) {
  Log::setPrint(false);
  const int level = argc > 1 ? std::atoi(argv[1]) : 5;
  // Headless frames are 1/60 s; bench_chase's are the longest the engine takes (1/3 s).
  const float kFrame = argc > 2 ? static_cast<float>(std::atof(argv[2])) : 1.0f / 60.0f;
  World world;
  world.store().openInMemory();
  world.store().setInt("Cur_Level", level);
  world.store().setInt("LevelAcess", level);
  for (int n = 1; n <= 5; ++n) world.store().setInt("Weapon0" + std::to_string(n), 1);
  AutoPlayer& bot = AutoPlayer::of(world);
  bot.report = [](const std::string&) {};
  bot.repeatLevel = true;
  bot.start(BotDevice::Keys);
  world.scenes().loadNow(*Scenes::find("Game"));

  long long frames = 0;
  const auto t0 = std::chrono::steady_clock::now();
  while (world.time().time < kGameSeconds) {
    world.frame(kFrame);
    ++frames;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  int won = 0, lost = 0;
  for (const auto& r : bot.results()) (r.won ? won : lost)++;
  std::printf("level: the bot at level %d for %.0f s of game time, frames of %.3f s: %d won, %d lost, %lld frames in %.2f s of wall time\n",
              level, kGameSeconds, static_cast<double>(kFrame), won, lost, frames, wall);
  std::printf("level: %.0f simulated seconds per wall second, %.1f us a frame\n", kGameSeconds / wall, wall * 1e6 / static_cast<double>(frames));
  return 0;
}
