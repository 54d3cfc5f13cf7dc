// bossrun: starts the game at the splash scene, in a window or headless.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "BuildId.h"
#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/host/HostBridge.h"
#include "engine/platform/Desktop.h"
#include "engine/render/DisplaySettings.h"
#include "engine/replay/Replay.h"
#include "engine/store/KeyValueStore.h"
#include "game/DesktopActivity.h"
#include "game/autoplay/AutoPlayer.h"

namespace {

// Values not given on the command line keep these defaults, and a replay later overwrites several
// of them from the recording's header. A negative seed or frame count means that none was asked
// for.
struct Options {
  bool headless = false;
  std::string execFile;
  std::string dataDir;
  // Kept wider than the 32-bit seed the game takes, so that -1 can stand for "no seed" beside
  // every possible value.
  long long seed = -1;
  long long frames = -1;
  int width = 1280, height = 720;
  long long benchFrames = -1;
  std::string benchScene = "Bench";
  std::string host = "desktop";
  std::string hostInit = "1";
  std::string platform = "desktop";
  std::string recordFile;
  std::string replayFile;
  bool autoplay = false;
  std::string autoplayDevice = "keys";
  int autoplayLevels = 0;
};

std::string buildName() { return std::string("bossrun ") + BOSSRUN_VERSION + " (" + BOSSRUN_BUILD_ID + ")"; }

// The options that shape a run, as a recording keeps them.
engine::ReplayHeader recordingHeader(const Options& opt, bool windowed) {
  // The header is built after the options are settled. A run without a fixed seed leaves the
  // header's seed at its default.
  engine::ReplayHeader h;
  h.build = buildName();
  if (opt.seed >= 0) h.seed = static_cast<std::uint32_t>(opt.seed);
  // Written as "1280x720", the form parseSize reads back when the recording is replayed.
  h.setOption("size", std::to_string(opt.width) + "x" + std::to_string(opt.height));
  h.setOption("host", opt.host);
  h.setOption("host-init", opt.hostInit);
  h.setOption("platform", opt.platform);
  h.setOption("window", windowed ? "1" : "0");
  return h;
}

// Headless frames advance by this fixed step instead of measured time, so the pace of the machine
// does not change what the game computes.
constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr int kBenchWarmupFrames = 30;

// Runs the --exec script, if any, through the console; returns how many lines failed, or -1
// when the file cannot be read.
int runScript(engine::Console& console, const std::string& file) {
  // No script counts as no failed line, so runWindowed can call this without checking first.
  if (file.empty()) return 0;
  if (file == "-") return console.run(std::cin);
  std::ifstream in(file);
  if (!in) {
    std::cerr << "bossrun: cannot read " << file << "\n";
    // Negative keeps an unreadable file apart from a count of failed lines: callers turn it into
    // exit code 2, and a count above zero into 1.
    return -1;
  }
  return console.run(in);
}

// Taken by value because the samples are sorted here, and the caller's order stays as it was.
void printBench(std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  // Picks the nearest sample instead of interpolating. With 100 samples, p95 is 0.95 * 99 + 0.5 =
  // 94.55, so index 94; with a single sample every quantile is index 0.
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size() - 1) + 0.5))]; };
  std::printf("bench: %zu frames, median %.2f ms, p95 %.2f ms, max %.2f ms\n", ms.size(), at(0.5), at(0.95), ms.back());
  std::fflush(stdout);
}

// Where the frame went, as the passes that cost most first: mean milliseconds a frame.
void printPasses(const engine::World& world, const engine::Desktop* desktop, long long frames) {
  // The milliseconds come first in the pair because the sort compares them. They are totals here
  // and are divided by the frame count when printed.
  std::vector<std::pair<double, std::string>> passes;
  for (int i = 0; i < engine::World::kPassCount; ++i)
    passes.emplace_back(world.passMilliseconds()[static_cast<size_t>(i)], engine::World::passName(static_cast<engine::World::Pass>(i)));
  if (desktop) {
    passes.emplace_back(desktop->drawTimes().scene, "drawing the scene");
    passes.emplace_back(desktop->drawTimes().uiAndSwap, "drawing the UI and the swap");
    passes.emplace_back(desktop->drawTimes().events, "window events");
  }
  std::sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::printf("bench: passes, mean ms a frame:");
  for (size_t i = 0; i < passes.size(); ++i)
    std::printf("%s %s %.2f", i ? "," : "", passes[i].second.c_str(), passes[i].first / static_cast<double>(std::max(frames, 1LL)));
  std::printf("\n");
  if (desktop) {
    const auto& t = desktop->drawTimes();
    // At least 1, so that a zero frame count cannot divide by zero.
    double n = static_cast<double>(std::max(frames, 1LL));
    std::printf("bench: the scene a frame: %.0f draw calls, %.0f instances, %.0f triangles, %.0f particles, %.0f program and "
                "%.0f texture changes\n",
                t.drawCalls / n, t.instances / n, t.triangles / n, t.particles / n, t.programChanges / n, t.textureChanges / n);
    std::printf("bench: pixels a frame:");
    for (int i = 0; i < engine::RenderStats::kPassCount; ++i)
      std::printf("%s %s %.0f", i ? "," : "", engine::RenderStats::passName(static_cast<engine::RenderStats::Pass>(i)),
                  t.pixels[i] / n);
    std::printf("\n");
  }
  std::fflush(stdout);
}

// Measures frames of what the --exec script set up, else of the bench scene (false when there is
// no such scene): first plain frame times, then the same number of frames again with each pass
// timed.
template <class FrameFn>
bool bench(engine::World& world, const Options& opt, FrameFn frame, engine::Console& console, std::vector<double>& ms) {
  if (!opt.execFile.empty()) {
    // Only an unreadable script stops the measurement; lines that fail inside it do not.
    if (runScript(console, opt.execFile) < 0) return false;
  } else if (!world.scenes().load(opt.benchScene)) {
    return false;
  }
  // These frames are run but not recorded, so the cost of the first frames after loading stays out
  // of the figures.
  for (int i = 0; i < kBenchWarmupFrames; ++i) frame();
  for (long long i = 0; i < opt.benchFrames; ++i) {
    // A steady clock is not moved by changes to the system time, so a sample cannot come out
    // negative.
    auto t0 = std::chrono::steady_clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // Pass timing is on only for this second round, so its own cost does not touch the samples
  // above. With 300 frames asked for, 30 + 300 + 300 = 630 are run.
  world.setPassTiming(true);
  for (long long i = 0; i < opt.benchFrames; ++i) frame();
  world.setPassTiming(false);
  return true;
}

// Exit codes, shared with runWindowed: 0 for success, 1 when script lines failed or the replay's
// conclusion was false, 2 when the script or bench scene could not be used.
int runHeadless(engine::World& world, const Options& opt, engine::Playback* playback) {
  long long framesRun = 0;
  auto frame = [&] {
    world.frame(kHeadlessFrame);
    ++framesRun;
  };
  // A replay comes before bench and script, since the recording decides both the commands and the
  // length. Quitting early also ends the loop, and conclude() then gives the verdict.
  if (playback) {
    while (!playback->finished() && !world.quitRequested()) frame();
    return playback->conclude() ? 0 : 1;
  }
  // The console gets the same frame function, so frames it steps count in framesRun as well.
  engine::Console console(world, frame);
  if (opt.benchFrames > 0) {
    std::vector<double> ms;
    if (!bench(world, opt, frame, console, ms)) return 2;
    printBench(ms);
    printPasses(world, nullptr, opt.benchFrames);
    return 0;
  }
  int failed = 0;
  // With a script, the run lasts as long as its commands; the frame budget is looked at only in
  // the branch without one.
  if (!opt.execFile.empty()) {
    failed = runScript(console, opt.execFile);
    if (failed < 0) return 2;
  } else {
    // No script: run until the game quits or the frame budget is spent.
    while (!world.quitRequested() && (opt.frames < 0 || framesRun < opt.frames)) frame();
  }
  return failed > 0 ? 1 : 0;
}

int runWindowed(engine::World& world, engine::Desktop& desktop, const Options& opt, engine::Playback* playback) {
  if (playback) {
    // The replay steps the frames itself instead of calling desktop.run(), so overlay commands
    // have to be run here between frames.
    while (!playback->finished() && !world.quitRequested()) {
      desktop.runOverlayCommands();
      desktop.frame();
    }
    return playback->conclude() ? 0 : 1;
  }
  if (opt.benchFrames > 0) {
    std::vector<double> ms;
    // A measured frame here is the desktop's whole frame, not just the world's step as in the
    // headless bench.
    if (!bench(world, opt, [&] { desktop.frame(); }, desktop.console(), ms)) return 2;
    printBench(ms);
    printPasses(world, &desktop, opt.benchFrames);
    return 0;
  }
  int failed = runScript(desktop.console(), opt.execFile);
  if (failed < 0) return 2;
  // After the script the game goes on in the window until it is closed, the game quits or the
  // frame budget is spent; a script's "quit" ends it at once.
  if (!desktop.console().quitRequested()) desktop.run();
  return failed > 0 ? 1 : 0;
}

// Accepts exactly two whole numbers around one x or X. "1280x720" splits at index 4 into 1280 and
// 720.
bool parseSize(const std::string& s, int& w, int& h) {
  auto x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  // stoi throws when there are no digits, as in "x720", and when the number does not fit an int;
  // both end as a plain false.
  try {
    size_t used = 0;
    w = std::stoi(s.substr(0, x), &used);
    // stoi stops quietly at the first character that is no digit. For "12a0x720" it reads 12 and
    // uses 2 of 4 characters, so the text is refused.
    if (used != x) return false;
    std::string rest = s.substr(x + 1);
    h = std::stoi(rest, &used);
    if (used != rest.size()) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The lower limit also rejects negative numbers, which stoi accepts.
  return w >= 64 && h >= 64 && w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string size;
  CLI::App app{"Boss Run: hold your ground against the boss."};
  app.add_flag("--headless", opt.headless, "Run without window, renderer or audio, at a fixed 1/60 s a frame");
  app.add_option("--exec", opt.execFile, "Run console commands from FILE (- for standard input)");
  app.add_option("--data-dir", opt.dataDir, "Where the saved progress lives");
  app.add_option("--seed", opt.seed, "Fix the random numbers");
  app.add_option("--frames", opt.frames, "End the run after N frames");
  // An empty string from the check means the value is accepted; other text is shown as the error.
  app.add_option("--size", size, "Window size WxH in pixels (default 1280x720)")->check([](const std::string& s) {
    int w, h;
    return parseSize(s, w, h) ? std::string() : std::string("expected WxH, for example 1280x720");
  });
  app.add_option("--bench-frames", opt.benchFrames,
                 "Measure N frames of the bench scene (or of what the --exec script set up) and print the median and "
                 "95th percentile frame time and the passes that cost most");
  app.add_option("--bench-scene", opt.benchScene, "The scene --bench-frames measures (default Bench)");
  app.add_option("--host", opt.host, "The host activity: desktop (our own cards and pages) or test (records calls)")
      ->check(CLI::IsMember({"desktop", "test"}));
  app.add_option("--platform", opt.platform, "The platform the game sees: desktop (the default) or mobile (on-screen controls)")
      ->check(CLI::IsMember({"desktop", "mobile"}));
  app.add_option("--host-init", opt.hostInit, "What the desktop host answers the splash screen's start-up call (default 1)");
  // The pointer is kept so that --replay can exclude this option below.
  auto* record = app.add_option("--record", opt.recordFile,
                                 "Record the run into FILE: seed, options, every input event and console line, digests");
  app.add_option("--replay", opt.replayFile,
                 "Play a recording back (headless or in a window) and say whether the game came out the same")
      ->excludes(record);
  app.add_flag("--autoplay", opt.autoplay, "Hand the player's input to the bot, which plays through menus and levels");
  app.add_option("--autoplay-device", opt.autoplayDevice, "What the bot plays with: keys (keys and mouse, the default), gamepad or touch")
      ->check(CLI::IsMember({"keys", "gamepad", "touch"}));
  app.add_option("--autoplay-levels", opt.autoplayLevels, "End the run once the bot has finished N levels");
  app.set_version_flag("--version", buildName());
  // This macro returns from main by itself on a bad command line and after --help or --version.
  CLI11_PARSE(app, argc, argv);
  // The option's check has already accepted this text, so the result needs no test.
  if (!size.empty()) parseSize(size, opt.width, opt.height);
  // A bot that plays by touch plays a phone: its on-screen controls are what it touches.
  if (opt.autoplay && opt.autoplayDevice == "touch" && app.count("--platform") == 0) opt.platform = "mobile";

  // A replay brings its own seed, size, host and stored progress; it never touches the real store.
  std::unique_ptr<engine::Playback> playback;
  if (!opt.replayFile.empty()) {
    if (!opt.execFile.empty() || opt.benchFrames > 0) {
      std::cerr << "bossrun: --replay plays the recording's own commands; it takes no --exec or --bench-frames\n";
      return 2;
    }
    playback = std::make_unique<engine::Playback>();
    std::string why;
    if (!playback->load(opt.replayFile, why)) {
      std::cerr << "bossrun: " << why << "\n";
      return 2;
    }
    // From here the header's values replace those of the command line, so everything set up below
    // sees the recorded run.
    const engine::ReplayHeader& h = playback->header();
    opt.seed = h.seed;
    parseSize(h.option("size", "1280x720"), opt.width, opt.height);
    opt.host = h.option("host", opt.host);
    // The command line's list of allowed names does not cover a header, so an unknown host falls
    // back to desktop.
    if (opt.host != "desktop" && opt.host != "test") opt.host = "desktop";
    opt.hostInit = h.option("host-init", opt.hostInit);
    opt.platform = h.option("platform", "desktop");
    // The recording's own length ends a replay, so a --frames budget is dropped.
    opt.frames = -1;
    std::cout << "replay: " << opt.replayFile << ", " << playback->frames() << " frames recorded by "
              << (h.build.empty() ? std::string("an unnamed build") : h.build) << "\n";
  }

  engine::World world;
  world.setHeadless(true);
  engine::Platform platform;
  // A name that is not recognised, which a header could hold, leaves the world's own platform in
  // place.
  if (engine::platformFromName(opt.platform, platform)) world.setPlatform(platform);
  if (opt.seed >= 0) world.random().seed(static_cast<std::uint32_t>(opt.seed));

  if (playback) {
    // The recorded progress goes into memory before the first scene loads, so the scene starts
    // from the same stored values.
    world.store().openInMemory();
    playback->restoreStore(world);
  } else {
    std::string dir = opt.dataDir.empty() ? engine::KeyValueStore::defaultDirectory() : opt.dataDir;
    world.store().open((std::filesystem::path(dir) / engine::KeyValueStore::kFileName).string());
  }
  // Attached before the first scene is loaded, because the splash screen makes a start-up call to
  // the host.
  engine::HostBridge::of(world).attach(makeHostActivity(opt.host, world, opt.hostInit));

  // Both scene checks come before the window opens, so a run that cannot start ends with code 2
  // without showing one.
  const engine::SceneInfo* first = engine::Scenes::find(0);
  if (!first) {
    std::cerr << "bossrun: no scene at build index 0\n";
    return 2;
  }
  if (opt.benchFrames > 0 && opt.execFile.empty() && !engine::Scenes::find(opt.benchScene)) {
    std::cerr << "bossrun: no scene named " << opt.benchScene << " to measure\n";
    return 2;
  }

  std::unique_ptr<engine::Desktop> desktop;
  if (!opt.headless) {
    engine::DesktopOptions d;
    d.width = opt.width;
    d.height = opt.height;
    d.frames = opt.frames;
    // During a replay, live devices are kept out so that they cannot mix with the recorded input.
    d.liveInput = !playback;
    // Measurements want every frame drawn as fast as it goes.
    if (opt.benchFrames > 0) d.vsync = d.pace = false;
    desktop = std::make_unique<engine::Desktop>(world);
    std::string why;
    if (!desktop->open(d, why)) {
      std::cout << "bossrun: " << why << "; running headless\n";
      // From here a null desktop is the one sign of a headless run: it decides the screen size,
      // the recorded "window" option and which run function is called.
      desktop.reset();
      world.setHeadless(true);
    }
  }
  // Headless, and in a replay, the screen is the recorded one.
  if (!desktop) world.service<engine::DisplaySettings>().setScreenSize(opt.width, opt.height);

  std::unique_ptr<engine::Recording> recording;
  if (!opt.recordFile.empty()) {
    // Started once seed, store, host and screen are settled but before the first scene loads, so
    // the recording covers the run from its first frame.
    recording = std::make_unique<engine::Recording>(world);
    std::string why;
    if (!recording->start(opt.recordFile, recordingHeader(opt, desktop != nullptr), why)) {
      std::cerr << "bossrun: " << why << "\n";
      return 2;
    }
  }
  if (playback) playback->attach(world);
  if (opt.autoplay && playback) {
    std::cout << "bossrun: --autoplay is ignored in a replay: the recording holds the bot's input\n";
  } else {
    // The level count holds for a bot the script starts, too.
    if (opt.autoplayLevels > 0) AutoPlayer::of(world).quitAfterLevels = opt.autoplayLevels;
    if (opt.autoplay) {
      BotDevice device = BotDevice::Keys;
      // The device stays at Keys if the name is not recognised.
      botDeviceFromName(opt.autoplayDevice, device);
      AutoPlayer::of(world).start(device);
    }
  }

  // Comes last in the setup, so that recording, playback and bot are in place when the first scene
  // starts.
  world.scenes().loadNow(*first);
  int rc = desktop ? runWindowed(world, *desktop, opt, playback.get()) : runHeadless(world, opt, playback.get());
  // The recording is closed while the world and the desktop it was made with still exist.
  if (recording) recording->finish();
  // The window and GL go before the world's objects they draw.
  desktop.reset();
  return rc;
}
