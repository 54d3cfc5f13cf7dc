/*
 * Measures how many frames a wait takes by having a component record the frame count before and
 * after it. The same wait is tried in two ways, awaited directly and wrapped as a routine of its
 * own, while the tests step the world by hand between checks.
 */
#include <gtest/gtest.h>

#include "common/Helper.h"
#include "engine/core/World.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;

namespace {

// Starts its wait from its first frame, as the game's components do.
class HelperFrameWaiter : public engine::Component {
  BR_COMPONENT(HelperFrameWaiter)
 public:
  int waitFrames = 0;
  bool asChildRoutine = false;
  // -1 means not reached yet, which lets the tests tell a pending wait from a finished one.
  long long startedAt = -1, endedAt = -1;

  void onFirstFrame() override { startRoutine(asChildRoutine ? WaitAsRoutine() : WaitAwaitable()); }
  engine::Routine WaitAwaitable() {
    startedAt = world().time().frameCount;
    co_await Helper::WaitFor::Frames(waitFrames);
    endedAt = world().time().frameCount;
  }
  engine::Routine WaitAsRoutine() {
    startedAt = world().time().frameCount;
    co_await engine::WaitRoutine{Helper::WaitFor::Frames(waitFrames)};
    endedAt = world().time().frameCount;
  }
};
BR_DESCRIBE(HelperFrameWaiter) {}

class HelperWaitFor : public testing_support::WorldTest {
 protected:
  HelperFrameWaiter* make(int n, bool asRoutine) {
    auto* w = world.createNode("Waiter")->add<HelperFrameWaiter>();
    w->waitFrames = n;
    w->asChildRoutine = asRoutine;
    return w;
  }
};

TEST_F(HelperWaitFor, ZeroOrLessFramesEndAtOnce) {
  auto* zero = make(0, false);
  auto* negative = make(-4, false);
  frames(1);
  ASSERT_GE(zero->startedAt, 0);
  EXPECT_EQ(zero->endedAt, zero->startedAt);
  EXPECT_EQ(negative->endedAt, negative->startedAt);
}

// If the wait starts on frame S, two more frames reach S + 2 with it still pending, and the next,
// S + 3, ends it.
TEST_F(HelperWaitFor, ThreeFramesResumeOnTheThirdFrame) {
  auto* w = make(3, false);
  frames(1);
  ASSERT_GE(w->startedAt, 0);
  frames(2);
  EXPECT_EQ(w->endedAt, -1);
  frames(1);
  EXPECT_EQ(w->endedAt, w->startedAt + 3);
}

TEST_F(HelperWaitFor, AsARoutineOfItsOwnItYieldsOncePerFrame) {
  auto* w = make(3, true);
  frames(3);
  EXPECT_EQ(w->endedAt, -1) << "the routine needs three frames of its own";
  frames(2);
  // A lower bound only, so the wrapped wait may end a frame later than the direct one; a wait
  // still pending would leave -1 and fail.
  EXPECT_GE(w->endedAt, w->startedAt + 3);
}

}  // namespace
