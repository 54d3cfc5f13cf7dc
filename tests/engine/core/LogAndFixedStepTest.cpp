// The log's debug channel, and which components the fixed steps visit.
#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/KeyValueStore.h"

namespace {

using namespace engine;

TEST(LogDebug, DebugLinesGoNowhereUntilTheChannelIsOn) {
  // Printing is switched off while the lines are captured and switched back on at the end, since
  // the setting is static and outlasts this test.
  Log::setPrint(false);
  LogCapture capture;
  Log::debug("12.5");
  EXPECT_TRUE(capture.lines().empty());
  Log::setDebug(true);
  EXPECT_TRUE(Log::debugEnabled());
  Log::debug("12.5");
  Log::setDebug(false);
  Log::debug("13");
  // One line is left of three: the first "12.5" and the "13" are logged while the channel is off.
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].level, LogLevel::Debug);
  EXPECT_EQ(capture.lines()[0].text, "12.5");
  Log::setPrint(true);
}

TEST(LogDebug, TheConsoleTurnsTheChannelOnAndOff) {
  World world;
  world.store().openInMemory();
  Console con(world, [&] { world.frame(1.0f / 60.0f); });
  std::vector<std::string> out;
  con.sink = [&](const std::string& l) { out.push_back(l); };
  EXPECT_TRUE(con.execute("log debug on"));
  EXPECT_TRUE(Log::debugEnabled());
  EXPECT_TRUE(con.execute("log debug off"));
  EXPECT_FALSE(Log::debugEnabled());
  EXPECT_FALSE(con.execute("log debug maybe"));
  EXPECT_FALSE(con.execute("log"));
  // Both lines come from the rejected commands: the accepted ones write nothing, since the first
  // entry is already the usage error.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], "error: log: usage: log debug on|off");
}

class Stepper : public Component {
  BR_COMPONENT(Stepper)
 public:
  int steps = 0;
  void onFixedStep() override { ++steps; }
};
BR_DESCRIBE(Stepper) {}
class Quiet : public Component {
  BR_COMPONENT(Quiet)
 public:
  int frames = 0;
  void onFrame() override { ++frames; }
};
BR_DESCRIBE(Quiet) {}
// Declares no onFixedStep of its own, so its fixedStep flag must come from the override it
// inherits.
class DerivedStepper : public Stepper {
  BR_COMPONENT(DerivedStepper)
};
BR_DESCRIBE_DERIVED(DerivedStepper, Stepper) {}

TEST(FixedSteps, OnlyComponentsWithAStepOfTheirOwnAreVisitedAndRemovedOnesNoMore) {
  EXPECT_TRUE(Stepper::staticType().fixedStep);
  EXPECT_TRUE(DerivedStepper::staticType().fixedStep);
  EXPECT_FALSE(Quiet::staticType().fixedStep);
  World world;
  world.store().openInMemory();
  auto* a = world.createNode("A")->add<Stepper>();
  auto* b = world.createNode("B")->add<DerivedStepper>();
  auto* q = world.createNode("Q")->add<Quiet>();
  Node* c = world.createNode("C");
  c->add<Stepper>();
  // 0.04 seconds holds two fixed steps, so each later frame of 0.02 adds one.
  world.frame(0.04f);
  EXPECT_EQ(a->steps, 2);
  EXPECT_EQ(b->steps, 2);
  EXPECT_EQ(q->frames, 1);
  // Destroyed between frames, so the following steps must no longer reach its Stepper.
  world.destroy(c);
  world.frame(0.02f);
  world.frame(0.02f);
  EXPECT_EQ(a->steps, 4);
  a->setEnabled(false);
  world.frame(0.02f);
  EXPECT_EQ(a->steps, 4);
  // b goes 2, 3, 4, 5, while the disabled a stays at 4.
  EXPECT_EQ(b->steps, 5);
}

}  // namespace
