// bossrun --autoplay as a player would start it: from a fresh store, headless, the bot wins the
// first level within the frame budget and prints its line; with --autoplay-levels the run ends
// after that many levels; a bad device is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/TestWorld.h"

namespace {

using testing_support::makeTempDir;
using testing_support::RunResult;

RunResult run(const std::string& args) {
  std::string cmd = "timeout 300 '" + std::string(BOSSRUN_EXE) + "' --headless " + args + " 2>&1";
  return testing_support::runCommand(cmd);
}

class AutoplayEndToEnd : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { dir = makeTempDir("autoplay-e2e"); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir;
};

TEST_P(AutoplayEndToEnd, FromAFreshStoreTheBotWinsTheFirstLevelAndPrintsItsLine) {
  auto r = run(std::string("--autoplay --autoplay-device ") + GetParam() + " --frames 7200 --data-dir " + dir);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  size_t at = r.output.find("autoplay: level 0 won in ");
  ASSERT_NE(at, std::string::npos) << r.output;
  float seconds = 0, health = -1;
  int coins = 0;
  ASSERT_EQ(std::sscanf(r.output.c_str() + at, "autoplay: level 0 won in %f s, coins +%d, health %f left", &seconds, &coins, &health), 3)
      << r.output.substr(at, 80);
  EXPECT_GT(seconds, 1.0f);
  EXPECT_GE(coins, 1100);
  EXPECT_GT(health, 0.0f);
  auto store = testing_support::runBossrun("prefs get LevelAcess\n", "--data-dir " + dir);
  // The first win unlocked the next level (and the bot may have gone on to win more).
  at = store.output.find("LevelAcess = ");
  ASSERT_NE(at, std::string::npos) << store.output;
  EXPECT_GE(std::atoi(store.output.c_str() + at + 13), 1);
}

INSTANTIATE_TEST_SUITE_P(Devices, AutoplayEndToEnd, ::testing::Values("keys", "gamepad", "touch"));

TEST(AutoplayOptions, TheRunEndsAfterTheLevelsAskedForAndABadDeviceIsRefused) {
  std::string dir = makeTempDir("autoplay-e2e");
  auto r = run("--autoplay --autoplay-levels 2 --frames 200000 --data-dir " + dir);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("autoplay: level 0 won"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("autoplay: level 1 won"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("autoplay: level 2"), std::string::npos) << r.output;
  auto bad = run("--autoplay --autoplay-device wheel --data-dir " + dir);
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_NE(bad.output.find("autoplay-device"), std::string::npos) << bad.output;
  std::filesystem::remove_all(dir);
}

}  // namespace
