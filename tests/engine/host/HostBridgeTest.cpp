/*
 * Checks the path a call takes from the game through HostBridge to an attached host, and the path
 * an answer takes back to a named object in the world. The fixture attaches either a TestHost,
 * which records calls and fails on request, or a DesktopHost, which puts up cards, and keeps a
 * reference to it while the bridge owns it. HostAnswers components stand at the receiving end and
 * log what reaches them. Answers are queued until a frame runs, so the tests step frames or
 * seconds before they look at the log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/host/DesktopHost.h"
#include "engine/host/HostBridge.h"
#include "engine/host/TestHost.h"
#include "engine/input/Input.h"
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
  // One entry per delivered answer, in order of arrival, with the argument appended where there is
  // one. Comparing the whole vector therefore also catches a repeated or unexpected answer.
  std::vector<std::string> got;
  void InitCallback(std::string s) { got.push_back("InitCallback " + s); }
  void GameVideoCallBack() { got.push_back("GameVideoCallBack"); }
  void QuitCallBack() { got.push_back("QuitCallBack"); }
};

}  // namespace

// Answers find their method by string, so these names must match the ones the tests pass to
// answer().
BR_DESCRIBE(HostAnswers) {
  d.method("InitCallback", &HostAnswers::InitCallback);
  d.method("GameVideoCallBack", &HostAnswers::GameVideoCallBack);
  d.method("QuitCallBack", &HostAnswers::QuitCallBack);
}

namespace {

// Shares one world per test, and the receiver and host set-up, with the parameterised suite
// further down.
class HostBridgeTest : public testing_support::WorldTest {
 protected:
  // The node's name is the address that answer() looks up, so it must equal the first argument of
  // the answer under test.
  HostAnswers* receiver(const std::string& name) { return world.createNode(name)->add<HostAnswers>(); }
  TestHost& attachTestHost() {
    auto host = std::make_unique<TestHost>();
    // The reference is taken before the move, since the unique_ptr is empty afterwards. The host
    // itself stays where it is, so the reference holds for as long as the bridge owns it.
    TestHost& ref = *host;
    HostBridge::of(world).attach(std::move(host));
    return ref;
  }
  // A desktop host with one method per kind of card: a three-second tip, a five-second video
  // that answers the shop when it has played, a page, and a dialog that erases the store.
  DesktopHost& attachDesktopHost() {
    auto host = std::make_unique<DesktopHost>(world);
    using K = DesktopHost::CardKind;
    // The lambda runs when the bridge is called with this name and does no more than queue a card;
    // the card's own callbacks run later.
    host->setMethod("Tip", [](DesktopHost& h) {
      h.push({.kind = K::Tip, .method = "Tip", .title = "Tip", .remaining = 3.0f, .cancelLabel = "OK"});
    });
    host->setMethod("Video", [](DesktopHost& h) {
      // The world is captured by reference because onFinished runs seconds after this lambda has
      // returned.
      engine::World& w = h.world();
      h.push({.kind = K::Video, .method = "Video", .title = "Video", .remaining = 5.0f,
              .onFinished = [&w] { HostBridge::of(w).answer("GunSelect", "GameVideoCallBack"); }});
    });
    host->setMethod("Page", [](DesktopHost& h) {
      h.push({.kind = K::Page, .method = "Page", .title = "Page", .body = "text", .cancelLabel = "Close"});
    });
    host->setMethod("Erase", [](DesktopHost& h) {
      // Erasing hangs on onConfirm alone, so closing the dialog in another way leaves the store as
      // it was.
      h.push({.kind = K::Confirm, .method = "Erase", .title = "Erase?", .confirmLabel = "Yes", .cancelLabel = "No",
              .onConfirm = [&h] { h.world().store().deleteAll(); }});
    });
    DesktopHost& ref = *host;
    HostBridge::of(world).attach(std::move(host));
    return ref;
  }
};

// A failed call must show twice: as an exception for the caller and as a log line that names the
// method.
TEST_F(HostBridgeTest, WithoutAHostACallFailsLoudly) {
  EXPECT_THROW(HostBridge::of(world).call("ChaPing"), HostError);
  EXPECT_TRUE(log.contains("host: ChaPing failed: no host activity is attached"));
}

TEST_F(HostBridgeTest, TestHostRecordsCallsAndFailsOnRequest) {
  TestHost& host = attachTestHost();
  HostBridge& bridge = HostBridge::of(world);
  bridge.call("InitInter");
  // A failure set by method name stays with that method: ChaPing still passes right after
  // GameVideo has thrown.
  host.fail("GameVideo");
  EXPECT_THROW(bridge.call("GameVideo"), HostError);
  bridge.call("ChaPing");
  host.fail("all");
  EXPECT_THROW(bridge.call("KeFu"), HostError);
  // Lifts the failure set for all methods, so the same KeFu call that threw a moment ago now goes
  // through.
  host.pass("all");
  bridge.call("KeFu");
  // Calls are recorded before they fail, so GameVideo and the first KeFu are in the list, and KeFu
  // appears twice.
  EXPECT_EQ(host.calls(), (std::vector<std::string>{"InitInter", "GameVideo", "ChaPing", "KeFu", "KeFu"}));
  EXPECT_TRUE(log.contains("host: call InitInter"));
  EXPECT_EQ(log.count("failed: test host was told to fail"), 2);
}

TEST_F(HostBridgeTest, AnswersArriveWithTheNextFrame) {
  attachTestHost();
  HostAnswers* splash = receiver("Splash");
  HostBridge::of(world).answer("Splash", "InitCallback", std::string("0"));
  // Still empty, because answer() only queues. Game code is not entered from inside the host's
  // call.
  EXPECT_TRUE(splash->got.empty());
  frames(1);
  EXPECT_EQ(splash->got, std::vector<std::string>{"InitCallback 0"});
  EXPECT_TRUE(log.contains("host: answer Splash.InitCallback \"0\""));
}

// Nobody may be listening when an answer arrives, for instance after a scene change, so the frame
// that delivers it must run through without throwing.
TEST_F(HostBridgeTest, AnAnswerToAMissingObjectIsAWarningOnly) {
  attachTestHost();
  HostBridge::of(world).answer("Nobody", "GameVideoCallBack");
  frames(1);
  EXPECT_TRUE(log.contains("no active object named Nobody"));
}

TEST_F(HostBridgeTest, DesktopRejectsMethodsNobodySet) {
  attachDesktopHost();
  EXPECT_THROW(HostBridge::of(world).call("Bogus"), HostError);
  EXPECT_TRUE(log.contains("host: Bogus failed: the desktop host has no method Bogus"));
}

TEST_F(HostBridgeTest, TipCardClosesAfterThreeRealSecondsEvenWhileTheGameIsStopped) {
  DesktopHost& host = attachDesktopHost();
  world.time().timeScale = 0.0f;
  HostBridge::of(world).call("Tip");
  // Stops 0.1 seconds short of the tip's 3.0; the next step reaches 3.1. The margin on both sides
  // absorbs the rounding of whole frames. With timeScale at 0, a countdown in game time would
  // never end.
  seconds(2.9f);
  EXPECT_NE(host.card(), nullptr);
  seconds(0.2f);
  EXPECT_EQ(host.card(), nullptr);
  EXPECT_EQ(world.time().timeScale, 0.0f);  // the card leaves the game's time alone
}

TEST_F(HostBridgeTest, TipCardClosesOnAClick) {
  DesktopHost& host = attachDesktopHost();
  HostBridge::of(world).call("Tip");
  host.dismiss();
  // The card is gone at once, with no frame in between.
  EXPECT_EQ(host.card(), nullptr);
}

TEST_F(HostBridgeTest, AVideoAnswersOnlyAfterItsTimeAndCannotBeSkipped) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* shop = receiver("GunSelect");
  HostBridge::of(world).call("Video");
  // The countdown shown is rounded up: 5.0 seconds left reads 5, and about 0.1 seconds left still
  // reads 1, so a video that is playing does not show 0.
  EXPECT_EQ(DesktopHost::countdownSeconds(host.card()->remaining), 5);
  // Neither a click nor cancel() may end a video. Had one of them worked, the card would be
  // missing after the 4.9 seconds below.
  host.dismiss();
  host.cancel();
  seconds(4.9f);
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(DesktopHost::countdownSeconds(host.card()->remaining), 1);
  EXPECT_TRUE(shop->got.empty());
  seconds(0.2f);
  EXPECT_EQ(host.card(), nullptr);
  // The video ends during the step above, and its answer then needs a frame to be delivered.
  frames(1);
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
}

TEST_F(HostBridgeTest, CardsWaitTheirTurn) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* shop = receiver("GunSelect");
  HostBridge::of(world).call("Tip");
  HostBridge::of(world).call("Video");
  // The count includes the card on screen as well as the one waiting behind it.
  EXPECT_EQ(host.cardCount(), 2u);
  seconds(3.1f);  // the tip runs out; the video starts only now
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(host.card()->kind, DesktopHost::CardKind::Video);
  // 7.9 seconds in all. Had the video counted down behind the tip, it would have paid at 5;
  // starting after the tip it ends at about 8, which the next step passes at 8.3.
  seconds(4.8f);
  EXPECT_TRUE(shop->got.empty());
  seconds(0.4f);
  EXPECT_EQ(shop->got, std::vector<std::string>{"GameVideoCallBack"});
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

  HostBridge::of(world).call("Tip");
  frames(1);
  // The click is refused, and the reason names what lies on top of the button.
  EXPECT_FALSE(ui.click(*gameButton, why));
  EXPECT_NE(why.find("HostOverlay"), std::string::npos) << why;
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card"), why)) << why;
  EXPECT_EQ(host.card(), nullptr);
  // No frame has run since the card closed, so the game must be reachable again at once.
  EXPECT_TRUE(ui.click(*gameButton, why)) << why;
  EXPECT_EQ(clicks, 1);

  // A dialog is answered with its own buttons; a click beside them does not close it.
  world.store().setInt("Coin", 9);
  HostBridge::of(world).call("Erase");
  frames(1);
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card"), why)) << why;
  ASSERT_NE(host.card(), nullptr);
  // The path uses the button object's name, OK, although its label reads "Yes". The confirm action
  // runs within the click, so the store can be checked straight away.
  ASSERT_TRUE(ui.click(*world.find("HostOverlay/Card/OK"), why)) << why;
  EXPECT_FALSE(world.store().hasKey("Coin"));
}

TEST_F(HostBridgeTest, ConsoleDrivesTheTestHost) {
  attachTestHost();
  HostAnswers* shop = receiver("GunSelect");
  std::vector<std::string> printed;
  // The console gets a callback for stepping the world, which is why this test never calls
  // frames() itself.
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
  // Only real calls are listed. The failed ChaPing is there, while the fail and send commands
  // leave no entry.
  EXPECT_EQ(printed.back(), "host calls = ChaPing");
}

// Escape backs out of the card on screen, whatever its kind, and runs nothing: a cancelled
// dialog erases nothing and a video closed early pays nothing. The press is the card's alone.
struct BackCase {
  // Passed to the bridge as the method to call, and also used as the name of the test instance.
  const char* method;
};

class DesktopBack : public HostBridgeTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(DesktopBack, EscapeClosesTheCardRunningNothingAndKeepsThePressFromTheGame) {
  DesktopHost& host = attachDesktopHost();
  HostAnswers* shop = receiver("GunSelect");
  world.store().setInt("Coin", 9);
  HostBridge::of(world).call(GetParam().method);
  frames(1);
  ASSERT_NE(host.card(), nullptr);
  world.input().feedKey(engine::Key::Escape, true);
  frames(1);
  EXPECT_EQ(host.card(), nullptr);
  // findAny also finds inactive nodes. The overlay is hidden when the last card closes, not
  // destroyed.
  ASSERT_NE(world.findAny("HostOverlay"), nullptr);
  EXPECT_FALSE(world.findAny("HostOverlay")->activeSelf());
  EXPECT_FALSE(world.input().keyDown(engine::Key::Escape)) << "the game beneath does not see the press";
  world.input().feedKey(engine::Key::Escape, false);
  // Longer than the tip's 3 and the video's 5 seconds, so a countdown that survived the closing
  // would have fired by now. The extra frame would deliver its answer.
  seconds(6.0f);
  frames(1);
  EXPECT_TRUE(shop->got.empty());
  EXPECT_EQ(world.store().getInt("Coin"), 9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DesktopBack,
                         ::testing::Values(BackCase{"Tip"}, BackCase{"Page"}, BackCase{"Video"}, BackCase{"Erase"}),
                         [](const auto& info) { return std::string(info.param.method); });

TEST_F(HostBridgeTest, EscapeClosesOneCardAtATimeAndIsTheGamesWithoutOne) {
  DesktopHost& host = attachDesktopHost();
  HostBridge::of(world).call("Page");
  HostBridge::of(world).call("Erase");
  frames(1);
  // One press with two cards queued: Page closes and Erase moves up within the same frame.
  world.input().feedKey(engine::Key::Escape, true);
  frames(1);
  ASSERT_NE(host.card(), nullptr);
  EXPECT_EQ(host.card()->method, "Erase") << "the next card comes up";
  // Held, the press closes nothing more.
  frames(3);
  EXPECT_NE(host.card(), nullptr);
  // The key has to be let go, and a frame run, before the next feed counts as a new press.
  world.input().feedKey(engine::Key::Escape, false);
  frames(1);
  world.input().feedKey(engine::Key::Escape, true);
  frames(1);
  EXPECT_EQ(host.card(), nullptr);
  world.input().feedKey(engine::Key::Escape, false);
  frames(1);
  world.input().feedKey(engine::Key::Escape, true);
  frames(1);
  EXPECT_TRUE(world.input().keyDown(engine::Key::Escape)) << "with no card up the press is the game's";
}

}  // namespace
