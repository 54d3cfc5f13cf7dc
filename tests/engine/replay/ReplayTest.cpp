// Recordings and replays: a run with uneven frame times, input from a device, from console lines
// and from a driver inside the frames, and random numbers, comes back bit for bit from its
// recording at the fixed headless step; a recording the game no longer matches, one cut short
// and one from a newer format each say so in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/replay/Replay.h"
#include "engine/replay/StateDigest.h"
#include "engine/store/KeyValueStore.h"
#include "support/TestWorld.h"

namespace {

using namespace engine;

// Walks while W is held, turns with the mouse, wobbles at random.
class Walker : public Component {
  BR_COMPONENT(Walker)
 public:
  float speed = 2.0f;
  void onFrame() override {
    Input& in = world().input();
    float dt = world().time().delta();
    if (in.key(Key::W)) transform().translate(Vector3{0, 0, speed * dt});
    transform().rotate(Vector3{0, in.mouseDelta().x * 0.1f, 0});
    transform().translate(Vector3{world().random().range(-0.01f, 0.01f), 0, 0});
  }
};
BR_DESCRIBE(Walker) { d.field("speed", &Walker::speed); }

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

void buildScene(World& w) {
  Node* n = w.createNode("Walker");
  n->add<Walker>();
  w.createNode("Ground")->transform().setPosition({0, -1, 0});
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { dir = testing_support::makeTempDir("replay"); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A run as a window plays it: uneven frames, a device, console lines and a driver that feeds
  // the mouse from inside the frames. Returns the final digest.
  Digest record(const std::string& file) {
    World w;
    w.store().openInMemory();
    w.store().setInt("Coin", 1500);
    w.store().setString("note", "two words \"quoted\"");
    w.random().seed(42);
    Recording rec(w);
    ReplayHeader h;
    h.build = "test build";
    h.seed = 42;
    h.setOption("size", "800x600");
    std::string why;
    EXPECT_TRUE(rec.start(file, h, why)) << why;
    buildScene(w);
    Console con(w, [&] { w.frame(1.0f / 60.0f); });
    int driver = w.addHook(Phase::EndOfFrame, [&] {
      if (w.time().frameCount % 7 == 3) w.input().feedMouseDelta({1.5f, -0.25f});
    });
    for (int f = 0; f < 200; ++f) {
      if (f == 10) w.input().feedKey(Key::W, true);  // a device
      if (f == 50) con.execute("key W up");
      if (f == 60) con.execute("set Walker Walker speed 3.25");
      if (f == 70) con.execute("key W down");
      if (f == 120) con.execute("prefs set Coin 1600");
      w.frame(0.012f + 0.001f * static_cast<float>(f % 9));
    }
    con.execute("prefs set Coin 1700");  // after the last frame
    w.removeHook(driver);
    rec.finish();
    return StateDigest::of(w);
  }

  // Plays a recording at the headless step; returns whether it matched and what it printed.
  bool replay(const std::string& file, Digest* digest, std::string* out) {
    World w;
    w.store().openInMemory();
    w.store().setInt("Coin", 5);  // whatever the store held goes
    Playback p;
    std::string why;
    if (!p.load(file, why)) {
      *out = why;
      return false;
    }
    w.random().seed(p.header().seed);
    p.restoreStore(w);
    p.attach(w);
    buildScene(w);
    testing::internal::CaptureStdout();
    while (!p.finished()) w.frame(1.0f / 60.0f);
    bool same = p.conclude();
    *out = testing::internal::GetCapturedStdout();
    if (digest) *digest = StateDigest::of(w);
    return same;
  }

  std::string dir;
};

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ReplayTest, AWindowLikeRunComesBackBitForBitAtTheHeadlessStep) {
  const std::string file = dir + "/run.rec";
  testing::internal::CaptureStdout();
  Digest original = record(file);
  testing::internal::GetCapturedStdout();
  Digest again;
  std::string out;
  EXPECT_TRUE(replay(file, &again, &out)) << out;
  EXPECT_EQ(again.hash, original.hash);
  EXPECT_EQ(again.frame, 200);
  EXPECT_NE(out.find("replay: the same game: 200 frames"), std::string::npos) << out;
  EXPECT_NE(out.find(original.line()), std::string::npos) << out;

  std::string text = readFile(file);
  // The store as it was, the header, and each console line once: its key is not also an event.
  EXPECT_NE(text.find("store int \"Coin\" \"1500\""), std::string::npos);
  EXPECT_NE(text.find("store string \"note\" \"two words \\\"quoted\\\"\""), std::string::npos);
  EXPECT_NE(text.find("10 in key W 1"), std::string::npos) << text;
  EXPECT_NE(text.find("50 cmd key W up"), std::string::npos);
  EXPECT_EQ(text.find("in key W 0"), std::string::npos);
  // The driver fed during frame 3; frame 4 is the one that sees it.
  EXPECT_NE(text.find("\n4 in mouse-delta 1.5 -0.25"), std::string::npos) << text;
  EXPECT_NE(text.find("200 cmd prefs set Coin 1700"), std::string::npos);
  EXPECT_NE(text.find("\n60 check "), std::string::npos);
}

TEST_F(ReplayTest, WhatTheDevicesFeedInAFrameThatALineRunsIsKept) {
  // As `scene` does in a window: the line runs a frame, and that frame polls the keyboard.
  Console::addCommand("teststep", "", [](Console& c, const std::vector<std::string>&, std::string&) {
    c.advanceFrames(1);
    return true;
  });
  const std::string file = dir + "/run.rec";
  Digest original;
  {
    World w;
    w.store().openInMemory();
    Recording rec(w);
    std::string why;
    ASSERT_TRUE(rec.start(file, ReplayHeader{}, why)) << why;
    buildScene(w);
    bool polled = false;
    Console con(w, [&] {
      if (!polled) w.input().feedKey(Key::W, true);  // the device, polled as the frame begins
      polled = true;
      w.frame(1.0f / 60.0f);
    });
    con.execute("teststep");
    for (int f = 0; f < 30; ++f) w.frame(1.0f / 60.0f);
    testing::internal::CaptureStdout();
    rec.finish();
    testing::internal::GetCapturedStdout();
    original = StateDigest::of(w);
  }
  std::string text = readFile(file);
  EXPECT_NE(text.find("0 cmd teststep"), std::string::npos) << text;
  EXPECT_NE(text.find("0 in key W 1"), std::string::npos) << text;
  Digest again;
  std::string out;
  EXPECT_TRUE(replay(file, &again, &out)) << out;
  EXPECT_EQ(again.hash, original.hash);
}

TEST_F(ReplayTest, AGameThatNoLongerMatchesSaysSoInOneLineAndPlaysOn) {
  const std::string file = dir + "/run.rec";
  testing::internal::CaptureStdout();
  record(file);
  testing::internal::GetCapturedStdout();
  // As if an older build had walked a little differently from frame 61 on.
  std::string text = readFile(file);
  ASSERT_NE(text.find("60 cmd set Walker Walker speed 3.25"), std::string::npos);
  text.replace(text.find("speed 3.25"), 10, "speed 3.5");
  writeFile(file, text);
  std::string out;
  Digest d;
  EXPECT_FALSE(replay(file, &d, &out));
  EXPECT_EQ(countOf(out, "no longer plays the same"), 1) << out;
  EXPECT_NE(out.find("first differs at frame 120 (recorded by test build)"), std::string::npos) << out;
  EXPECT_EQ(d.frame, 200);  // played to the end all the same
  EXPECT_NE(out.find("digest: frame 200"), std::string::npos);
}

TEST_F(ReplayTest, ARecordingCutShortPlaysWhatItHas) {
  const std::string file = dir + "/run.rec";
  testing::internal::CaptureStdout();
  record(file);
  testing::internal::GetCapturedStdout();
  std::string text = readFile(file);
  text.erase(text.find("\n150 "));  // a kill -9 in the middle of frame 150
  writeFile(file, text + "\n");
  std::string out;
  Digest d;
  replay(file, &d, &out);
  EXPECT_NE(out.find("was cut short"), std::string::npos) << out;
  EXPECT_NE(out.find("played the same up to its last check"), std::string::npos) << out;
  EXPECT_LE(d.frame, 150);
}

TEST_F(ReplayTest, WhatIsNotARecordingIsRefusedWithItsReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {"hello\n", "is not a recording"},
      {"bossrun-replay 99\nbegin\n", "format 99 by a newer build"},
      {"bossrun-replay 1\nseed 1\nbegin\n0 t 0.016\n3 teleport 1 2 3\n", "line 5: unknown entry 'teleport'"},
      {"bossrun-replay 1\nbegin\n0 in key NoSuchKey 1\n", "bad values"},
      {"bossrun-replay 1\nbegin\n5 t 0.01\n2 t 0.01\n", "out of order"},
      {"bossrun-replay 1\nseed 1\n", "no recorded frames"},
  };
  for (const Case& c : cases) {
    writeFile(dir + "/bad.rec", c.text);
    Playback p;
    std::string why;
    EXPECT_FALSE(p.load(dir + "/bad.rec", why)) << c.text;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << " -> " << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
  Playback p;
  std::string why;
  EXPECT_FALSE(p.load(dir + "/absent.rec", why));
  EXPECT_NE(why.find("cannot read"), std::string::npos);
}

}  // namespace
