/*
 * Runs the bossrun program on short console scripts and searches its captured output for the
 * expected lines, checking the exit code in the tests where success or failure is the point. A
 * test that names a store makes its own temporary directory, passes it with --data-dir and removes
 * it at the end. Where data must outlive a process, two runs get the same directory, one after the
 * other.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestWorld.h"

using testing_support::makeTempDir;
using testing_support::runBossrun;

TEST(BossrunHeadless, StoreSurvivesRestart) {
  std::string dir = makeTempDir("e2e");
  // The string value has a space in it, so reading back the whole of "hello world" shows that
  // setstr takes the rest of the line and not just one word.
  auto first = runBossrun("prefs set Coin 1500\nprefs setstr init hello world\nquit\n", "--data-dir " + dir);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  // A new process on the same directory, so both values can only come from what the first run
  // stored. The key Nothing was never set: asking for it prints a line but still leaves exit code
  // 0.
  auto second = runBossrun("prefs get Coin\nprefs get init\nprefs get Nothing\n", "--data-dir " + dir);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_NE(second.output.find("Coin = 1500"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("init = hello world"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("Nothing is not set"), std::string::npos) << second.output;
  std::filesystem::remove_all(dir);
}

TEST(BossrunHeadless, ConsoleDrivesTheDemoScene) {
  std::string dir = makeTempDir("e2e");
  // Spin runs once with 2, and spins is then read by object name and by @DemoSpinner; both must
  // give 2. With timescale 0 the ten frames must still finish, or "done" is never printed.
  auto r = runBossrun(
      "scene Demo\n"
      "# comments and blank lines are fine\n"
      "\n"
      "call Cube Spin 2\n"
      "get Cube DemoSpinner spins\n"
      "get @DemoSpinner DemoSpinner spins\n"
      "set Cube DemoSpinner degreesPerSecond 45\n"
      "get Cube DemoSpinner degreesPerSecond\n"
      "call Cube Hello\n"
      "active Cube\n"
      "timescale 0\n"
      "frames 10\n"
      "echo done\n",
      "--data-dir " + dir);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  for (const char* want : {"Cube DemoSpinner spins = 2", "@DemoSpinner DemoSpinner spins = 2",
                           "Cube DemoSpinner degreesPerSecond = 45", "log: hello from the demo", "Cube active = true",
                           "done"})
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
  std::filesystem::remove_all(dir);
}

TEST(BossrunHeadless, BadCommandsAreErrorLinesAndExitStatusOne) {
  std::string dir = makeTempDir("e2e");
  // Seven faulty lines, each wrong in its own way, then a good echo that shows the script carries
  // on after errors.
  auto r = runBossrun(
      "scene Demo\n"
      "bogus\n"
      "call Cube Spin notanumber\n"
      "call Nobody Hello\n"
      "get Cube DemoSpinner nofield\n"
      "set Cube DemoSpinner spins many\n"
      "frames -3\n"
      "key NotAKey down\n"
      "echo still running\n",
      "--data-dir " + dir);
  // The last command succeeds, yet the status is 1: an error anywhere in the script marks the
  // whole run.
  EXPECT_EQ(r.exitCode, 1);
  for (const char* want : {"error: bogus: unknown command", "error: call: DemoSpinner.Spin takes an int",
                           "error: call: no object 'Nobody'", "error: get: DemoSpinner has no field nofield",
                           "error: set: cannot set", "error: frames:", "error: key: unknown key", "still running"})
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
  std::filesystem::remove_all(dir);
}

TEST(BossrunHeadless, ConsoleReachesTransformsRecordsAndSettingsAssets) {
  std::string dir = makeTempDir("e2e");
  auto r = runBossrun(
      "scene Game\n"
      "set Player Transform position 30 0 24\n"
      "get Player Transform position\n"
      "set Player Controller TPSpeed.JumpHeight 3\n"
      "get Player Controller TPSpeed.JumpHeight\n"
      "get Player InventoryManager slots[0].weaponSlotInGame[0].weapon\n"
      "get Player InventoryManager slots[9]\n"
      "set asset:Input ProjectSettings mobileDebug true\n"
      "get asset:Input ProjectSettings mobileDebug\n"
      "set Player Controller enabled false\n"
      "get Player Controller enabled\n",
      "--data-dir " + dir);
  EXPECT_EQ(r.exitCode, 1) << r.output;  // the one bad index
  for (const char* want : {"Player Transform position = (30, 0, 24)", "Player Controller TPSpeed.JumpHeight = 3",
                           // The starting pistol, taken into the right hand.
                           "slots[0].weaponSlotInGame[0].weapon = Player/Hips/Spine/Chest/UpperChest/RightShoulder/"
                           "RightUpperArm/RightForearm/RightHand/Pistol",
                           "error: get: slots[9] is out of range (8 items)",
                           "asset:Input ProjectSettings mobileDebug = true", "Player Controller enabled = false"})
    EXPECT_NE(r.output.find(want), std::string::npos) << want << "\n" << r.output;
  std::filesystem::remove_all(dir);
}

TEST(BossrunHeadless, ARunWithoutADataDirectoryLeavesNoProgressBehind) {
  // Each such run stores into a directory of its own, so the player's progress is never touched
  // and one run never sees another's.
  auto first = runBossrun("prefs set Coin 777\nprefs get Coin\n");
  // Shows that the set took effect within the first run; otherwise "not set" in the second run
  // could just mean that nothing had been written.
  EXPECT_NE(first.output.find("Coin = 777"), std::string::npos) << first.output;
  auto second = runBossrun("prefs get Coin\n");
  EXPECT_NE(second.output.find("Coin is not set"), std::string::npos) << second.output;
}
