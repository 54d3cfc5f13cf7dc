#pragma once
// Shared test helpers: a headless world to build scenes in, and a way to run bossrun itself.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace testing_support {

// A fresh world with an in-memory store, log printing off and its lines captured.
class WorldTest : public ::testing::Test {
 protected:
  WorldTest();
  ~WorldTest() override;
  // Advances n frames of 1/60 s.
  void frames(int n, float dt = 1.0f / 60.0f);
  // Advances frames until seconds of real time have passed.
  void seconds(float s, float dt = 1.0f / 60.0f);

  engine::World world;
  engine::LogCapture log;
};

struct RunResult {
  int exitCode = -1;
  std::string output;
};

// Runs bossrun --headless with the script and the given extra arguments; without a --data-dir
// among them the run stores its progress in a temporary directory, never the user's.
RunResult runBossrun(const std::string& script, const std::string& args = "");
// Runs a shell command line and gathers what it prints and its exit code (-1 when it did not exit).
RunResult runCommand(const std::string& cmd);
// A fresh directory under the system temp dir, removed by the caller if it likes.
std::string makeTempDir(const std::string& tag);

}  // namespace testing_support
