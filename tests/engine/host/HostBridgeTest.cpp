#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/host/DesktopHost.h"
#include "engine/host/HostBridge.h"
#include "engine/host/TestHost.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Ui.h"
#include "support/TestWorld.h"

using engine::DesktopHost;
using engine::HostBridge;
using engine::HostError;
using engine::TestHost;

namespace {

// Stands in for the game's objects that the host answers.
class HostAnswers : public engine::Component {
  BR_COMPONENT(HostAnswers)
 public:
  std::vector<std::string> got;
  void InitCallback(std::string s) { got.push_back("InitCallback " + s); }
  void GameVideoCallBack() { got.push_back("GameVideoCallBack"); }
  void QuitCallBack() { got.push_back("QuitCallBack"); }
};

}  // namespace

BR_DESCRIBE(HostAnswers) {
  d.method("InitCallback", &HostAnswers::InitCallback);
  d.method("GameVideoCallBack", &HostAnswers::GameVideoCallBack);
  d.method("QuitCallBack", &HostAnswers::QuitCallBack);
}

namespace {

class HostBridgeTest : public testing_support::WorldTest {
 protected:
  HostAnswers* receiver(const std::string& name) { return world.createNode(name)->add<HostAnswers>(); }
  TestHost& attachTestHost() {
    auto host = std::make_unique<TestHost>();
    TestHost& ref = *host;
    HostBridge::of(world).attach(std::move(host));
    return ref;
  }
  DesktopHost& attachDesktopHost(engine::DesktopHostConfig config = {}) {
    auto host = std::make_unique<DesktopHost>(world, std::move(config));
    DesktopHost& ref = *host;
    HostBridge::of(world).attach(std::move(host));
    return ref;
  }
};

TEST_F(HostBridgeTest, WithoutAHostACallFailsLoudly) {
  EXPECT_THROW(HostBridge::of(world).call("ChaPing"), HostError);
  EXPECT_TRUE(log.contains("host: ChaPing failed: no host activity is attached"));
}

TEST_F(HostBridgeTest, TestHostRecordsCallsAndFailsOnRequest) {
  TestHost& host = attachTestHost();
  HostBridge& bridge = HostBridge::of(world);
  bridge.call("InitInter");
  host.fail("GameVideo");
  EXPECT_THROW(bridge.call("GameVideo"), HostError);
  bridge.call("ChaPing");
  host.fail("all");
  EXPECT_THROW(bridge.call("KeFu"), HostError);
  host.pass("all");
  bridge.call("KeFu");
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"InitInter", "GameVideo", "ChaPing", "KeFu", "KeFu"}));
  EXPECT_TRUE(log.contains("host: call InitInter"));
  EXPECT_EQ(log.count("failed: test host was told to fail"), 2);
}

TEST_F(HostBridgeTest, AnswersArriveWithTheNextFrame) {
  attachTestHost();
  HostAnswers* splash = receiver("Splash");
  HostBridge::of(world).answer("Splash", "InitCallback", std::string("0"));
  EXPECT_TRUE(splash->got.empty());
  frames(1);
  EXPECT_EQ(splash->got, std::vector<std::string>{"InitCallback 0"});
  EXPECT_TRUE(log.contains("host: answer Splash.InitCallback \"0\""));
}

TEST_F(HostBridgeTest, AnAnswerToAMissingObjectIsAWarningOnly) {
  attachTestHost();
  HostBridge::of(world).answer("Nobody", "GameVideoCallBack");
  frames(1);
  EXPECT_TRUE(log.contains("no active object named Nobody"));
}

TEST_F(HostBridgeTest, DesktopInitAnswersWithTheConfiguredText) {
  engine::DesktopHostConfig config;
  config.initText = "0";
  attachDesktopHost(config);
  HostAnswers* splash = receiver("Splash");
  HostBridge::of(world).call("InitInter");
  frames(1);
  EXPECT_EQ(splash->got, std::vector<std::string>{"InitCallback 0"});
}

struct CardCase {
  const char* method;
  DesktopHost::CardKind kind;
  const char* title;
};

class DesktopCards : public HostBridgeTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(DesktopCards, EachMethodShowsItsCard) {
  DesktopHost& host = attachDesktopHost();
  HostBridge::of(world).call(GetParam().method);
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(host.card()->kind, GetParam().kind);
  EXPECT_EQ(host.card()->title, GetParam().title);
  EXPECT_EQ(host.card()->method, GetParam().method);
}

INSTANTIATE_TEST_SUITE_P(Methods, DesktopCards,
                         ::testing::Values(CardCase{"ChaPing", DesktopHost::CardKind::Tip, "小提示"},
                                           CardCase{"OnPanelCha", DesktopHost::CardKind::Tip, "小提示"},
                                           CardCase{"GameVideo", DesktopHost::CardKind::Video, "视频广告"},
                                           CardCase{"KeFu", DesktopHost::CardKind::Page, "联系客服"},
                                           CardCase{"YinSi", DesktopHost::CardKind::Page, "隐私政策"},
                                           CardCase{"ZhuXiao", DesktopHost::CardKind::Confirm, "注销"},
                                           CardCase{"QuitM", DesktopHost::CardKind::Confirm, "退出"}),
                         [](const auto& info) { return std::string(info.param.method); });

TEST_F(HostBridgeTest, DesktopRejectsMethodsItDoesNotKnow) {
  attachDesktopHost();
  EXPECT_THROW(HostBridge::of(world).call("Bogus"), HostError);
  EXPECT_TRUE(log.contains("host: Bogus failed: the desktop host has no method Bogus"));
}

TEST_F(HostBridgeTest, TipCardClosesAfterThreeRealSecondsEvenWhileTheGameIsStopped) {
  DesktopHost& host = attachDesktopHost();
  world.time().timeScale = 0.0f;
  HostBridge::of(world).call("OnPanelCha");
  seconds(2.9f);
  EXPECT_NE(host.card(), nullptr);
  seconds(0.2f);
  EXPECT_EQ(host.card(), nullptr);
  EXPECT_EQ(world.time().timeScale, 0.0f);  // the card leaves the game's time alone
}

TEST_F(HostBridgeTest, TipCardClosesOnAClick) {
  DesktopHost& host = attachDesktopHost();
  HostBridge::of(world).call("ChaPing");
  host.dismiss();
  EXPECT_EQ(host.card(), nullptr);
}

TEST_F(HostBridgeTest, VideoPaysOnlyAfterItsFiveSecondsAndCannotBeSkipped) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* shop = receiver("GunSelect");
  HostBridge::of(world).call("GameVideo");
  EXPECT_EQ(DesktopHost::countdownSeconds(host.card()->remaining), 5);
  host.dismiss();
  host.cancel();
  seconds(4.9f);
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(DesktopHost::countdownSeconds(host.card()->remaining), 1);
  EXPECT_TRUE(shop->got.empty());
  seconds(0.2f);
  EXPECT_EQ(host.card(), nullptr);
  frames(1);
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
}

TEST_F(HostBridgeTest, CardsWaitTheirTurn) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* shop = receiver("GunSelect");
  HostBridge::of(world).call("ChaPing");
  HostBridge::of(world).call("GameVideo");
  EXPECT_EQ(host.cardCount(), 2u);
  seconds(3.1f);  // the tip runs out; the video starts only now
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(host.card()->kind, DesktopHost::CardKind::Video);
  seconds(4.8f);
  EXPECT_TRUE(shop->got.empty());
  seconds(0.4f);
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
}

TEST_F(HostBridgeTest, AccountCancellationErasesTheStoreOnlyWhenConfirmed) {
  DesktopHost& host = attachDesktopHost();
  world.store().setInt("Coin", 1500);
  HostBridge::of(world).call("ZhuXiao");
  host.cancel();
  EXPECT_EQ(world.store().getInt("Coin"), 1500);
  HostBridge::of(world).call("ZhuXiao");
  host.confirm();
  EXPECT_FALSE(world.store().hasKey("Coin"));
  ASSERT_NE(host.card(), nullptr);  // and says so
  EXPECT_EQ(host.card()->title, "已注销");
}

TEST_F(HostBridgeTest, QuitAsksAndAnswersOnlyOnYes) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* bridgeObject = receiver("AndroidObj");
  HostBridge::of(world).call("QuitM");
  host.cancel();
  frames(1);
  EXPECT_TRUE(bridgeObject->got.empty());
  HostBridge::of(world).call("QuitM");
  host.confirm();
  frames(1);
  EXPECT_EQ(bridgeObject->got, std::vector<std::string>{"QuitCallBack"});
}

TEST_F(HostBridgeTest, PrivacyPageSaysWhatIsStoredAndWhere) {
  std::string dir = testing_support::makeTempDir("host");
  world.store().open(dir + "/store.db");
  world.store().setInt("Coin", 5);
  DesktopHost& host = attachDesktopHost();
  HostBridge::of(world).call("YinSi");
  const std::string& body = host.card()->body;
  EXPECT_NE(body.find(dir + "/store.db"), std::string::npos) << body;
  EXPECT_NE(body.find("Coin"), std::string::npos) << body;
  EXPECT_NE(body.find("不发送"), std::string::npos) << body;
  world.store().close();
  std::filesystem::remove_all(dir);
}

TEST_F(HostBridgeTest, ACardKeepsClicksOffTheGameUntilItCloses) {
  DesktopHost& host = attachDesktopHost();
  engine::Node* canvas = world.createNode("Canvas");
  canvas->add<engine::Canvas>();
  engine::Node* gameButton = world.createNode("Play", canvas);
  engine::uiRectOf(*gameButton).stretch();
  gameButton->add<engine::Image>();
  int clicks = 0;
  gameButton->add<engine::Button>()->onClick.addListener([&] { ++clicks; });
  frames(1);
  auto& ui = world.service<engine::UiSystem>();
  std::string why;

  HostBridge::of(world).call("ChaPing");
  frames(1);
  EXPECT_FALSE(ui.click(*gameButton, why));
  EXPECT_NE(why.find("HostOverlay"), std::string::npos) << why;
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card"), why)) << why;
  EXPECT_EQ(host.card(), nullptr);
  EXPECT_TRUE(ui.click(*gameButton, why)) << why;
  EXPECT_EQ(clicks, 1);

  // A dialog is answered with its own buttons; a click beside them does not close it.
  world.store().setInt("Coin", 9);
  HostBridge::of(world).call("ZhuXiao");
  frames(1);
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card"), why)) << why;
  ASSERT_NE(host.card(), nullptr);
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card/OK"), why)) << why;
  EXPECT_FALSE(world.store().hasKey("Coin"));
}

TEST_F(HostBridgeTest, ConsoleDrivesTheTestHost) {
  attachTestHost();
  HostAnswers* shop = receiver("GunSelect");
  std::vector<std::string> printed;
  engine::Console console(world, [this] { world.frame(1.0f / 60.0f); });
  console.sink = [&](const std::string& s) { printed.push_back(s); };
  std::istringstream script(
      "host fail ChaPing\n"
      "host send GunSelect GameVideoCallBack\n"
      "host card\n");
  EXPECT_EQ(console.run(script), 1);  // the test host shows no cards
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
  EXPECT_THROW(HostBridge::of(world).call("ChaPing"), HostError);
  EXPECT_TRUE(console.execute("host calls"));
  EXPECT_EQ(printed.back(), "host calls = ChaPing");
}

}  // namespace
