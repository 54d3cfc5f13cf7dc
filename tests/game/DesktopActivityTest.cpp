// The game's host activity on the desktop: what each method of the phone's activity shows
// there, and whom it answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/host/DesktopHost.h"
#include "engine/host/HostBridge.h"
#include "engine/store/KeyValueStore.h"
#include "game/DesktopActivity.h"
#include "support/TestWorld.h"

using engine::DesktopHost;
using engine::HostBridge;

namespace {

// Stands in for the game's objects that the host answers.
class DesktopAnswers : public engine::Component {
  // Handlers append to one list, so a single comparison shows which were answered, how often, in
  // what order and with what text.
  BR_COMPONENT(DesktopAnswers)
 public:
  std::vector<std::string> got;
  void InitCallback(std::string s) { got.push_back("InitCallback " + s); }
  void GameVideoCallBack() { got.push_back("GameVideoCallBack"); }
  void QuitCallBack() { got.push_back("QuitCallBack"); }
};
// The host names an object and a method as strings, so each handler is registered under the exact
// text that the activity answers with.
BR_DESCRIBE(DesktopAnswers) {
  d.method("InitCallback", &Self::InitCallback);
  d.method("GameVideoCallBack", &Self::GameVideoCallBack);
  d.method("QuitCallBack", &Self::QuitCallBack);
}

class DesktopActivityTest : public testing_support::WorldTest {
 protected:
  // The node's name is the address of the answer. The tests pick the one that belongs to the call:
  // Splash for InitInter, GunSelect for GameVideo, AndroidObj for QuitM.
  DesktopAnswers* receiver(const std::string& name) { return world.createNode(name)->add<DesktopAnswers>(); }
  // The bridge takes over the host, so the pointer is taken before the move; the returned
  // reference is good only while the bridge keeps that host. The static_cast relies on
  // makeDesktopActivity building a DesktopHost.
  DesktopHost& attachDesktopActivity(DesktopActivityConfig config = {}) {
    auto host = makeDesktopActivity(world, std::move(config));
    auto* desk = static_cast<DesktopHost*>(host.get());
    HostBridge::of(world).attach(std::move(host));
    return *desk;
  }
};

// The receiver is in place before InitInter goes out, and a frame runs before the check to give
// the answer time to arrive.
TEST_F(DesktopActivityTest, DesktopInitAnswersWithTheConfiguredText) {
  attachDesktopActivity({.initText = "0"});
  DesktopAnswers* splash = receiver("Splash");
  HostBridge::of(world).call("InitInter");
  frames(1);
  EXPECT_EQ(splash->got, std::vector<std::string>{"InitCallback 0"});
}


struct CardCase {
  const char* method;
  DesktopHost::CardKind kind;
  const char* title;
};

class DesktopCards : public DesktopActivityTest, public ::testing::WithParamInterface<CardCase> {};

// The host is new for each row, so the card found is the one this call put up. The ASSERT ends the
// test before a missing card is dereferenced.
TEST_P(DesktopCards, EachMethodShowsItsCard) {
  DesktopHost& host = attachDesktopActivity();
  HostBridge::of(world).call(GetParam().method);
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(host.card()->kind, GetParam().kind);
  EXPECT_EQ(host.card()->title, GetParam().title);
  EXPECT_EQ(host.card()->method, GetParam().method);
}

// ChaPing and OnPanelCha share one kind and title, so only the method field tells their cards
// apart. The method also names the test case, so it must stay unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Methods, DesktopCards,
                         ::testing::Values(CardCase{"ChaPing", DesktopHost::CardKind::Tip, "小提示"},
                                           CardCase{"OnPanelCha", DesktopHost::CardKind::Tip, "小提示"},
                                           CardCase{"GameVideo", DesktopHost::CardKind::Video, "视频广告"},
                                           CardCase{"KeFu", DesktopHost::CardKind::Page, "联系客服"},
                                           CardCase{"YinSi", DesktopHost::CardKind::Page, "隐私政策"},
                                           CardCase{"ZhuXiao", DesktopHost::CardKind::Confirm, "注销"},
                                           CardCase{"QuitM", DesktopHost::CardKind::Confirm, "退出"}),
                         [](const auto& info) { return std::string(info.param.method); });


// Cancelling must leave the 1500 coins as they were. After confirming, the key itself must be
// gone, which hasKey shows and a value read as zero would not.
TEST_F(DesktopActivityTest, AccountCancellationErasesTheStoreOnlyWhenConfirmed) {
  DesktopHost& host = attachDesktopActivity();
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

// The cancelled round runs first and must leave the list empty after a frame, so the one
// QuitCallBack at the end can only come from the confirmation.
TEST_F(DesktopActivityTest, QuitAsksAndAnswersOnlyOnYes) {
  DesktopHost& host = attachDesktopActivity();
  DesktopAnswers* bridgeObject = receiver("AndroidObj");
  HostBridge::of(world).call("QuitM");
  host.cancel();
  frames(1);
  EXPECT_TRUE(bridgeObject->got.empty());
  HostBridge::of(world).call("QuitM");
  host.confirm();
  frames(1);
  EXPECT_EQ(bridgeObject->got, std::vector<std::string>{"QuitCallBack"});
}

// The store is opened on a file in a temporary directory so that the page has a real path to show.
// It is closed before the directory is removed, so that the file is no longer in use.
TEST_F(DesktopActivityTest, PrivacyPageSaysWhatIsStoredAndWhere) {
  std::string dir = testing_support::makeTempDir("host");
  world.store().open(dir + "/store.db");
  world.store().setInt("Coin", 5);
  DesktopHost& host = attachDesktopActivity();
  HostBridge::of(world).call("YinSi");
  // This is a reference into the card, so the card has to stay up until the last check has read
  // it.
  const std::string& body = host.card()->body;
  EXPECT_NE(body.find(dir + "/store.db"), std::string::npos) << body;
  EXPECT_NE(body.find("Coin"), std::string::npos) << body;
  EXPECT_NE(body.find("不发送"), std::string::npos) << body;
  world.store().close();
  std::filesystem::remove_all(dir);
}


// The checks sit on both sides of the five seconds: nothing has come at 4.9 s, and at 5.1 s plus
// one frame there is exactly one answer.
TEST_F(DesktopActivityTest, TheVideoPaysTheShopAfterItsFiveSeconds) {
  DesktopHost& host = attachDesktopActivity();
  DesktopAnswers* shop = receiver("GunSelect");
  HostBridge::of(world).call("GameVideo");
  EXPECT_EQ(DesktopHost::countdownSeconds(host.card()->remaining), 5);
  seconds(4.9f);
  EXPECT_TRUE(shop->got.empty());
  seconds(0.2f);
  frames(1);
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
}

// The first text is copied because its card is gone after 3.1 s. The second tip is asked for
// through the other method and must still differ.
TEST_F(DesktopActivityTest, TipsTakeTurnsAndCloseAfterThreeSeconds) {
  DesktopHost& host = attachDesktopActivity();
  HostBridge::of(world).call("ChaPing");
  std::string first = host.card()->body;
  seconds(3.1f);
  EXPECT_EQ(host.card(), nullptr);
  HostBridge::of(world).call("OnPanelCha");
  EXPECT_NE(host.card()->body, first);
}

// An unknown name gives null and not some default host, so a caller has to check the result.
TEST(DesktopActivityKinds, TheCommandLineNamesAHostActivity) {
  engine::World world;
  EXPECT_EQ(makeHostActivity("desktop", world)->kind(), "desktop");
  EXPECT_EQ(makeHostActivity("test", world)->kind(), "test");
  EXPECT_EQ(makeHostActivity("phone", world), nullptr);
}

}  // namespace

// An interstitial asked for while a tip is up or waiting adds no card: a player who pauses and
// plays on three times in a row does not sit through three tips over the running game.
TEST_F(DesktopActivityTest, ATipIsNotQueuedBehindAnotherTip) {
  // No frames run here, so no tip can time out between the calls. The count goes 1 after three
  // requests, 2 with the page, still 2 after another tip, 0 after two dismissals and 1 again.
  DesktopHost& host = attachDesktopActivity({.tipSeconds = 3.0f});
  for (int i = 0; i < 3; ++i) HostBridge::of(world).call("OnPanelCha");
  EXPECT_EQ(host.cardCount(), 1u);
  HostBridge::of(world).call("KeFu");
  HostBridge::of(world).call("ChaPing");
  EXPECT_EQ(host.cardCount(), 2u) << "a page waits its turn; a tip stays single";
  host.dismiss();
  host.dismiss();
  EXPECT_EQ(host.cardCount(), 0u);
  HostBridge::of(world).call("ChaPing");
  EXPECT_EQ(host.cardCount(), 1u) << "once the tip is gone the next one shows";
}
