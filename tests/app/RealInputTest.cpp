// The game in a real window under a private Xvfb, driven by real X key events (xdotool), as a
// player's keyboard drives it: a tap shorter than a frame, a held key, and console commands
// typed and entered faster than the frame rate.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TestWorld.h"
#include "support/VirtualDisplay.h"

namespace {

using testing_support::makeTempDir;

bool have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

// Runs xdotool against the display; false when it failed.
bool xdotool(const std::string& args) {
  return std::system(("timeout 10 xdotool " + args + " >/dev/null 2>&1").c_str()) == 0;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// xdotool key names for typed text: letters and digits as they are, a space by name.
std::string keysFor(const std::string& text) {
  std::string keys;
  for (char ch : text) {
    keys += ch == ' ' ? std::string("space") : std::string(1, ch);
    keys += ' ';
  }
  return keys;
}

class RealInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!display.start(1280, 720, why)) GTEST_SKIP() << "no X server for the window tests: " << why;
    if (!have("xdotool")) GTEST_SKIP() << "xdotool is missing; install it with scripts/install-deps";
    dir = makeTempDir("realinput");
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  platform_test::VirtualDisplay display;
  std::string dir;
};

TEST_F(RealInputTest, ATapAHeldKeyAndTypedCommandsAllReachTheGame) {
  const std::string script = dir + "/script.txt";
  std::ofstream(script) << "scene CharacterLab\n"
                           "frames 30\n"
                           "get Player Controller isCrouch\n"
                           "echo ready\n"
                           // The test taps C (crouch toggles) and then holds W meanwhile.
                           "wait 1.5\n"
                           "get Player Controller isCrouch\n"
                           "get Player Controller directionVector\n"
                           "get Player Controller hasMoveButtonPressed\n"
                           "wait 2.5\n"
                           "get Player Controller directionVector\n"
                           "echo script done\n";
  const std::string cmd = "SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 timeout 40 '" + std::string(BOSSRUN_EXE) + "' --data-dir '" + dir +
                          "' --exec '" + script + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string output;
  std::vector<std::string> lines;
  char buf[4096];
  bool sent = false;
  while (std::fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    output += line;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
    if (line == "ready") {
      // Into the window: a tap with no time between press and release (well inside one frame),
      // then W held for more than two seconds.
      EXPECT_TRUE(xdotool("search --sync --name 'Boss Run' windowfocus --sync %1"));
      pause(100);
      EXPECT_TRUE(xdotool("key --delay 0 c"));
      pause(200);
      EXPECT_TRUE(xdotool("keydown w"));
      pause(2300);
      EXPECT_TRUE(xdotool("keyup w"));
    }
    if (line == "script done" && !sent) {
      sent = true;
      // The console opens on the backquote; three commands and quit arrive in one burst, all
      // between two frames.
      std::string keys = "grave ";
      for (const char* c : {"echo t1", "echo t2", "echo t3", "quit"}) keys += keysFor(c) + "Return ";
      EXPECT_TRUE(xdotool("key --delay 0 " + keys));
    }
  }
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;

  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  auto indexOf = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  ASSERT_TRUE(has("ready")) << output;
  EXPECT_LT(indexOf("Player Controller isCrouch = false"), indexOf("ready")) << output;
  EXPECT_TRUE(has("Player Controller isCrouch = true")) << "the tap crouched the character\n" << output;
  EXPECT_TRUE(has("Player Controller directionVector = (0, 0, 1)")) << "W was held\n" << output;
  EXPECT_TRUE(has("Player Controller hasMoveButtonPressed = true")) << output;
  EXPECT_GT(indexOf("Player Controller directionVector = (0, 0, 0)"), indexOf("Player Controller directionVector = (0, 0, 1)"))
      << "W was let go\n" << output;
  for (const char* t : {"t1", "t2", "t3"}) EXPECT_TRUE(has(t)) << "typed command echo " << t << " ran on its own\n" << output;
  EXPECT_EQ(output.find("t1echo"), std::string::npos) << output;
}

}  // namespace
