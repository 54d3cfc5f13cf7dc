// The autoplay bot on the real scenes: from a fresh store it clicks through the menus and wins
// the first level with keys and mouse, with a gamepad and by touch, and its recording replays without it
// to the same state (so everything it did went through input); it can lose; in a level it walks back to its
// spot, shoots a dog that comes close, holds the best weapon it bought, makes for the grenade
// when pursuers bunch up, and the console turns it on and off.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "character/Controller.h"
#include "engine/core/Console.h"
#include "engine/input/Input.h"
#include "engine/input/InputEvent.h"
#include "engine/replay/Replay.h"
#include "engine/replay/StateDigest.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/DogEnemy.h"
#include "game/EnemyPool.h"
#include "game/NewGameManager.h"
#include "game/autoplay/AutoPlayer.h"
#include "GameTest.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace {

using Brantwell::QFX::Scripts::Controller;
using engine::Node;
using engine::Vector3;

class AutoPlayerTest : public game_test::GameTest {
 protected:
  AutoPlayer& bot() { return AutoPlayer::of(world); }

  // Frames until the bot has finished a level (at most n); true when it has.
  bool untilLevelEnds(int n) {
    const size_t before = bot().results().size();
    for (int i = 0; i < n && bot().results().size() == before; ++i) frames(1);
    return bot().results().size() > before;
  }
  // The Game scene at a level, the bot already playing: it closes the start panel itself.
  Controller* level(int level, std::initializer_list<int> bought = {}, BotDevice device = BotDevice::Keys) {
    world.store().setInt("Cur_Level", level);
    for (int n : bought) world.store().setInt("Weapon0" + std::to_string(n), 1);
    bot().report = [this](const std::string& l) { lines.push_back(l); };
    bot().start(device);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(30);
    manager = world.findObjectOfType<NewGameManager>();
    return world.findObjectOfType<Controller>();
  }

  std::vector<std::string> lines;
  NewGameManager* manager = nullptr;
};

class FromAFreshStore : public AutoPlayerTest, public ::testing::WithParamInterface<BotDevice> {};

TEST_P(FromAFreshStore, TheBotClicksThroughTheMenusAndWinsTheFirstLevel) {
  // By touch it plays a phone, through the HUD's on-screen controls.
  if (GetParam() == BotDevice::Touch) world.setPlatform(engine::Platform::Phone);
  // What the bot fed, by kind.
  std::map<engine::InputEvent::Kind, int> fed;
  world.input().setTap([&](const engine::InputEvent& e) { ++fed[e.kind]; });
  bot().report = [this](const std::string& l) { lines.push_back(l); };
  bot().start(GetParam());
  world.scenes().loadNow(*engine::Scenes::find(0));
  ASSERT_TRUE(untilLevelEnds(60 * 120)) << "no level finished in two minutes";
  using K = engine::InputEvent::Kind;
  const int pad = fed[K::PadAxis] + fed[K::PadButton], touch = fed[K::Touch], keys = fed[K::Key], mouse = fed[K::MouseDelta];
  switch (GetParam()) {
    case BotDevice::Keys: EXPECT_TRUE(keys > 0 && mouse > 0 && pad == 0 && touch == 0); break;
    // The menus take the pointer; the level is played on the pad alone.
    case BotDevice::Gamepad: EXPECT_TRUE(pad > 0 && mouse == 0 && touch == 0); break;
    case BotDevice::Touch: EXPECT_TRUE(touch > 0 && keys == 0 && mouse == 0 && pad == 0); break;
  }
  const AutoPlayer::LevelResult& r = bot().results().front();
  EXPECT_EQ(r.level, 0);
  EXPECT_TRUE(r.won);
  EXPECT_GT(r.seconds, 1.0f);
  // The level's reward and its time bonus, and hits on the way.
  EXPECT_GE(r.coins, 1000 + 100);
  EXPECT_EQ(r.coins, world.store().getInt("Coin"));
  EXPECT_EQ(world.store().getInt("LevelAcess"), 1) << "the first win unlocked the next level";
  ASSERT_EQ(lines.size(), 1u);
  char want[64];
  std::snprintf(want, sizeof want, "autoplay: level 0 won in %.1f s, coins +%d, health ", r.seconds, r.coins);
  EXPECT_EQ(lines[0].rfind(want, 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" left"), std::string::npos) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Devices, FromAFreshStore, ::testing::Values(BotDevice::Keys, BotDevice::Gamepad, BotDevice::Touch),
                         [](const auto& info) { return std::string(botDeviceName(info.param)); });

TEST_F(AutoPlayerTest, ItsRecordingReplaysWithoutItToTheSameState) {
  const std::string dir = testing_support::makeTempDir("autoplay-replay");
  const std::string file = dir + "/bot.rec";
  engine::Digest played;
  {
    world.store().setInt("Cur_Level", 0);
    engine::Recording rec(world);
    std::string why;
    ASSERT_TRUE(rec.start(file, engine::ReplayHeader{}, why)) << why;
    level(0);
    untilLevelEnds(60 * 90);
    frames(30);
    testing::internal::CaptureStdout();
    rec.finish();
    testing::internal::GetCapturedStdout();
    played = engine::StateDigest::of(world);
    bot().stop();
  }
  ASSERT_EQ(bot().results().size(), 1u);
  // The level's managers are one a process: the first world's go before the second is built.
  world.clear();
  // A second world fed only what the file holds: no bot at all.
  engine::World again;
  again.store().openInMemory();
  engine::HostBridge::of(again).attach(std::make_unique<engine::TestHost>());
  engine::Playback p;
  std::string why;
  ASSERT_TRUE(p.load(file, why)) << why;
  p.restoreStore(again);
  p.attach(again);
  // Where the recorded run began (bossrun begins at the splash for both).
  again.scenes().loadNow(*engine::Scenes::find("Game"));
  testing::internal::CaptureStdout();
  while (!p.finished()) again.frame(1.0f / 60.0f);
  const bool same = p.conclude();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(same) << out;
  EXPECT_EQ(engine::StateDigest::of(again).hash, played.hash);
  EXPECT_EQ(again.findService<AutoPlayer>(), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(AutoPlayerTest, ItIsNotInvincible) {
  // The sixth level with nothing but the starting pistol is more than it can hold.
  level(5);
  ASSERT_TRUE(untilLevelEnds(60 * 240));
  const AutoPlayer::LevelResult& r = bot().results().back();
  EXPECT_FALSE(r.won);
  EXPECT_EQ(r.health, 0);
  EXPECT_GT(manager->Boss->Bosshealth, 0);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("autoplay: level 5 lost in ", 0), 0u) << lines.back();
}

TEST_F(AutoPlayerTest, APurseEditedFromOneEndOfTheRangeToTheOtherStillGivesItsLine) {
  world.store().setInt("Coin", -2147483000);
  level(0);
  frames(60);
  world.store().setInt("Coin", 2147480000);  // as a console line would, mid-level
  ASSERT_TRUE(untilLevelEnds(60 * 90));
  EXPECT_EQ(bot().results().back().coins, 2147483647) << "the difference, held to an int";
}

TEST_F(AutoPlayerTest, PushedOffItsSpotItWalksBack) {
  Controller* c = level(0);
  ASSERT_NE(c, nullptr);
  frames(60);
  const Vector3 home = c->transform().position();
  manager->Boss->CreatDog = false;
  c->transform().setPosition(home + Vector3{2.5f, 0, -1.5f});
  frames(2);
  ASSERT_GT((c->transform().position() - home).magnitude(), 2.0f);
  frames(4 * 60);
  Vector3 off = c->transform().position() - home;
  off.y = 0;
  EXPECT_LT(off.magnitude(), 0.6f) << engine::toString(c->transform().position());
}

TEST_F(AutoPlayerTest, ADogThatComesCloseIsShotBeforeTheBoss) {
  Controller* c = level(0);
  ASSERT_NE(c, nullptr);
  manager->Boss->CreatDog = false;
  frames(90);
  Node* dog = EnemyPool::Live()->GetEnemy(EnemyType::RunE, manager->Boss->DogEnemy.get());
  ASSERT_NE(dog, nullptr);
  // Off to the right, 9 m away, where the view does not look.
  dog->transform().setPosition(c->transform().position() + Vector3{7, 0, 5.5f});
  const float boss = manager->Boss->Bosshealth;
  auto* enemy = dog->get<Enemy>();
  int frame = 0;
  for (; frame < 4 * 60 && enemy->health > 0; ++frame) frames(1);
  EXPECT_LE(enemy->health, 0) << "the dog outlived four seconds";
  EXPECT_GE(manager->Boss->Bosshealth, boss - 24) << "the boss was not the target meanwhile";
}

TEST_F(AutoPlayerTest, ItHoldsTheWeaponWhoseNumbersPromiseMostAndWins) {
  level(0, {1, 3});
  auto* inv = manager->inventoryManager.get();
  frames(3 * 60);
  EXPECT_EQ(inv->currentSlot, 3) << "the assault rifle over the SMG and the pistol";
  ASSERT_TRUE(untilLevelEnds(60 * 90));
  EXPECT_TRUE(bot().results().back().won);
}

TEST_F(AutoPlayerTest, AWeaponThatLosesItsControllerIsNoLongerHeld) {
  // The bot keeps what it found on each weapon between frames; a weapon whose controller goes
  // must not look armed to it afterwards.
  level(0, {1, 3});
  auto* inv = manager->inventoryManager.get();
  frames(3 * 60);
  ASSERT_EQ(inv->currentSlot, 3);
  Node* rifle = inv->slots[3].weaponSlotInGame.at(0).weapon.get();
  ASSERT_NE(rifle, nullptr);
  world.destroy(rifle->get<Brantwell::QFX::Scripts::WeaponController>());
  frames(3 * 60);
  EXPECT_EQ(inv->currentSlot, 1) << "the SMG, the best weapon left";
}

TEST_F(AutoPlayerTest, ALauncherIsNotFiredAtADogCloseBy) {
  Controller* c = level(0, {5});
  ASSERT_NE(c, nullptr);
  manager->Boss->CreatDog = false;
  auto* inv = manager->inventoryManager.get();
  // The pistol is spent, so the launcher is all there is for the boss.
  for (const auto& entry : inv->slots[0].weaponSlotInGame)
    if (auto* w = entry.weapon ? entry.weapon->get<Brantwell::QFX::Scripts::WeaponController>() : nullptr)
      w->Attacks[0].curAmmo = w->Attacks[0].inventoryAmmo = 0;
  auto* launcher = inv->slots[5].weaponSlotInGame.at(0).weapon->get<Brantwell::QFX::Scripts::WeaponController>();
  ASSERT_NE(launcher, nullptr);
  auto rockets = [&] { return launcher->Attacks[0].curAmmo + launcher->Attacks[0].inventoryAmmo; };
  const float before = rockets();
  for (int i = 0; i < 10 * 60 && rockets() >= before; ++i) frames(1);
  ASSERT_LT(rockets(), before) << "rockets at the boss";
  // A dog four metres away: a rocket there would blow up the player too.
  Node* dog = EnemyPool::Live()->GetEnemy(EnemyType::RunE, manager->Boss->DogEnemy.get());
  ASSERT_NE(dog, nullptr);
  auto* enemy = dog->get<Enemy>();
  enemy->Speed = 0;
  frames(120);  // whatever was in the air lands
  const float near = rockets();
  for (int i = 0; i < 3 * 60; ++i) {
    dog->transform().setPosition(c->transform().position() + Vector3{2, 0, 3.5f});
    frames(1);
  }
  EXPECT_EQ(rockets(), near) << "no rocket at a dog four metres away";
}

TEST_F(AutoPlayerTest, ItReloadsAnEmptyMagazineFromTheReserve) {
  level(0);
  auto* inv = manager->inventoryManager.get();
  frames(60);
  ASSERT_NE(inv->WeaponController, nullptr);
  const float reserve = inv->WeaponController->current().inventoryAmmo;
  bool emptied = false, refilled = false;
  for (int i = 0; i < 30 * 60 && !refilled; ++i) {
    frames(1);
    const auto& a = inv->WeaponController->current();
    emptied = emptied || a.curAmmo <= 0;
    refilled = emptied && a.curAmmo >= a.maxAmmo;
  }
  EXPECT_TRUE(refilled);
  EXPECT_LT(inv->WeaponController->current().inventoryAmmo, reserve);
}

TEST_F(AutoPlayerTest, ABunchOfPursuersInRangeSendsItForTheGrenade) {
  Controller* c = level(0);
  ASSERT_NE(c, nullptr);
  manager->Boss->CreatDog = false;
  frames(90);
  const Vector3 me = c->transform().position();
  std::vector<Node*> dogs;
  for (float x : {-1.0f, 0.0f, 1.2f}) {
    Node* dog = EnemyPool::Live()->GetEnemy(EnemyType::RunE, manager->Boss->DogEnemy.get());
    ASSERT_NE(dog, nullptr);
    dog->transform().setPosition(me + Vector3{x, 0, 18});
    dog->get<Enemy>()->Speed = 0;
    dogs.push_back(dog);
  }
  auto* inv = manager->inventoryManager.get();
  auto grenades = [&] {
    float n = 0;
    for (const auto& entry : inv->slots[7].weaponSlotInGame)
      if (auto* w = entry.weapon ? entry.weapon->get<Brantwell::QFX::Scripts::WeaponController>() : nullptr)
        n += w->Attacks[0].curAmmo + w->Attacks[0].inventoryAmmo;
    return n;
  };
  const float before = grenades();
  ASSERT_GT(before, 0);
  bool grenade = false;
  for (int i = 0; i < 2 * 60 && !grenade; ++i) {
    frames(1);
    grenade = inv->currentSlot == 7;
  }
  EXPECT_TRUE(grenade) << "the bot reached for the grenade";
  for (int i = 0; i < 5 * 60 && grenades() >= before; ++i) frames(1);
  EXPECT_LT(grenades(), before) << "and threw it";
}

TEST_F(AutoPlayerTest, TheConsoleTurnsItOnWithADeviceAndOffAgain) {
  engine::Console con(world, [&] { frames(1); });
  std::vector<std::string> out;
  con.sink = [&](const std::string& l) { out.push_back(l); };
  EXPECT_TRUE(con.execute("autoplay on gamepad"));
  EXPECT_TRUE(bot().running());
  EXPECT_EQ(bot().device(), BotDevice::Gamepad);
  frames(2);
  EXPECT_TRUE(world.input().padConnected()) << "the bot's gamepad";
  EXPECT_TRUE(con.execute("autoplay off"));
  EXPECT_FALSE(bot().running());
  EXPECT_FALSE(con.execute("autoplay on wheel"));
  EXPECT_FALSE(con.execute("autoplay"));
  EXPECT_TRUE(con.execute("autoplay weapon 5"));
  EXPECT_EQ(bot().preferredSlot, 5);
  EXPECT_TRUE(con.execute("autoplay weapon best"));
  EXPECT_EQ(bot().preferredSlot, -1);
  EXPECT_FALSE(con.execute("autoplay weapon 7"));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "error: autoplay: no such device 'wheel' (keys, gamepad or touch)");
  EXPECT_EQ(out[2], "error: autoplay: a weapon slot is 0 to 6 (or best)");
  EXPECT_FALSE(engine::Console::replayed("autoplay")) << "recordings keep the bot's input, not the switch";
}

}  // namespace
