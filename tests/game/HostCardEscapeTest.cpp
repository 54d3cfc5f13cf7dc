// Escape backs out of the desktop host's cards where the game shows them: the shop's tip, its
// video and its short-purse card one press at a time, and the tip over the pause panel without
// also playing on.
#include <gtest/gtest.h>

#include "GameTest.h"
#include "engine/host/DesktopHost.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/UiSystem.h"
#include "game/DesktopActivity.h"
#include "game/GunSelect.h"
#include "game/NewGameManager.h"

namespace {

using engine::DesktopHost;
using engine::Key;

class HostCardEscape : public game_test::GameTest {
 protected:
  // The bridge takes ownership of the host, so `desk` is a borrowed pointer for looking at the
  // card on top. It is taken before the move, which empties `h`.
  HostCardEscape() {
    auto h = makeDesktopActivity(world);
    desk = static_cast<DesktopHost*>(h.get());
    engine::HostBridge::of(world).attach(std::move(h));
  }
  // One frame down and one frame up make a whole press, so two calls in a row count as two presses
  // rather than one held key.
  void escape() {
    world.input().feedKey(Key::Escape, true);
    frames(1);
    world.input().feedKey(Key::Escape, false);
    frames(1);
  }
  void click(const char* path) {
    engine::Node* n = world.findAny(path);
    ASSERT_NE(n, nullptr) << path;
    std::string why;
    ASSERT_TRUE(world.service<engine::UiSystem>().click(*n, why)) << why;
    frames(1);
  }
  std::string card() const { return desk->card() ? desk->card()->method : "none"; }

  DesktopHost* desk = nullptr;
};

TEST_F(HostCardEscape, InTheShopEachEscapeClosesTheTopCard) {
  world.store().setInt("Coin", 0);
  world.scenes().loadNow(*engine::Scenes::find("WeaponSelect"));
  frames(2);
  auto* shop = world.findObjectOfType<GunSelect>();
  ASSERT_NE(shop, nullptr);
  EXPECT_EQ(card(), "ChaPing");
  escape();
  EXPECT_EQ(card(), "none");
  EXPECT_EQ(world.scenes().activeName(), "WeaponSelect");

  shop->GunPiece(0);  // 800 coins short: the short-purse card
  frames(1);
  ASSERT_TRUE(shop->Tips->activeSelf());
  click("Canvas/Tips/Card/VideoButton");
  EXPECT_EQ(card(), "GameVideo");
  escape();
  EXPECT_EQ(card(), "none");
  EXPECT_TRUE(shop->Tips->activeSelf()) << "the press closed only the video over it";
  // Longer than the 5.5 s that earns the coins further down, so a payout still running behind the
  // closed card would have come due by now.
  seconds(6.0f);
  EXPECT_EQ(world.store().getInt("Coin"), 0) << "a video closed early pays nothing";

  escape();
  EXPECT_FALSE(shop->Tips->activeSelf());
  EXPECT_EQ(world.scenes().activeName(), "WeaponSelect");

  // A video watched to its end still pays.
  shop->GunPiece(0);
  frames(1);
  click("Canvas/Tips/Card/VideoButton");
  seconds(5.5f);
  EXPECT_EQ(world.store().getInt("Coin"), 3000);
}

// Three presses, three different effects: the first pauses and brings the tip up with the panel,
// the second closes the tip alone, the third plays on.
TEST_F(HostCardEscape, OverThePausePanelEscapeClosesTheTipAndTheGameStaysPaused) {
  world.store().setInt("Cur_Level", 0);
  world.scenes().loadNow(*engine::Scenes::find("Game"));
  frames(1);
  auto* manager = world.findObjectOfType<NewGameManager>();
  ASSERT_NE(manager, nullptr);
  manager->CloseStart();
  frames(30);
  escape();
  ASSERT_TRUE(manager->PausePanel->activeSelf());
  EXPECT_EQ(card(), "OnPanelCha");
  escape();
  EXPECT_EQ(card(), "none");
  EXPECT_TRUE(manager->PausePanel->activeSelf()) << "the press was the card's";
  // The panel being up is not enough: time must still stand at 0, or the game would run on behind
  // it.
  EXPECT_EQ(world.time().timeScale, 0.0f);
  escape();
  EXPECT_FALSE(manager->PausePanel->activeSelf());
  EXPECT_EQ(world.time().timeScale, 1.0f);
}

}  // namespace
