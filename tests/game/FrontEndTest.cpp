/*
 * Checks the screens before a level one by one: splash, main menu, level choice and loading. Most
 * tests put the screen's component on a plain node, run a frame so that it starts, call the method
 * a button would, and read the result from the host's call list, the store or the active scene. A
 * scene change is only requested at first and lands on a later frame, so frames run before the
 * scene's name is read. The screens pass data on through the store and through the static
 * LoadName::LoadNameing, which holds the scene that the loading screen is to open.
 */
#include <gtest/gtest.h>

#include "GameTest.h"
#include "engine/store/KeyValueStore.h"
#include "game/LevelSelect.h"
#include "game/LoadName.h"
#include "game/LoadingManager.h"
#include "game/MainMenu.h"
#include "game/splansh.h"

namespace {

using engine::Node;
using game_test::GameTest;

using SplashTest = GameTest;

// The counts bracket the two seconds at 1/60 s a frame: after 1 + 114 = 115 frames (1.92 s) no
// load is pending, and 8 more bring it to 123 frames (2.05 s), by which time it has been asked
// for.
TEST_F(SplashTest, StartsTheHostAndOpensTheMainMenuTwoSecondsLater) {
  world.createNode("Splash")->add<splansh>();
  frames(1);
  EXPECT_EQ(host->calls(), std::vector<std::string>{"InitInter"});
  EXPECT_TRUE(log.contains("初始化接口"));
  frames(114);  // 1.9 s
  EXPECT_FALSE(world.scenes().loadPending());
  frames(8);
  frames(1);  // the load lands at the start of the next frame
  EXPECT_EQ(world.scenes().activeIndex(), 1);
  EXPECT_EQ(world.scenes().activeName(), "MainMenu");
}

// The first frame starts the splash before the answer is sent; the second gives the answer time to
// arrive before the store is read.
TEST_F(SplashTest, TheHostsStartUpTextIsKeptUnderInit) {
  world.createNode("Splash")->add<splansh>();
  frames(1);
  engine::HostBridge::of(world).answer("Splash", "InitCallback", std::string("0"));
  frames(1);
  EXPECT_EQ(world.store().getString("init"), "0");
}

// The flag separates a key that was never written from one that was; when it is false, the init
// text is not stored.
struct InitRow {
  bool set;
  const char* init;
  const char* label;
};

class ServiceLabel : public GameTest, public ::testing::WithParamInterface<InitRow> {};

// The store and the label are both ready before the menu's first frame, because that frame is the
// only one in which it can write the text.
TEST_P(ServiceLabel, MainMenuNamesItsServiceButtonByTheHostsText) {
  if (GetParam().set) world.store().setString("init", GetParam().init);
  MainMenu* menu = world.createNode("MainMenu")->add<MainMenu>();
  menu->inter_text = label("ServiceLabel");
  frames(1);
  EXPECT_EQ(menu->inter_text->text, GetParam().label);
}

// Only the exact text "0" changes the label. "00" keeps the usual one, so the value is compared as
// text: read as a number, both would be zero.
INSTANTIATE_TEST_SUITE_P(Texts, ServiceLabel,
                         ::testing::Values(InitRow{false, "", "联系客服"}, InitRow{true, "1", "联系客服"},
                                           InitRow{true, "0", "更多精彩"}, InitRow{true, "00", "联系客服"},
                                           InitRow{true, "", "联系客服"}),
                         [](const auto& info) { return info.param.set ? "Init_" + game_test::rowName(info.param.init) : std::string("Absent"); });

struct MenuRow {
  const char* button;
  const char* hostMethod;
};

class MenuServices : public GameTest, public ::testing::WithParamInterface<MenuRow> {};

// The method is called by its text name, and the ASSERT shows that the name is known to the menu.
// The whole call list is compared, so an extra host call fails the test too.
TEST_P(MenuServices, ServiceButtonsCallTheHost) {
  auto* menu = world.createNode("MainMenu")->add<MainMenu>();
  frames(1);
  ASSERT_TRUE(menu->callMethod(GetParam().button));
  EXPECT_EQ(host->calls(), std::vector<std::string>{GetParam().hostMethod});
}

// ZembaZhuXiao is the one method whose name differs from the host's, which is why a row holds both
// names.
INSTANTIATE_TEST_SUITE_P(Buttons, MenuServices,
                         ::testing::Values(MenuRow{"KeFu", "KeFu"}, MenuRow{"YinSi", "YinSi"},
                                           MenuRow{"ZembaZhuXiao", "ZhuXiao"}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(GameTest, MainMenuStartOpensTheShop) {
  auto* menu = world.createNode("MainMenu")->add<MainMenu>();
  frames(1);
  menu->StartGame();
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), "WeaponSelect");
}

class LevelSelectTest : public GameTest {
 protected:
  // Makes five lockable buttons, Level2 to Level6; the first level has no entry, as it is never
  // locked here. The buttons list follows the order of lockList, so position i in unlocked() is
  // level i + 2. The build scope lasts until the return, so the fields are filled in before it
  // ends.
  LevelSelect* build() {
    engine::World::BuildScope scope(world);
    select = world.createNode("LevelSelect")->add<LevelSelect>();
    for (int i = 0; i < 5; ++i) {
      Node* n = world.createNode("Level" + std::to_string(i + 2));
      buttons.push_back(n->add<engine::Button>());
      select->lockList.push_back(n);
    }
    select->juqing = world.createNode("Story");
    select->juqing->setActive(false);
    return select;
  }
  std::vector<bool> unlocked() {
    std::vector<bool> v;
    for (auto* b : buttons) v.push_back(b->interactable);
    return v;
  }
  LevelSelect* select = nullptr;
  std::vector<engine::Button*> buttons;
};

struct AccessRow {
  int levelAcess;
  std::vector<bool> unlocked;
};

class LevelLocks : public LevelSelectTest, public ::testing::WithParamInterface<AccessRow> {};

// The count is stored before the screen is built, since the locks are set by the end of its first
// frame. That start also asks the host for exactly one interstitial.
TEST_P(LevelLocks, LevelAcessOpensThatManyButtonsInOrder) {
  world.store().setInt("LevelAcess", GetParam().levelAcess);
  build();
  frames(1);
  EXPECT_EQ(unlocked(), GetParam().unlocked);
  EXPECT_EQ(host->calls(), std::vector<std::string>{"ChaPing"});
}

// A count of 2 opens Level2 and Level3. The rows with 7 and -3 go past both ends of the five
// buttons: the first opens them all without running over the list, the second opens none.
INSTANTIATE_TEST_SUITE_P(
    Counts, LevelLocks,
    ::testing::Values(AccessRow{0, {false, false, false, false, false}}, AccessRow{2, {true, true, false, false, false}},
                      AccessRow{5, {true, true, true, true, true}}, AccessRow{7, {true, true, true, true, true}},
                      // A hand-edited negative count opens nothing.
                      AccessRow{-3, {false, false, false, false, false}}),
                         [](const auto& info) { return "Access" + game_test::rowName(std::to_string(info.param.levelAcess)); });

// The level picked, 3, is dropped the first time: only the story opens, and neither Cur_Level nor
// a load follows until StartGame, which stores 0. LoadNameing is cleared in between because it is
// static; otherwise "Game" could be left over from another test.
TEST_F(LevelSelectTest, TheFirstChoiceEverOpensTheStoryWhoseButtonStartsLevelZero) {
  build();
  frames(1);
  select->levelSelect(3);
  EXPECT_TRUE(select->juqing->activeSelf());
  EXPECT_EQ(world.store().getInt("FirstJuqing"), 1);
  EXPECT_FALSE(world.store().hasKey("Cur_Level"));
  EXPECT_FALSE(world.scenes().loadPending());
  LoadName::LoadNameing.clear();
  select->StartGame();
  EXPECT_EQ(world.store().getInt("Cur_Level"), 0);
  EXPECT_EQ(LoadName::LoadNameing, "Game");
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), "Loading");
}

// With FirstJuqing already set, the story is skipped and the chosen number is stored unchanged.
// The load goes to the Loading scene, and "Game" is only noted as the one to open next.
TEST_F(LevelSelectTest, LaterChoicesStartTheChosenLevel) {
  world.store().setInt("FirstJuqing", 1);
  build();
  frames(1);
  select->levelSelect(4);
  EXPECT_FALSE(select->juqing->activeSelf());
  EXPECT_EQ(world.store().getInt("Cur_Level"), 4);
  EXPECT_EQ(LoadName::LoadNameing, "Game");
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), "Loading");
}

TEST_F(LevelSelectTest, BackGoesToTheShop) {
  build();
  frames(1);
  select->Back();
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), "WeaponSelect");
}

class LoadingTest : public GameTest {
 protected:
  // The target scene creates a node named Arrived, so a test can tell whether it was really built.
  // The constructor runs once per test, so the scene is registered again each time.
  LoadingTest() {
    engine::Scenes::registerScene("LoadingTestTarget", -1, [](engine::World& w) { w.createNode("Arrived"); });
  }
  // Searched anew at each call, because the Loading scene brings its own manager. percent()
  // dereferences the result, so it may be called only while that manager exists.
  LoadingManager* loading() { return world.findObjectOfType<LoadingManager>(); }
  std::string percent() { return loading()->text->text; }
};

TEST_F(LoadingTest, TheBarEasesToFullAndOnlyThenLetsTheSceneIn) {
  LoadName::LoadNameing = "LoadingTestTarget";
  world.scenes().loadNow(*engine::Scenes::find("Loading"));
  int framesToFull = 0;
  // The limit of 1000 frames keeps a bar that never fills from hanging the test.
  while (world.scenes().activeName() == "Loading" && framesToFull < 1000) {
    frames(1);
    // Must come before percent(): once the scene has changed, its manager is gone.
    if (world.scenes().activeName() != "Loading") break;
    ++framesToFull;
    if (percent() == "100%") break;
  }
  // At 1/60 s a frame the bar passes 99 % after about 4.6 s.
  EXPECT_GE(framesToFull, 270);
  // Together the bounds allow 270 to 280 frames, that is 4.5 to about 4.67 s.
  EXPECT_LE(framesToFull, 280);
  EXPECT_EQ(world.scenes().activeName(), "Loading");  // the load was ready long ago; it waited
  EXPECT_FLOAT_EQ(loading()->slider->value(), 1.0f);
  frames(2);
  EXPECT_EQ(world.scenes().activeName(), "LoadingTestTarget");
}

// The label cuts off and does not round: a bar at 0.637 shows 63%. The expected text is worked out
// from the bar itself, so only the range of 0.5 to 0.7 depends on how fast it eases.
TEST_F(LoadingTest, TheLabelShowsWholePercents) {
  LoadName::LoadNameing = "LoadingTestTarget";
  world.scenes().loadNow(*engine::Scenes::find("Loading"));
  frames(60);
  float v = loading()->slider->value();
  EXPECT_GT(v, 0.5f);
  EXPECT_LT(v, 0.7f);
  EXPECT_EQ(percent(), std::to_string(static_cast<int>(v * 100.0f)) + "%");
}

// Six seconds are longer than the bar needs, so the full bar is not what holds the player here.
// The missing name must show up in the log.
TEST_F(LoadingTest, AnUnknownSceneNameLeavesThePlayerOnTheLoadingScreen) {
  LoadName::LoadNameing = "NoSuchScene";
  world.scenes().loadNow(*engine::Scenes::find("Loading"));
  seconds(6.0f);
  EXPECT_EQ(world.scenes().activeName(), "Loading");
  EXPECT_EQ(percent(), "100%");
  EXPECT_TRUE(log.contains("NoSuchScene"));
}

// This manager stands on a plain node, with a bar and label made by hand, and the active scene is
// not Loading. The bar still runs to 100%, but the target is not opened, so its Arrived node must
// not exist.
TEST_F(LoadingTest, OutsideTheLoadingSceneNothingIsLoaded) {
  LoadName::LoadNameing = "LoadingTestTarget";
  auto* l = world.createNode("Loader")->add<LoadingManager>();
  l->slider = world.createNode("Bar")->add<engine::Slider>();
  l->text = label("Percent");
  seconds(6.0f);
  EXPECT_EQ(l->text->text, "100%");
  EXPECT_NE(world.scenes().activeName(), "LoadingTestTarget");
  EXPECT_EQ(world.find("Arrived"), nullptr);
}

}  // namespace
