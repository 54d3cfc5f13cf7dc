/*
 * Drives the weapon shop screen through its buttons and checks the effect in the store, the labels
 * and the host calls. Each test writes coins and weapon flags to the store, opens the shop, which
 * reads them during its first frame, and then presses buttons or calls the shop's methods by name.
 * A purchase takes the price from Coin and sets the weapon's flag to 1; a failed one only shows
 * the tips panel. Coins for a video are paid when the host answers, not when the video is
 * requested.
 */
#include <gtest/gtest.h>

#include "GameTest.h"
#include "engine/store/KeyValueStore.h"
#include "game/GunSelect.h"

namespace {

using engine::Node;
using game_test::GameTest;

// Prices, flags, buttons and labels share one index from 0 to 4, so press(2) buys Weapon03 for
// 2500.
const int kPrices[5] = {800, 1500, 2500, 4000, 6000};
const char* const kFlags[5] = {"Weapon01", "Weapon02", "Weapon03", "Weapon04", "Weapon05"};

class WeaponShopTest : public GameTest {
 protected:
  // Anything the labels should show must be in the store before this call, because the frame at
  // its end lets the shop fill them in.
  GunSelect* open() {
    shop = world.createNode("GunSelect")->add<GunSelect>();
    for (int i = 0; i < 5; ++i) {
      Node* b = world.createNode("Buy" + std::to_string(i + 1));
      shop->btns[static_cast<size_t>(i)] = b->add<engine::Button>();
      labels[i] = label("Text", b);
      shop->piece[static_cast<size_t>(i)] = kPrices[i];
    }
    shop->HaveCoin_text = label("Coins");
    shop->Tips = world.createNode("Tips");
    frames(1);
    return shop;
  }
  // Goes through the button's own click, so the test also covers how the shop connects its
  // buttons.
  void press(int i) { shop->btns[static_cast<size_t>(i)]->click(); }
  int coins() { return world.store().getInt("Coin"); }
  std::vector<std::string> shown() {
    std::vector<std::string> v;
    for (auto* l : labels) v.push_back(l->text);
    return v;
  }

  GunSelect* shop = nullptr;
  engine::Text* labels[5] = {};
};

struct LabelRow {
  std::vector<int> flags;
  std::vector<std::string> labels;
};

class ShopLabels : public WeaponShopTest, public ::testing::WithParamInterface<LabelRow> {};

TEST_P(ShopLabels, EachButtonShowsItsPriceOrThatItIsOwned) {
  // Flags are written as raw integers, so a row can hold values that the shop itself does not
  // write.
  for (int i = 0; i < 5; ++i) world.store().setInt(kFlags[i], GetParam().flags[static_cast<size_t>(i)]);
  open();
  EXPECT_EQ(shown(), GetParam().labels);
  EXPECT_FALSE(shop->Tips->activeSelf());
  EXPECT_EQ(host->calls(), std::vector<std::string>{"ChaPing"});
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ShopLabels,
    ::testing::Values(LabelRow{{0, 0, 0, 0, 0}, {"800解锁", "1500解锁", "2500解锁", "4000解锁", "6000解锁"}},
                      LabelRow{{1, 0, 1, 0, 0}, {"已经获取", "1500解锁", "已经获取", "4000解锁", "6000解锁"}},
                      LabelRow{{1, 1, 1, 1, 1}, {"已经获取", "已经获取", "已经获取", "已经获取", "已经获取"}},
                      // Only 1 means owned; a hand-edited 2 or -1 is for sale again.
                      LabelRow{{2, -1, 0, 0, 0}, {"800解锁", "1500解锁", "2500解锁", "4000解锁", "6000解锁"}}),
                         [](const auto& info) {
                           std::string n = "Flags";
                           // gtest allows no minus sign in a test name, so values such as -1 pass
                           // through rowName first.
                           for (int f : info.param.flags) n += "_" + game_test::rowName(std::to_string(f));
                           return n;
                         });

TEST_F(WeaponShopTest, CoinsExactlyEqualToThePriceBuyTheWeapon) {
  // Coins equal to the price are enough, and 2500 - 2500 leaves exactly 0.
  world.store().setInt("Coin", 2500);
  open();
  press(2);
  EXPECT_TRUE(log.contains("SHUZHI:2"));
  EXPECT_EQ(coins(), 0);
  EXPECT_EQ(world.store().getInt("Weapon03"), 1);
  EXPECT_EQ(labels[2]->text, "已经获取");
  EXPECT_FALSE(shop->Tips->activeSelf());
  // Owned now: the button does nothing any more.
  log.clear();
  // With plenty of coins, a second press could fail only because the weapon is owned, not for lack
  // of money.
  world.store().setInt("Coin", 99999);
  press(2);
  EXPECT_FALSE(log.contains("SHUZHI"));
  EXPECT_EQ(coins(), 99999);
}

TEST_F(WeaponShopTest, OneCoinShortShowsTheTipsAndChangesNothing) {
  world.store().setInt("Coin", 799);
  open();
  press(0);
  EXPECT_TRUE(shop->Tips->activeSelf());
  EXPECT_EQ(coins(), 799);
  // A refused purchase must not write the flag at all, not even as 0.
  EXPECT_FALSE(world.store().hasKey("Weapon01"));
  EXPECT_EQ(labels[0]->text, "800解锁");
}

TEST_F(WeaponShopTest, ANegativeBalanceBuysNothing) {
  world.store().setInt("Coin", -5000);
  open();
  press(4);
  EXPECT_TRUE(shop->Tips->activeSelf());
  EXPECT_EQ(coins(), -5000);
}

TEST_F(WeaponShopTest, TheVideoIsWorthThreeThousandEachTimeAndLeavesTheTipsOpen) {
  world.store().setInt("Coin", 100);
  open();
  press(1);
  ASSERT_TRUE(shop->Tips->activeSelf());
  // This only asks the host for the video. The balance stays at 100 until the answer comes.
  shop->AddCoin();
  EXPECT_EQ(host->calls().back(), "GameVideo");
  EXPECT_TRUE(shop->Tips->activeSelf());
  EXPECT_EQ(coins(), 100);
  // Two answers to one request are each paid: 100 + 2 * 3000 = 6100. Both arrive by the end of the
  // next frame.
  engine::HostBridge::of(world).answer("GunSelect", "GameVideoCallBack");
  engine::HostBridge::of(world).answer("GunSelect", "GameVideoCallBack");
  frames(1);
  EXPECT_EQ(coins(), 6100);
  EXPECT_EQ(shop->HaveCoin_text->text, "6100");
  shop->NoAdd();
  EXPECT_FALSE(shop->Tips->activeSelf());
}

TEST_F(WeaponShopTest, TheVideoTopsUpABalanceNearTheLimitToTheLimit) {
  // Only 647 below the largest 32-bit int, so adding 3000 would overflow; the balance stops at
  // 2147483647 instead.
  world.store().setInt("Coin", 2147483000);
  open();
  engine::HostBridge::of(world).answer("GunSelect", "GameVideoCallBack");
  frames(1);
  EXPECT_EQ(coins(), 2147483647);
}

TEST_F(WeaponShopTest, AButtonIndexOutsideTheShopIsIgnored) {
  world.store().setInt("Coin", 100000);
  open();
  // The method is called by name because no button carries these indexes: 5 is one past the last
  // weapon and -1 lies before the first. The call itself succeeds, and the shop turns the index
  // down.
  ASSERT_TRUE(shop->callMethod("GunPiece", 5));
  ASSERT_TRUE(shop->callMethod("GunPiece", -1));
  EXPECT_EQ(coins(), 100000);
  EXPECT_TRUE(log.contains("no shop weapon 5"));
}

// Pairs a method, called by name, with the scene that must be active one frame later.
struct LeaveRow {
  const char* method;
  const char* scene;
};

class ShopExits : public WeaponShopTest, public ::testing::WithParamInterface<LeaveRow> {};

TEST_P(ShopExits, BackAndGoOnLoadTheirScenes) {
  open();
  ASSERT_TRUE(shop->callMethod(GetParam().method));
  frames(1);
  EXPECT_EQ(world.scenes().activeName(), GetParam().scene);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ShopExits,
                         ::testing::Values(LeaveRow{"Back_btn", "MainMenu"}, LeaveRow{"GoOn", "LevelSelect"}),
                         [](const auto& info) { return std::string(info.param.method); });

}  // namespace
