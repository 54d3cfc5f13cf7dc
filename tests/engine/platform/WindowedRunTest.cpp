// bossrun itself: in a window under a private Xvfb, without any display, and headless.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "support/VirtualDisplay.h"
#include "support/TestWorld.h"

namespace {

using testing_support::makeTempDir;
using testing_support::RunResult;

// Runs a shell command line; standard error joins standard output.
RunResult run(const std::string& cmd) {
  RunResult r;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  // When the shell can't be started, the untouched result goes back with empty output.
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // Called only after the output has been read to its end; closing earlier could cut the child off
  // in mid-write. It also waits for the child and returns its status.
  int status = pclose(p);
  // -1 means the shell ended on a signal. No ordinary exit status, 0 to 255, can be mistaken for
  // it.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Each test gets a fresh directory that serves as data directory and also holds the script and
// screenshots, so runs share no files.
class WindowedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = makeTempDir("window");
    script = dir + "/script.txt";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the script is on disk before the
  // program starts.
  void writeScript(const std::string& text) { std::ofstream(script) << text; }
  // Only builds the command line. The paths are quoted so that spaces survive the shell; args is
  // left bare so that it splits into words.
  std::string bossrun(const std::string& args) const {
    return std::string("'") + BOSSRUN_EXE + "' --data-dir '" + dir + "' " + args;
  }
  std::string dir, script;
};

TEST_F(WindowedRunTest, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
  // The echo stands before the failing screenshot and must still be heard, which shows that the
  // script ran without a window.
  writeScript("echo still here\nscreenshot " + dir + "/x.png\n");
  // No display named at all, and one named that nobody serves.
  for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ",
                          "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9999 "}) {
    RunResult r = run(env + bossrun("--exec '" + script + "'"));
    EXPECT_EQ(r.exitCode, 1) << r.output;  // the screenshot line fails, the rest runs
    size_t first = r.output.find("bossrun: no display");
    ASSERT_NE(first, std::string::npos) << r.output;
    // Searching from one past the first hit finds a second message if there is one.
    EXPECT_EQ(r.output.find("bossrun: no display", first + 1), std::string::npos) << "said once";
    EXPECT_EQ(r.output.find("XDG_RUNTIME_DIR"), std::string::npos) << "no other driver's complaints\n" << r.output;
    EXPECT_NE(r.output.find("running headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("still here"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("error: screenshot: no window to capture"), std::string::npos) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/x.png"));
  }
}

TEST_F(WindowedRunTest, BadSizeIsRefused) {
  // The last but two are malformed in other ways than 10x10, which is well formed and still
  // refused. The frame limit ends the run should a size be accepted after all.
  for (const char* size : {"12", "x720", "1280x", "10x10", "1280x720x3", "widexhigh"}) {
    RunResult r = run(bossrun("--headless --frames 1 --size " + std::string(size)));
    EXPECT_NE(r.exitCode, 0) << size << "\n" << r.output;
    // The expected format in the output ties the failure to the size and not to some other error.
    EXPECT_NE(r.output.find("WxH"), std::string::npos) << size << "\n" << r.output;
  }
}

TEST_F(WindowedRunTest, BenchFramesPrintsMedianAndPercentile) {
  RunResult r = run(bossrun("--headless --bench-frames 5"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // Only the wording is matched, since the timings differ from run to run.
  EXPECT_NE(r.output.find("bench: 5 frames, median "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" ms, p95 "), std::string::npos) << r.output;
  RunResult missing = run(bossrun("--headless --bench-frames 5 --bench-scene NoSuchScene"));
  EXPECT_EQ(missing.exitCode, 2) << missing.output;
}

TEST_F(WindowedRunTest, WindowOfTheAskedSizeTakesScreenshotsAndEndsAfterItsFrames) {
  // Declared in the test's own scope, so the server lasts until the program under test has
  // finished.
  platform_test::VirtualDisplay display;
  std::string why;
  if (!display.start(1280, 720, why)) GTEST_SKIP() << "no X server for the window tests: " << why;
  std::string shot = dir + "/splash.png";
  writeScript("frames 5\nscreenshot " + shot + "\n");
  // The size differs from the 1280x720 display, so a capture of the whole screen would fail the
  // checks below.
  RunResult r = run(bossrun("--size 320x200 --frames 20 --exec '" + script + "'"));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output.find("no display"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("screenshot written to " + shot), std::string::npos) << r.output;
  int w = 0, h = 0, n = 0;
  // Reads only the image header, which is enough for the size.
  ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &n)) << "no PNG at " << shot;
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
}

}  // namespace
