/*
 * Implements the fixture that steps a headless world frame by frame, and the helpers that run the
 * program as a child process. A script goes into a fresh temporary directory, the command line is
 * built around it, and the output and exit code come back once the child has ended.
 */
#include "support/TestWorld.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>

#include "engine/store/KeyValueStore.h"

namespace testing_support {

WorldTest::WorldTest() {
  engine::Log::setPrint(false);
  world.store().openInMemory();
}

WorldTest::~WorldTest() { engine::Log::setPrint(true); }

void WorldTest::frames(int n, float dt) {
  for (int i = 0; i < n; ++i) world.frame(dt);
}

void WorldTest::seconds(float s, float dt) {
  // Measured in unscaled time, so a changed time scale does not alter the wait. The small
  // tolerance in the loop avoids an extra frame when rounding leaves the clock just short.
  double until = world.time().unscaledTime + s;
  while (world.time().unscaledTime < until - 1e-9) world.frame(dt);
}

std::string makeTempDir(const std::string& tag) {
  std::random_device rd;
  auto dir = std::filesystem::temp_directory_path() / ("bossrun-" + tag + "-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

RunResult runBossrun(const std::string& script, const std::string& args) {
  std::string dir = makeTempDir("script");
  std::string scriptPath = dir + "/script.txt";
  {
    // The unnamed stream closes at the end of this statement, so the script is on disk before the
    // child reads it.
    std::ofstream(scriptPath) << script;
  }
  // Never the player's own saved progress: without a data directory of the caller's, the run
  // gets one of its own, gone afterwards.
  std::string dataArgs;
  if (args.find("--data-dir") == std::string::npos) dataArgs = " --data-dir '" + dir + "/data'";
  std::string cmd =
      std::string("'") + BOSSRUN_EXE + "' --headless " + args + dataArgs + " --exec '" + scriptPath + "' 2>&1";
  RunResult r = runCommand(cmd);
  std::filesystem::remove_all(dir);
  return r;
}

RunResult runCommand(const std::string& cmd) {
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testing_support
