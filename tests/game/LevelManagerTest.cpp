/*
 * Runs the level manager on a small hand-built level and checks what it does to the boss, the
 * panels, the clock, the stored coins and unlocks, and the host. `buildLevel` wires the parts,
 * `start` stores the level number before building, and `running` also gets past the start panel,
 * which holds time at 0. Tests then call the manager directly and read the results from the store,
 * the labels and the host's recorded calls. The last tests go through the callback table instead,
 * by which hits, death and the inventory reach the game.
 */
#include <gtest/gtest.h>

#include "GameTest.h"
#include "common/GameCallbacks.h"
#include "engine/store/KeyValueStore.h"
#include "game/NewGameManager.h"
#include "game/SavaDataMgr.h"
#include "engine/render/PostProcessVolume.h"

namespace {

using Brantwell::QFX::Scripts::InventoryManager;
using engine::Node;
using game_test::GameTest;

// The scene's own settings, which the level table overwrites or leaves alone.
constexpr float kSceneHealth = 111, kSceneSpeed = 9, kSceneDogMin = 1, kSceneDogMax = 2, kSceneFlyMin = 3, kSceneFlyMax = 4;

// Plain pointers into a built level, for the tests to look at. The world owns the nodes, so a
// pointer is good only until its node is destroyed or its scene is left.
struct Level {
  NewGameManager* gm = nullptr;
  BossMgr* boss = nullptr;
  InventoryManager* inventory = nullptr;
  Node *pause = nullptr, *win = nullptr, *lose = nullptr, *mask = nullptr, *damage = nullptr, *start = nullptr;
  engine::Text *coins = nullptr, *time = nullptr, *rewardLevel = nullptr, *rewardTime = nullptr;
};

// The manager wakes when the scope closes on return, so the caller gets a level whose stored
// number has already been applied, without running a frame.
Level buildLevel(engine::World& w) {
  // Everything is wired before the level manager wakes, as a scene load does it.
  engine::World::BuildScope scope(w);
  Level l;
  Node* gmNode = w.createNode("GameManager");
  l.gm = gmNode->add<NewGameManager>();
  l.boss = w.createNode("Boss")->add<BossMgr>();
  l.boss->Bosshealth = l.boss->BossMaxHealth = kSceneHealth;
  l.boss->BossSpeed = kSceneSpeed;
  // The opposite of what level 0 sets, so its row in the table shows both flags being written.
  l.boss->CreatFly = true;
  l.boss->CreatDog = false;
  l.inventory = w.createNode("Player")->add<InventoryManager>();
  l.gm->Boss = l.boss;
  l.gm->inventoryManager = l.inventory;
  l.gm->DogMin = kSceneDogMin;
  l.gm->DogMax = kSceneDogMax;
  l.gm->FlyMin = kSceneFlyMin;
  l.gm->FlyMax = kSceneFlyMax;
  // The parent is switched off before the weapons are made under it, so they are never active in
  // the scene as templates.
  Node* templates = w.createNode("Templates");
  templates->setActive(false);
  l.gm->weaponinit = w.createNode("Pistol", templates);
  l.gm->Bomb = w.createNode("HandGrenade", templates);
  // The names count from 1 like the store's keys while the list counts from 0: index 1 is "Shop2",
  // bought through "Weapon02".
  for (int i = 0; i < 5; ++i) l.gm->WeaponList[static_cast<size_t>(i)] = w.createNode("Shop" + std::to_string(i + 1), templates);
  auto panel = [&](const char* name) { return w.createNode(name); };
  auto text = [&](const char* name) { return w.createNode(name)->add<engine::Text>(); };
  l.gm->PausePanel = l.pause = panel("PausePanel");
  l.gm->WinPanel = l.win = panel("WinPanel");
  l.gm->LosePanel = l.lose = panel("LosePanel");
  l.gm->Mask = l.mask = panel("Mask");
  l.gm->DamagePanel = l.damage = panel("DamagePanel");
  l.gm->StartGame = l.start = panel("StartGame");
  // The start panel is hidden too, so finding it up after the first frame proves that the manager
  // opened it. The mask is left out; the manager hides it in that same frame.
  for (Node* n : {l.pause, l.win, l.lose, l.damage, l.start}) n->setActive(false);
  l.gm->Jifen_text = l.coins = text("Coins");
  l.gm->Time_text = l.time = text("Time");
  l.gm->reward_level = l.rewardLevel = text("RewardLevel");
  l.gm->reward_time = l.rewardTime = text("RewardTime");
  return l;
}

class LevelManagerTest : public GameTest {
 protected:
  // The number has to be stored before the level is built, because the manager reads it as it
  // wakes.
  Level start(int storedLevel) {
    world.store().setInt("Cur_Level", storedLevel);
    return buildLevel(world);
  }
  // The start panel closed and one frame run, so the frame's time step is a normal one.
  Level running(int storedLevel) {
    // The first frame puts up the start panel and stops time, so the panel can only be closed
    // after it.
    Level l = start(storedLevel);
    frames(1);
    l.gm->CloseStart();
    frames(1);
    return l;
  }
  int coins() { return world.store().getInt("Coin"); }
};

// What one stored level number should leave on the boss and the manager. The scene's own numbers
// differ from the values the levels set, so a field left alone can be told from one that was
// written.
struct LevelRow {
  int level;
  const char* line;  // the level's own log line, or nullptr
  float health, speed;
  bool flyers, dogs;
  float dogMin, dogMax, flyMin, flyMax;
};

class LevelTable : public LevelManagerTest, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(LevelTable, StoredLevelSetsUpTheBossAndTheSpawns) {
  const LevelRow& row = GetParam();
  // Only lines logged while the level is set up may count in the comparison below.
  log.clear();
  Level l = start(row.level);
  EXPECT_EQ(l.boss->Bosshealth, row.health);
  EXPECT_EQ(l.boss->BossMaxHealth, row.health);
  EXPECT_FLOAT_EQ(l.boss->BossSpeed, row.speed);
  EXPECT_EQ(l.boss->CreatFly, row.flyers);
  EXPECT_EQ(l.boss->CreatDog, row.dogs);
  EXPECT_EQ(l.gm->DogMin, row.dogMin);
  EXPECT_EQ(l.gm->DogMax, row.dogMax);
  EXPECT_EQ(l.gm->FlyMin, row.flyMin);
  EXPECT_EQ(l.gm->FlyMax, row.flyMax);
  ASSERT_FALSE(log.lines().empty());
  std::vector<std::string> lines;
  // The stand-in boss warns about the scene parts it lacks; the level's own lines are info lines.
  for (auto& line : log.lines())
    if (line.level == engine::LogLevel::Info) lines.push_back(line.text);
  // The first line carries the stored number whatever it is, even 99. Levels 1 to 5 add a line of
  // their own, which counts from one: stored 1 gives "当前关卡1" and then "第二关".
  std::vector<std::string> want{"当前关卡" + std::to_string(row.level)};
  if (row.line) want.push_back(row.line);
  EXPECT_EQ(lines, want);
}

// -1 and 6 are the nearest numbers outside the known levels 0 to 5. `rowName` turns the minus sign
// into letters, since a test name may not hold one: -1 becomes "Levelminus1".
INSTANTIATE_TEST_SUITE_P(
    Levels, LevelTable,
    ::testing::Values(
        // Level 0 keeps the scene's flyer bounds; its flyers are off.
        LevelRow{0, nullptr, 400, 0.3f, false, true, 5, 9, kSceneFlyMin, kSceneFlyMax},
        LevelRow{1, "第二关", 800, 0.32f, true, true, 7, 14, 8, 15},
        LevelRow{2, "第三关", 1200, 0.35f, true, true, 6, 15, 5, 12},
        LevelRow{3, "第四关", 1600, 0.45f, true, true, 6, 12, 10, 13},
        LevelRow{4, "第五关", 1800, 0.3f, true, true, 4, 13, 7, 10},
        LevelRow{5, "第六关", 1800, 0.32f, true, true, 10, 18, 4, 9},
        // Any other number leaves everything as the scene set it.
        LevelRow{-1, nullptr, kSceneHealth, kSceneSpeed, true, false, kSceneDogMin, kSceneDogMax, kSceneFlyMin, kSceneFlyMax},
        LevelRow{6, nullptr, kSceneHealth, kSceneSpeed, true, false, kSceneDogMin, kSceneDogMax, kSceneFlyMin, kSceneFlyMax},
        LevelRow{99, nullptr, kSceneHealth, kSceneSpeed, true, false, kSceneDogMin, kSceneDogMax, kSceneFlyMin, kSceneFlyMax}),
                         [](const auto& info) { return "Level" + game_test::rowName(std::to_string(info.param.level)); });

TEST_F(LevelManagerTest, BoughtWeaponsJoinTheStartingWeaponAndTheGrenade) {
  world.store().setInt("Weapon02", 1);
  world.store().setInt("Weapon04", 1);
  world.store().setInt("Weapon05", 2);  // only 1 means bought
  Level l = start(0);
  frames(1);
  // The order of the children is part of the check: the starting weapon, the grenade, then the
  // bought weapons by rising shop number.
  std::vector<std::string> order;
  for (Node* ch : l.inventory->node().children()) order.push_back(ch->name);
  EXPECT_EQ(order, (std::vector<std::string>{"Pistol", "HandGrenade", "Shop2", "Shop4"}));
  // Names of the weapons in one inventory slot. A bought weapon goes to the slot of its shop
  // number, with the starting weapon in 0 and the grenade in 7.
  auto held = [&](int slot) {
    std::vector<std::string> names;
    for (auto& e : l.inventory->slots[static_cast<size_t>(slot)].weaponSlotInGame) names.push_back(e.weapon->name);
    return names;
  };
  EXPECT_EQ(held(0), std::vector<std::string>{"Pistol"});
  EXPECT_EQ(held(7), std::vector<std::string>{"HandGrenade"});
  EXPECT_EQ(held(2), std::vector<std::string>{"Shop2"});
  EXPECT_EQ(held(4), std::vector<std::string>{"Shop4"});
  // Slot 5 belongs here although its key exists, because the stored 2 does not count as bought.
  for (int empty : {1, 3, 5, 6}) EXPECT_TRUE(held(empty).empty()) << empty;
}

TEST_F(LevelManagerTest, TheGameWaitsBehindTheStartPanel) {
  world.store().setInt("Coin", 1234);
  Level l = start(0);
  l.mask->setActive(true);
  frames(1);
  EXPECT_FALSE(l.mask->activeSelf());
  EXPECT_TRUE(l.start->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0.0f);
  // Three seconds behind the panel leave the clock at 0, but the coin label is filled in all the
  // same: the HUD is refreshed while time stands still.
  seconds(3.0f);
  EXPECT_EQ(l.time->text, "0");
  EXPECT_EQ(l.coins->text, "1234");
  l.gm->CloseStart();
  EXPECT_FALSE(l.start->activeSelf());
  EXPECT_EQ(world.time().timeScale, 1.0f);
  seconds(2.5f);
  // The label shows whole seconds, so 2.5 s reads as 2.
  EXPECT_EQ(l.time->text, "2");
}

struct BonusRow {
  float seconds;
  const char* text;
  int coins;
};

class WinBonus : public LevelManagerTest, public ::testing::WithParamInterface<BonusRow> {};

// Under 30 s pays 2000, under 60 s 1000, under 120 s 500, and anything longer 100; a time exactly
// on a limit gets the lower bonus. From 50 coins, a win at 59.5 s leaves 50 + 1000 + 1000 = 2050.
TEST_P(WinBonus, AWinPaysTheLevelRewardAndTheTimeBonus) {
  world.store().setInt("Coin", 50);
  Level l = running(0);
  // Set right before the win with no frame between, so that 29.9 is not carried over its limit by
  // a time step.
  l.gm->timer = GetParam().seconds;
  l.gm->GameWin();
  EXPECT_EQ(l.rewardLevel->text, "+1000");
  EXPECT_EQ(l.rewardTime->text, GetParam().text);
  EXPECT_EQ(coins(), 50 + 1000 + GetParam().coins);
  EXPECT_TRUE(l.win->activeSelf());
  EXPECT_TRUE(l.mask->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0.0f);
  EXPECT_EQ(host->calls().back(), "OnPanelCha");
}

INSTANTIATE_TEST_SUITE_P(Times, WinBonus,
                         ::testing::Values(BonusRow{0.0f, "+2000", 2000}, BonusRow{29.9f, "+2000", 2000},
                                           BonusRow{30.0f, "+1000", 1000}, BonusRow{59.5f, "+1000", 1000},
                                           BonusRow{60.0f, "+500", 500}, BonusRow{119.0f, "+500", 500},
                                           BonusRow{120.0f, "+100", 100}, BonusRow{5000.0f, "+100", 100}),
                         [](const auto& info) { return "At" + game_test::rowName(engine::formatFloat(info.param.seconds)) + "s"; });

// One win: the level, the value its flag holds beforehand, and how much the unlock count should
// grow.
struct FirstWinRow {
  int level;
  int flagBefore;
  const char* flag;  // the level's first-win flag, nullptr when it has none
  int unlocks;
};

class FirstWin : public LevelManagerTest, public ::testing::WithParamInterface<FirstWinRow> {};

TEST_P(FirstWin, OnlyTheFirstWinOfLevelsZeroToFourUnlocksTheNext) {
  const FirstWinRow& row = GetParam();
  // Starting from 2 rather than 0 shows that the win adds to the count: a first win gives 3, a
  // repeated one leaves 2.
  world.store().setInt("LevelAcess", 2);
  if (row.flag) world.store().setInt(row.flag, row.flagBefore);
  Level l = running(row.level);
  l.gm->GameWin();
  EXPECT_EQ(world.store().getInt("LevelAcess"), 2 + row.unlocks);
  if (row.flag) {
    EXPECT_EQ(world.store().getInt(row.flag), 1);
  }
  // A win may touch only its own level's flag. `hasKey` is stricter than reading the value,
  // because a flag written as 0 would be caught as well.
  for (const char* key : {"level01only", "level02only", "level03only", "level04only", "level05only"}) {
    if (!row.flag || std::string(key) != row.flag) {
      EXPECT_FALSE(world.store().hasKey(key)) << key;
    }
  }
  // The level has run for only a frame or so, so the win pays 1000 plus the top time bonus of
  // 2000.
  EXPECT_EQ(coins(), 3000);  // the coins come either way
}

INSTANTIATE_TEST_SUITE_P(Levels, FirstWin,
                         ::testing::Values(FirstWinRow{0, 0, "level01only", 1}, FirstWinRow{1, 0, "level02only", 1},
                                           FirstWinRow{2, 0, "level03only", 1}, FirstWinRow{3, 0, "level04only", 1},
                                           FirstWinRow{4, 0, "level05only", 1}, FirstWinRow{2, 1, "level03only", 0},
                                           FirstWinRow{5, 0, nullptr, 0}, FirstWinRow{7, 0, nullptr, 0},
                                           FirstWinRow{-2, 0, nullptr, 0}),
                         [](const auto& info) {
                           // Level 2 is in the table twice, and test names must be unique: the
                           // suffix gives "Level2" and "Level2_WonBefore".
                           return "Level" + game_test::rowName(std::to_string(info.param.level)) +
                                  (info.param.flagBefore ? "_WonBefore" : "");
                         });

// The first win sets the flag and raises the count from 0 to 1. The second finds the flag set and
// adds only its 3000 coins; the clock still stands under 30 s, so the bonus is the same.
TEST_F(LevelManagerTest, ASecondWinPaysAgainButUnlocksNothingMore) {
  Level l = running(2);
  l.gm->GameWin();
  l.gm->GameWin();
  EXPECT_EQ(world.store().getInt("level03only"), 1);
  EXPECT_EQ(world.store().getInt("LevelAcess"), 1);
  EXPECT_EQ(coins(), 6000);
}

// The host is called last in a win. If that call came earlier, its exception would cut off the
// coins, the unlock or the panel.
TEST_F(LevelManagerTest, AFailingAdvertComesAfterTheWinIsComplete) {
  Level l = running(0);
  host->fail("OnPanelCha");
  EXPECT_THROW(l.gm->GameWin(), engine::HostError);
  EXPECT_EQ(coins(), 3000);
  EXPECT_EQ(world.store().getInt("LevelAcess"), 1);
  EXPECT_TRUE(l.win->activeSelf());
}

TEST_F(LevelManagerTest, ALossPaysNothingAndStopsTime) {
  world.store().setInt("Coin", 70);
  Level l = running(1);
  l.gm->GameLose();
  EXPECT_TRUE(l.lose->activeSelf());
  EXPECT_TRUE(l.mask->activeSelf());
  EXPECT_FALSE(l.win->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0.0f);
  EXPECT_EQ(coins(), 70);
  // The count must not be written at all by a loss, not even as 0.
  EXPECT_FALSE(world.store().hasKey("LevelAcess"));
  EXPECT_EQ(host->calls().back(), "OnPanelCha");
}

TEST_F(LevelManagerTest, PauseAndResume) {
  Level l = running(0);
  l.gm->Pause_btn();
  EXPECT_EQ(world.time().timeScale, 0.0f);
  EXPECT_TRUE(l.pause->activeSelf());
  EXPECT_TRUE(l.mask->activeSelf());
  EXPECT_EQ(host->calls().back(), "OnPanelCha");
  // A copy of the text, to compare with after two seconds in which the paused clock must not move.
  std::string shown = l.time->text;
  seconds(2.0f);
  EXPECT_EQ(l.time->text, shown);
  l.gm->Resume_btn();
  EXPECT_EQ(world.time().timeScale, 1.0f);
  EXPECT_FALSE(l.pause->activeSelf());
  EXPECT_FALSE(l.mask->activeSelf());
}

// At 60 frames a second a hide is due 30 frames after its own hit. The first hit's falls between
// the checks at frames 27 and 31; the second hit, at frame 18, has its hide at frame 48, before
// the last check at frame 51.
TEST_F(LevelManagerTest, EveryHitHidesTheFlashHalfASecondAfterItself) {
  Level l = running(0);
  l.gm->Apphit();
  EXPECT_TRUE(l.damage->activeSelf());
  frames(18);  // 0.3 s
  l.gm->Apphit();
  frames(9);  // 0.45 s after the first hit
  EXPECT_TRUE(l.damage->activeSelf());
  frames(4);  // past 0.5 s: the first hit's hide, not postponed by the second
  EXPECT_FALSE(l.damage->activeSelf());
  frames(20);  // the second hit's hide finds it hidden already
  EXPECT_FALSE(l.damage->activeSelf());
}

TEST_F(LevelManagerTest, TheVolumeCoversTheWholeLevel) {
  Node* volumeNode = world.createNode("Volume");
  auto* volume = volumeNode->add<engine::PostProcessVolume>();
  volume->isGlobal = false;
  {
    // The volume is handed over inside the scope, so it is in place when the manager wakes. The
    // check follows with no frame run, so the work must be done on waking.
    engine::World::BuildScope scope(world);
    NewGameManager* gm = world.createNode("GameManager")->add<NewGameManager>();
    gm->volume = volumeNode;
  }
  EXPECT_TRUE(volume->isGlobal);
}

TEST_F(LevelManagerTest, CoinsAreAddedThroughTheStore) {
  world.store().setInt("Coin", 10);
  Level l = running(0);
  l.gm->AddJifen(5);
  l.gm->AddJifen(15);
  // The store has the new balance at once, 10 + 5 + 15, while the label catches up with the next
  // frame.
  EXPECT_EQ(coins(), 30);
  frames(1);
  EXPECT_EQ(l.coins->text, "30");
}

// The HUD reads the balance again only when the store changed: a write from anywhere in the game
// (the console's prefs, a shop) shows at the next frame, and so does a store opened anew.
TEST_F(LevelManagerTest, TheCoinCountFollowsEveryWriteToTheStore) {
  world.store().setInt("Coin", 10);
  Level l = running(0);
  frames(2);
  EXPECT_EQ(l.coins->text, "10");
  world.store().setInt("Coin", 77);
  frames(1);
  EXPECT_EQ(l.coins->text, "77");
  l.gm->AddJifen(3);
  frames(1);
  EXPECT_EQ(l.coins->text, "80");
  // With the key gone the balance reads as 0, and deleting it counts as a change that the label
  // must follow.
  world.store().deleteKey("Coin");
  frames(1);
  EXPECT_EQ(l.coins->text, "0");
  world.store().setInt("Coin", 5);
  world.store().openInMemory();
  frames(1);
  EXPECT_EQ(l.coins->text, "0");
}

// The sum stops at the ends of the int range. 2147483000 + 1000 would pass the top by 353 and is
// held there, while 2147482647 + 1000 lands exactly on it. A negative amount is held at the bottom
// in the same way, and 100 - 30 is plain subtraction.
TEST_F(LevelManagerTest, ABalanceAtTheTopOfTheRangeStaysThereInsteadOfWrappingToADebt) {
  struct Case {
    int balance, coins, after;
  } cases[] = {
      {2147483647, 2, 2147483647}, {2147483000, 1000, 2147483647}, {2147482647, 1000, 2147483647},
      {-2147483647, -5, -2147483648}, {100, -30, 70},
  };
  Level l = running(0);
  for (const Case& c : cases) {
    world.store().setInt("Coin", c.balance);
    l.gm->AddJifen(c.coins);
    EXPECT_EQ(coins(), c.after) << c.balance << " + " << c.coins;
  }
}

// A first win would add 1 here. The count stays at its top, and the flag is still set, so the win
// is not taken for a first one again.
TEST_F(LevelManagerTest, AnUnlockCountAtTheTopOfTheRangeStaysThere) {
  world.store().setInt("LevelAcess", 2147483647);
  Level l = running(0);
  l.gm->GameWin();
  EXPECT_EQ(world.store().getInt("LevelAcess"), 2147483647);
  EXPECT_EQ(world.store().getInt("level01only"), 1);
}

// A manager takes the instance as it wakes, and only if no live one holds it. The second level
// found it taken; after the first is destroyed, the third takes it although the second is still
// alive.
TEST_F(LevelManagerTest, TheFirstLiveManagerStaysTheInstance) {
  Level first = start(0);
  EXPECT_EQ(NewGameManager::Instance.get(), first.gm);
  Level second = buildLevel(world);
  EXPECT_NE(second.gm, first.gm);
  EXPECT_EQ(NewGameManager::Instance.get(), first.gm);
  world.destroy(&first.gm->node());
  // Lets the destruction finish, so that the instance reads as empty when the third manager wakes.
  frames(1);
  Level third = buildLevel(world);
  EXPECT_EQ(NewGameManager::Instance.get(), third.gm);
}

// Missing parts are logged and passed over instead of stopping the call: the win still pays its
// 1000 + 2000 with no panel or label to show it.
TEST_F(LevelManagerTest, AManagerWithNothingWiredKeepsRunning) {
  world.store().setInt("Cur_Level", 3);
  NewGameManager* gm = world.createNode("Bare")->add<NewGameManager>();
  frames(2);
  gm->CloseStart();
  gm->Apphit();
  gm->Pause_btn();
  gm->Resume_btn();
  gm->GameWin();
  gm->GameLose();
  frames(40);
  EXPECT_TRUE(log.contains("Missing component"));
  EXPECT_EQ(coins(), 3000);
}

struct ExitRow {
  const char* method;
  const char* scene;  // nullptr: the scene that is running
};

class LevelExits : public LevelManagerTest, public ::testing::WithParamInterface<ExitRow> {};

TEST_P(LevelExits, EachWayOutRestoresTimeAndLoadsItsScene) {
  // Restart loads the running scene again, so the level has to be a registered scene that can be
  // found by name and rebuilt.
  engine::Scenes::registerScene("LevelManagerTest", -1, [](engine::World& w) { buildLevel(w); });
  world.scenes().loadNow(*engine::Scenes::find("LevelManagerTest"));
  frames(1);
  // A `Ref` and not a plain pointer, because the manager dies with its scene and the test asks
  // about it afterwards; the `Ref` then reads as null.
  engine::Ref<NewGameManager> gm = world.findObjectOfType<NewGameManager>();
  ASSERT_NE(gm.get(), nullptr);
  // A loss stops time, so the check for 1 below can only pass if the way out has restored it.
  gm->GameLose();
  ASSERT_TRUE(gm->callMethod(GetParam().method));
  // Time is restored within the call itself; the scene changes with the next frame.
  EXPECT_EQ(world.time().timeScale, 1.0f);
  frames(1);
  std::string want = GetParam().scene ? GetParam().scene : "LevelManagerTest";
  EXPECT_EQ(world.scenes().activeName(), want);
  EXPECT_EQ(gm.get(), nullptr);  // gone with its scene
  // After a restart the scene's name is the same as before, so only the dead old manager and a new
  // one in its place show that it was loaded again.
  if (!GetParam().scene) {
    EXPECT_NE(world.findObjectOfType<NewGameManager>(), nullptr);  // a fresh copy of the level
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, LevelExits,
                         ::testing::Values(ExitRow{"Restart", nullptr}, ExitRow{"Main_BTN", "MainMenu"},
                                           ExitRow{"jixu", "WeaponSelect"}),
                         [](const auto& info) { return std::string(info.param.method); });

}  // namespace

// ---- the framework's callback table, as the game fills it ----

namespace {

// Records the hits it gets and by which method: `BodyDamage` keeps the amount as it is and
// `ApplyDamage` stores it negated, so 7 and -7 are the same bullet arriving by different ways.
class HitTaker : public engine::Component {
  BR_COMPONENT(HitTaker)
 public:
  std::vector<int> taken;
  void BodyDamage(int i) { taken.push_back(i); }
  void ApplyDamage(int i) { taken.push_back(-i); }
};
// Makes both methods callable by name, which is how a hit can reach a component whose type the
// sender does not know.
BR_DESCRIBE(HitTaker) {
  d.method("BodyDamage", &Self::BodyDamage);
  d.method("ApplyDamage", &Self::ApplyDamage);
}

}  // namespace

// The boss's body is known by its node name and the pursuers by their tags; the wall has neither
// and gets nothing. A bullet passes its own damage on, here 7, while an explosion deals 100 to the
// body and 30 to a pursuer.
TEST_F(LevelManagerTest, TheFrameworksHitsReachTheBossBodyAndThePursuers) {
  auto& t = Brantwell::QFX::Scripts::gameCallbacks();
  ASSERT_TRUE(t.bulletHit && t.explosionHit);
  auto* body = world.createNode("TrainBody")->add<HitTaker>();
  Node* dog = world.createNode("Dog");
  dog->setTag("DogEnemy");
  auto* dogTaker = dog->add<HitTaker>();
  Node* fly = world.createNode("Fly");
  fly->setTag("FlyEnemy");
  auto* flyTaker = fly->add<HitTaker>();
  auto* wall = world.createNode("Wall")->add<HitTaker>();
  for (Node* n : {&body->node(), dog, fly, &wall->node()}) {
    t.bulletHit(*n, 7);
    t.explosionHit(*n);
  }
  EXPECT_EQ(body->taken, (std::vector<int>{7, 100}));
  EXPECT_EQ(dogTaker->taken, (std::vector<int>{-7, -30}));
  EXPECT_EQ(flyTaker->taken, (std::vector<int>{-7, -30}));
  EXPECT_TRUE(wall->taken.empty());
}

// The callbacks take no level as an argument, so the hit and the death must find the live manager
// by themselves.
TEST_F(LevelManagerTest, TheCharactersHitAndDeathReachTheLevelManagerAndTheInventoryTheHost) {
  auto& t = Brantwell::QFX::Scripts::gameCallbacks();
  ASSERT_TRUE(t.characterHit && t.characterDied && t.inventoryOpened);
  Level l = running(0);
  t.characterHit();
  EXPECT_TRUE(l.damage->activeSelf());
  t.characterDied();
  EXPECT_TRUE(l.lose->activeSelf());
  EXPECT_EQ(world.time().timeScale, 0.0f);
  t.inventoryOpened();
  EXPECT_EQ(host->calls().back(), "OnPanelCha");
}

// With no manager alive the calls must return quietly. Each logged line becomes a failure with its
// own text, so a broken run says what was logged.
TEST_F(LevelManagerTest, WithoutALevelManagerTheCharactersCallbacksTellNobody) {
  auto& t = Brantwell::QFX::Scripts::gameCallbacks();
  log.clear();
  t.characterHit();
  t.characterDied();
  for (const auto& line : log.lines()) ADD_FAILURE() << line.text;
}
