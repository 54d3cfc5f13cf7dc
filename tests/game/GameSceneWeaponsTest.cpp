// The weapons in the Game scene, played through keys and the mouse: the first level won with the
// pistol and with a bought shotgun, coins per hit by damage, and a pursuer's kill paid once.
#include <gtest/gtest.h>

#include <string>

#include "ChaseFixture.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"
#include "game/DogEnemy.h"
#include "game/Enemy.h"
#include "game/EnemyPool.h"
#include "game/FlyEnemy.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace {

using Brantwell::QFX::Scripts::InventoryManager;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Key;
using engine::Node;
using engine::Vector3;

class GameSceneWeapons : public game_test::GameTest {
 protected:
  void load(int level, std::initializer_list<int> bought = {}) {
    world.store().setInt("Coin", 0);
    manager = loadGame(level, bought);
    inventory = manager->inventoryManager;
    // The dogs' bites are not these tests' business: the character outlives any of their runs.
    inventory->Controller->health = inventory->Controller->healthPercent = 1.0e6f;
    manager->CloseStart();
    frames(120);
  }
  void tap(Key k, int after = 1) {
    world.input().feedKey(k, true);
    frames(1);
    world.input().feedKey(k, false);
    frames(after);
  }
  // The view up from the road to the boss's body, as a player moves the mouse.
  void lookUp() {
    for (int i = 0; i < 2; ++i) {
      world.input().feedMouseDelta({0, 8});
      frames(1);
    }
    frames(30);
  }
  WeaponController* held() const { return inventory->WeaponController; }
  int coins() { return world.store().getInt("Coin"); }
  bool won() const { return world.findAny("Canvas/WinPanel")->activeSelf(); }
  // Fires single shots until the level is won (reloading when empty), at most `presses`.
  int fireUntilWon(int presses, int gap, int reloadFrames) {
    int shots = 0;
    for (; shots < presses && !won(); ++shots) {
      if (held()->current().curAmmo <= 0) tap(Key::R, reloadFrames);
      tap(Key::Mouse0, gap);
    }
    frames(200);  // the win follows the boss's death after 2 s
    return shots;
  }
  static int reward(const Node* text) { return std::stoi(text->get<engine::Text>()->text.substr(1)); }

  NewGameManager* manager = nullptr;
  InventoryManager* inventory = nullptr;
};

TEST_F(GameSceneWeapons, ThePistolWinsTheFirstLevelAndEveryBodyHitPaysTwo) {
  load(0);
  ASSERT_NE(held(), nullptr);
  EXPECT_EQ(held()->node().name, "Pistol");
  lookUp();
  fireUntilWon(300, 22, 100);
  ASSERT_TRUE(won());
  const float health = manager->Boss->Bosshealth;
  ASSERT_LE(health, 0);
  const int hits = static_cast<int>(400 - health) / 12;
  EXPECT_EQ((400 - health), hits * 12.0f) << "every hit took the pistol's 12";
  const int level = reward(world.findAny("Canvas/WinPanel/Card/LevelReward"));
  const int bonus = reward(world.findAny("Canvas/WinPanel/Card/TimeReward"));
  EXPECT_EQ(level, 1000);
  EXPECT_EQ(coins(), level + bonus + 2 * hits) << "the rewards once, and 2 coins a hit";
}

TEST_F(GameSceneWeapons, ABoughtShotgunInSlotTwoWinsAndEachShotPaysFiveOnce) {
  load(0, {2});
  // Dogs running into the spread of pellets would take shots meant for the boss (and pay for
  // their kills): this run counts the boss's hits alone.
  manager->Boss->CreatDog = false;
  // The run fires along a fixed aim: the boss is held in the middle lane so that its sideways
  // drift (which the run's random numbers decide) cannot carry its body out of the line of fire.
  manager->Boss->HorSpeed = 0;
  tap(Key::E, 90);
  ASSERT_EQ(inventory->currentSlot, 2);
  ASSERT_EQ(held()->node().name, "Shotgun");
  lookUp();
  fireUntilWon(200, 50, 170);
  ASSERT_TRUE(won());
  const float health = manager->Boss->Bosshealth;
  const int hits = static_cast<int>(400 - health) / 24;
  EXPECT_EQ((400 - health), hits * 24.0f) << "one payment and one damage per shot, whatever its pellets";
  const int bonus = reward(world.findAny("Canvas/WinPanel/Card/TimeReward"));
  EXPECT_EQ(coins(), 1000 + bonus + 5 * hits);
}

TEST_F(GameSceneWeapons, ASlotNumberSetOutOfRangeNeitherOpensTheInventoryOutOfBoundsNorDropsFromIt) {
  load(0);
  for (int bad : {-2147483647 - 1, -1, 8, 1000}) {
    inventory->currentSlot = bad;
    tap(Key::Tab, 30);  // the inventory screen
    EXPECT_GE(inventory->currentSlot, 0) << bad;
    EXPECT_LT(inventory->currentSlot, InventoryManager::kSlotCount) << bad;
    tap(Key::Tab, 30);
    inventory->currentSlot = bad;
    tap(Key::G, 30);  // drop
    EXPECT_NE(held(), nullptr) << "nothing was dropped from slot " << bad;
    inventory->currentSlot = 0;
  }
}

TEST_F(GameSceneWeapons, APursuerShotToDeathPaysItsKillOnce) {
  struct Case {
    EnemyType type;
    int kill;
  };
  load(0);
  manager->Boss->CreatDog = manager->Boss->CreatFly = false;
  for (const Case& c : {Case{EnemyType::RunE, 15}, Case{EnemyType::FlyE, 10}}) {
    Node* tmpl = c.type == EnemyType::RunE ? manager->Boss->DogEnemy.get() : manager->Boss->FlyEnemy.get();
    Node* e = EnemyPool::Live()->GetEnemy(c.type, tmpl);
    ASSERT_NE(e, nullptr);
    auto* enemy = e->get<Enemy>();
    // Put it where the camera looks, 8 m out, and shoot until it is dead and three times more.
    const int before = coins();
    const float bossBefore = manager->Boss->Bosshealth;
    for (int shot = 0; shot < 10 && enemy->health > -30; ++shot) {
      engine::Transform& cam = manager->inventoryManager->Controller->thisCamera->transform();
      Vector3 at = cam.position() + cam.forward() * 8;
      at.y -= c.type == EnemyType::RunE ? 0.77f : 0.0f;
      e->transform().setPosition(at);
      tap(Key::Mouse0, 22);
      if (held()->current().curAmmo <= 0) tap(Key::R, 100);
    }
    EXPECT_LE(enemy->health, 0);
    // A shot that passed the pursuer may have struck the boss behind it: 2 coins each.
    const int bossHits = static_cast<int>(bossBefore - manager->Boss->Bosshealth) / 12;
    EXPECT_EQ(coins() - before - 2 * bossHits, c.kill) << (c.type == EnemyType::RunE ? "dog" : "flyer");
  }
}

// An emptied gun reloads by itself, once, and the HUD shows the empty magazine in red and the
// new load in white.
struct AutoReloadCase {
  const char* weapon;
  int bought;          // shop number, 0 for the pistol the level hands out
  float loaded;        // left before the last shot
  const char* reloaded;
};

class GameSceneAutoReload : public GameSceneWeapons, public testing::WithParamInterface<AutoReloadCase> {};

TEST_P(GameSceneAutoReload, TheLastRoundFiredTheGunReloadsItselfOnce) {
  const AutoReloadCase& c = GetParam();
  if (c.bought) load(0, {c.bought});
  else load(0);
  if (c.bought) {
    inventory->WeaponUp();
    frames(180);
  }
  ASSERT_EQ(held()->node().name, c.weapon);
  held()->current().curAmmo = c.loaded;
  const float reserve = held()->current().inventoryAmmo;
  engine::Text* ammo = inventory->Controller->UIManager->CharacterUI.WeaponAmmo.get();
  tap(Key::Mouse0, 20);
  EXPECT_EQ(held()->current().curAmmo, 0);
  EXPECT_EQ(ammo->text, "0/" + std::to_string(static_cast<int>(reserve)));
  EXPECT_EQ(ammo->color, engine::Color::red());
  // The reload clip runs its length once the hands are back.
  frames(300);
  EXPECT_FALSE(held()->isReloadEnabled);
  EXPECT_EQ(ammo->text, c.reloaded);
  EXPECT_EQ(ammo->color, engine::Color::white());
  // Only the one reload: nothing more leaves the reserve.
  frames(300);
  EXPECT_EQ(ammo->text, c.reloaded);
}

INSTANTIATE_TEST_SUITE_P(Weapons, GameSceneAutoReload,
                         testing::Values(AutoReloadCase{"RocketLauncher", 5, 1, "1/9"},
                                         AutoReloadCase{"SniperRifle", 4, 1, "5/35"},
                                         AutoReloadCase{"Pistol", 0, 1, "12/108"}),
                         [](const testing::TestParamInfo<AutoReloadCase>& info) { return std::string(info.param.weapon); });

}  // namespace
