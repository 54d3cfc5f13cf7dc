// bossrun --record and --replay as a player uses them: a headless run of the Game scene comes
// back with the same digest; a run recorded in a real window under Xvfb, with X key and mouse
// events, replays headless to the same digest; a recording from a build that plays differently
// says so in one line; a replay never writes the player's store.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TestWorld.h"
#include "support/VirtualDisplay.h"

namespace {

using testing_support::makeTempDir;
using testing_support::RunResult;
using testing_support::runBossrun;

RunResult run(const std::string& args) {
  std::string cmd = "SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 timeout 120 '" + std::string(BOSSRUN_EXE) + "' " + args + " 2>&1";
  return testing_support::runCommand(cmd);
}

// The line that starts with "digest:", or empty.
std::string digestLine(const std::string& out) {
  std::istringstream in(out);
  std::string line, last;
  while (std::getline(in, line))
    if (line.rfind("digest:", 0) == 0) last = line;
  return last;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* kChase =
    "prefs set Cur_Level 1\n"
    "scene Game\n"
    "click Canvas/StartGame/Card/StartButton\n"
    "key W down\n"
    "mouse delta 40 -5\n"
    "frames 40\n"
    "key W up\n"
    "frames 500\n"
    "call TrainBody BodyDamage 21\n"
    "frames 200\n";

class ReplayEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { dir = makeTempDir("replay-e2e"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_F(ReplayEndToEnd, AHeadlessChaseReplaysToTheSameDigestAndLeavesTheStoreAlone) {
  const std::string rec = dir + "/chase.rec";
  auto first = runBossrun(kChase, "--seed 11 --data-dir " + dir + " --record " + rec);
  ASSERT_EQ(first.exitCode, 0) << first.output;
  std::string recorded = digestLine(first.output);
  ASSERT_NE(recorded.find("boss 779"), std::string::npos) << first.output;
  ASSERT_NE(recorded.find("coins 5"), std::string::npos) << first.output;

  // The player's store moves on; the replay starts from what the recording kept.
  ASSERT_EQ(runBossrun("prefs set Coin 99999\n", "--data-dir " + dir).exitCode, 0);
  auto again = run("--headless --data-dir " + dir + " --replay " + rec);
  EXPECT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(digestLine(again.output), recorded) << again.output;
  EXPECT_NE(again.output.find("replay: the same game: 741 frames"), std::string::npos) << again.output;
  auto store = runBossrun("prefs get Coin\n", "--data-dir " + dir);
  EXPECT_NE(store.output.find("Coin = 99999"), std::string::npos) << store.output;
}

TEST_F(ReplayEndToEnd, AnOlderBuildsRecordingThatNoLongerMatchesSaysSoInOneLine) {
  const std::string rec = dir + "/chase.rec";
  ASSERT_EQ(runBossrun(kChase, "--data-dir " + dir + " --record " + rec).exitCode, 0);
  // What an older build would have recorded had its boss taken that hit differently.
  std::string text = readFile(rec);
  size_t at = text.find("BodyDamage 21");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "BodyDamage 20");
  std::ofstream(rec) << text;
  auto r = run("--headless --replay " + rec);
  EXPECT_EQ(r.exitCode, 1) << r.output;
  size_t first = r.output.find("no longer plays the same");
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("no longer plays the same", first + 1), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("(recorded by bossrun "), std::string::npos) << r.output;
  EXPECT_NE(digestLine(r.output).find("boss 780"), std::string::npos) << r.output;

  std::ofstream(dir + "/junk.rec") << "bossrun-replay 1\nbegin\n0 warp 1\n";
  auto junk = run("--headless --replay " + dir + "/junk.rec");
  EXPECT_EQ(junk.exitCode, 2);
  EXPECT_NE(junk.output.find("line 3: unknown entry 'warp'"), std::string::npos) << junk.output;
}

TEST_F(ReplayEndToEnd, ARunRecordedInAWindowWithRealInputReplaysHeadlessToTheSameDigest) {
  platform_test::VirtualDisplay display;
  std::string why;
  if (!display.start(1280, 720, why)) GTEST_SKIP() << "no X server for the window tests: " << why;
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is missing";
  const std::string rec = dir + "/window.rec";
  const std::string script = dir + "/script.txt";
  // The keys go in while the script waits, at the window's own pace.
  std::ofstream(script) << "prefs set Cur_Level 2\nscene Game\nclick Canvas/StartGame/Card/StartButton\necho ready\nwait 3\nquit\n";
  const std::string cmd = "SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 timeout 120 '" + std::string(BOSSRUN_EXE) + "' --data-dir '" +
                          dir + "' --seed 5 --record '" + rec + "' --exec '" + script + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p)) {
    output += buf;
    if (std::string(buf) == "ready\n") {
      // Real X events: a held key, a turn, a click, another key.
      EXPECT_EQ(std::system("timeout 20 xdotool search --sync --name 'Boss Run' windowfocus --sync %1 keydown a sleep 0.4 "
                            "keyup a mousemove_relative 30 4 sleep 0.2 click 1 keydown w sleep 0.3 keyup w >/dev/null 2>&1"),
                0);
    }
  }
  const int status = pclose(p);
  ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
  std::string recorded = digestLine(output);
  ASSERT_FALSE(recorded.empty()) << output;
  std::string text = readFile(rec);
  EXPECT_NE(text.find("option window \"1\""), std::string::npos);
  EXPECT_NE(text.find(" in key A 1"), std::string::npos) << "the X key events were recorded";
  EXPECT_NE(text.find(" in key W 0"), std::string::npos);
  EXPECT_EQ(recorded.find("player (30.000, 0.000, 23.400)"), std::string::npos) << "the keys moved the player: " << recorded;
  auto h = run("--headless --replay " + rec);
  EXPECT_EQ(h.exitCode, 0) << h.output;
  EXPECT_EQ(digestLine(h.output), recorded) << h.output;
}

}  // namespace
