/*
 * Checks the controller that carries the game's calls to the host, and the answer that comes back
 * from it. The controller is made by the first `instance()` call, and the test host records the
 * calls that reach it or fails one on request. The log shows the order: a call's own line comes
 * first, then the host's.
 */
#include <gtest/gtest.h>

#include "GameTest.h"
#include "game/ADController.h"

namespace {

using game_test::GameTest;

using HostControllerTest = GameTest;

TEST_F(HostControllerTest, FirstUseMakesOneLastingObjectAndAsksForSixtyFrames) {
  ADController& a = ADController::instance();
  EXPECT_EQ(a.node().name, "AndroidObj");
  EXPECT_TRUE(a.node().survivesLoads());
  EXPECT_EQ(world.targetFrameRate(), 60);
  EXPECT_EQ(log.count("初始化"), 1);
  EXPECT_EQ(&ADController::instance(), &a);
  EXPECT_EQ(log.count("初始化"), 1);
}

struct HostCallCase {
  const char* method;
  const char* logLine;
};

class HostCalls : public GameTest, public ::testing::WithParamInterface<HostCallCase> {};

TEST_P(HostCalls, EachCallLogsItsLineThenReachesTheHost) {
  ADController& a = ADController::instance();
  // Making the controller logs a line of its own, which would otherwise sit at index 0.
  log.clear();
  ASSERT_TRUE(a.callMethod(GetParam().method));
  EXPECT_EQ(host->calls(), std::vector<std::string>{GetParam().method});
  ASSERT_GE(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, GetParam().logLine);
  EXPECT_EQ(log.lines()[1].text, std::string("host: call ") + GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(EightMethods, HostCalls,
                         ::testing::Values(HostCallCase{"InitInter", "初始化接口"}, HostCallCase{"ChaPing", "一个普通的插屏"},
                                           HostCallCase{"OnPanelCha", "暂停插屏"}, HostCallCase{"GameVideo", "视频广告"},
                                           HostCallCase{"KeFu", "联系客服或者更多精彩"}, HostCallCase{"YinSi", "隐私政策"},
                                           HostCallCase{"ZhuXiao", "注销"}, HostCallCase{"QuitM", "退出"}),
                         [](const auto& info) { return std::string(info.param.method); });

// The line is logged before the host is called, so it is there even though the call throws.
TEST_F(HostControllerTest, AFailedCallReachesTheCaller) {
  host->fail("GameVideo");
  EXPECT_THROW(ADController::instance().GameVideo(), engine::HostError);
  EXPECT_TRUE(log.contains("视频广告"));
  EXPECT_TRUE(log.contains("host: GameVideo failed"));
}

// The controller must exist first, since the answer is addressed to its node by name. It is
// delivered with the next frame, not inside `answer`.
TEST_F(HostControllerTest, QuitAnswerEndsTheApplication) {
  ADController::instance();
  engine::HostBridge::of(world).answer("AndroidObj", "QuitCallBack");
  EXPECT_FALSE(world.quitRequested());
  frames(1);
  EXPECT_TRUE(world.quitRequested());
}

}  // namespace
