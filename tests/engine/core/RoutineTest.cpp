/*
 * Checks when routines resume, stop and fail. Runner's coroutines append to its steps list at each
 * stage, and the tests start them, advance the world with frames() and compare the list with what
 * should have happened by then. The waits are counted at 60 frames a second, so 0.1 seconds of
 * game time is 6 frames.
 */
#include <gtest/gtest.h>

#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

class Runner : public Component {
  BR_COMPONENT(Runner)
 public:
  std::vector<std::string> steps;
  bool flag = false;

  Routine Waits() {
    steps.push_back("start");
    co_await WaitSeconds{0.5f};
    steps.push_back("after 0.5");
    co_await NextFrame{};
    steps.push_back("next frame");
    co_await WaitUntil{[this] { return flag; }};
    steps.push_back("flag");
  }
  // Has no end of its own, so it ticks until something outside it stops it, which the stopping
  // tests rely on.
  Routine Forever() {
    for (;;) {
      co_await WaitSeconds{0.1f};
      steps.push_back("tick");
    }
  }
  Routine Child() {
    co_await WaitSeconds{0.2f};
    steps.push_back("child done");
  }
  Routine Parent() {
    steps.push_back("parent start");
    co_await WaitRoutine{Child()};
    steps.push_back("parent done");
  }
  Routine StopsItself() {
    steps.push_back("before");
    // Called from inside the running routine: the body still goes on to the next co_await, but is
    // not resumed from there.
    stopAllRoutines();
    co_await NextFrame{};
    steps.push_back("never");
  }
  Routine Throws() {
    // Waiting first makes the exception surface during a later frame instead of inside
    // startRoutine.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }
  Routine EndOfFrames() {
    steps.push_back("start " + std::to_string(world().time().frameCount));
    co_await WaitEndOfFrame{};
    steps.push_back("end " + std::to_string(world().time().frameCount));
    co_await WaitEndOfFrame{};
    steps.push_back("end " + std::to_string(world().time().frameCount));
  }
  bool startInFrame = false;
  void onFrame() override {
    if (startInFrame) {
      // Cleared before starting, so one request starts one routine and not another in each later
      // frame.
      startInFrame = false;
      startRoutine(EndOfFrames());
    }
  }
  void onAfterFrame() override {
    if (noteAfterFrames) steps.push_back("after frame " + std::to_string(world().time().frameCount));
  }
  bool noteAfterFrames = false;
  // The shared pointer is taken by value, so the coroutine holds its own share of the load while
  // it is suspended.
  Routine WaitsForLoad(std::shared_ptr<AsyncLoad> op) {
    co_await WaitLoad{op};
    steps.push_back("loaded");
  }
};
BR_DESCRIBE(Runner) {}

int count(const std::vector<std::string>& v, const std::string& s) {
  return static_cast<int>(std::count(v.begin(), v.end(), s));
}

}  // namespace

class RoutineTest : public WorldTest {};

TEST_F(RoutineTest, WaitsResumeOnGameTimeFramesAndConditions) {
  auto* r = world.createNode("R")->add<Runner>();
  r->startRoutine(r->Waits());
  EXPECT_EQ(r->steps, (std::vector<std::string>{"start"})) << "a routine runs to its first wait at once";
  // 29 frames are about 0.483 seconds, just short of the 0.5 wait; the 30th reaches it.
  frames(29);
  EXPECT_EQ(r->steps.size(), 1u);
  frames(1);
  EXPECT_EQ(r->steps.back(), "after 0.5");
  frames(1);
  EXPECT_EQ(r->steps.back(), "next frame");
  // With flag still false the condition holds the routine, however many frames pass.
  frames(5);
  EXPECT_EQ(r->steps.size(), 3u);
  r->flag = true;
  frames(1);
  EXPECT_EQ(r->steps.back(), "flag");
}

TEST_F(RoutineTest, StandsStillAtTimeScaleZero) {
  auto* r = world.createNode("R")->add<Runner>();
  r->startRoutine(r->Forever());
  // Set once the routine is already waiting: 120 frames then add no game time, and the 30 after
  // them give 0.5 seconds, which is five ticks.
  world.time().timeScale = 0;
  frames(120);
  EXPECT_EQ(count(r->steps, "tick"), 0);
  world.time().timeScale = 1;
  frames(30);
  EXPECT_EQ(count(r->steps, "tick"), 5);
}

TEST_F(RoutineTest, StopOneStopAllAndDeactivation) {
  auto* r = world.createNode("R")->add<Runner>();
  RoutineId a = r->startRoutine(r->Forever());
  r->startRoutine(r->Forever());
  // Six frames bring one tick from each of the two routines, making 2; with the first stopped, the
  // next six add one, making 3.
  frames(6);
  EXPECT_EQ(count(r->steps, "tick"), 2);
  r->stopRoutine(a);
  frames(6);
  EXPECT_EQ(count(r->steps, "tick"), 3);
  r->node().setActive(false);
  // Switching the node back on does not revive the routine, so the count stays at 3.
  r->node().setActive(true);
  frames(30);
  EXPECT_EQ(count(r->steps, "tick"), 3) << "deactivating the object ends its routines";
  r->startRoutine(r->Forever());
  r->startRoutine(r->Forever());
  r->stopAllRoutines();
  frames(30);
  EXPECT_EQ(count(r->steps, "tick"), 3);
  r->startRoutine(r->Forever());
  // r dangles from here on, so the test reads nothing more through it.
  world.destroy(&r->node());
  frames(30);  // must not touch the destroyed component
}

TEST_F(RoutineTest, ChildRoutinesSelfStopAndErrors) {
  auto* r = world.createNode("R")->add<Runner>();
  r->startRoutine(r->Parent());
  // The child's 0.2 seconds take 12 frames, so after 11 only the parent's first entry is there.
  frames(11);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"parent start"}));
  frames(1);  // the parent goes on in the frame the child ends
  EXPECT_EQ(r->steps, (std::vector<std::string>{"parent start", "child done", "parent done"}));

  r->steps.clear();
  r->startRoutine(r->StopsItself());
  frames(3);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"before"}));

  r->startRoutine(r->Throws());
  frames(2);
  EXPECT_TRUE(log.contains("routine failed"));
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutines) {
  auto* r = world.createNode("R")->add<Runner>();
  r->node().setActive(false);
  // An id of 0 reports that the routine was not started.
  EXPECT_EQ(r->startRoutine(r->Forever()), 0);
  EXPECT_TRUE(log.contains("inactive"));
}

TEST_F(RoutineTest, WaitsForBackgroundLoad) {
  Scenes::registerScene("RoutineTestScene", 950, [](World& w) { w.createNode("There"); });
  Node* keeper = world.createNode("Keeper");
  // The routine lives on this node, so the node has to outlast the scene change for the wait to
  // finish.
  world.keepAcrossLoads(keeper);
  auto* r = keeper->add<Runner>();
  auto op = world.scenes().loadAsync("RoutineTestScene");
  r->startRoutine(r->WaitsForLoad(op));
  frames(20);
  EXPECT_EQ(count(r->steps, "loaded"), 1);
  EXPECT_NE(world.find("There"), nullptr);
}

TEST_F(RoutineTest, EndOfFrameWaitsResumeAfterTheAfterFrameCallbacksOfTheirFrame) {
  auto* r = world.createNode("R")->add<Runner>();
  // Moves the frame count on, so that the next frame, where the routine starts, is number 1.
  frames(1);
  r->noteAfterFrames = true;
  r->startInFrame = true;
  // The second wait begins at the end of frame 1 and must hold until the end of frame 2, not
  // finish at once.
  frames(2);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"start 1", "after frame 1", "end 1", "after frame 2", "end 2"}));
  // Time standing still does not hold them.
  r->steps.clear();
  world.time().timeScale = 0;
  r->startInFrame = true;
  // The frame count still rises at time scale 0, hence 3; a single frame completes just the first
  // of the two waits.
  frames(1);
  EXPECT_EQ(r->steps, (std::vector<std::string>{"start 3", "after frame 3", "end 3"}));
}
