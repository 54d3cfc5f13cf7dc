// The level's panels from a gamepad: the d-pad moves the highlight between a panel's buttons,
// the south button presses the highlighted one, and only a press made on the panel counts; under
// a panel the pad's presses are the panel's, not the character's.
#include <gtest/gtest.h>

#include <string>

#include "ChaseFixture.h"
#include "engine/input/Input.h"
#include "engine/ui/Widgets.h"
#include "game/PanelPad.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace {

using engine::PadButton;

class GameScenePanelPad : public game_test::GameTest {
 protected:
  void SetUp() override {
    world.store().setInt("Cur_Level", 0);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(1);
    world.input().feedPadConnected("Test Pad");
    frames(1);
    manager = world.findObjectOfType<NewGameManager>();
    ASSERT_NE(manager, nullptr);
    pad = world.findObjectOfType<PanelPad>();
    ASSERT_NE(pad, nullptr);
  }
  void tap(PadButton b) {
    world.input().feedPadButton(b, true);
    frames(1);
    world.input().feedPadButton(b, false);
    frames(1);
  }
  std::string highlighted() const { return pad->highlighted() ? pad->highlighted()->node().name : "none"; }
  // Only the highlighted button wears the outline.
  int outlined(engine::Node* panel) const {
    int n = 0;
    for (auto* b : panel->getAllInChildren<engine::Button>())
      if (auto* o = b->node().get<engine::Outline>(); o && o->enabled()) ++n;
    return n;
  }
  void play() {
    manager->CloseStart();
    frames(30);
  }

  NewGameManager* manager = nullptr;
  PanelPad* pad = nullptr;
};

TEST_F(GameScenePanelPad, TheDpadWalksThePauseButtonsAndSouthPressesTheHighlightedOne) {
  play();
  EXPECT_EQ(highlighted(), "none") << "nothing is highlighted in play";
  tap(PadButton::StartButton);
  ASSERT_TRUE(manager->PausePanel->activeSelf());
  EXPECT_EQ(highlighted(), "ResumeButton");
  EXPECT_EQ(outlined(manager->PausePanel.get()), 1);

  // Down the column and back up; nothing lies past the ends, or to the sides.
  const struct {
    PadButton button;
    const char* then;
  } steps[] = {
      {PadButton::DpadDownButton, "RestartButton"}, {PadButton::DpadDownButton, "ShopButton"},
      {PadButton::DpadDownButton, "MenuButton"},    {PadButton::DpadDownButton, "MenuButton"},
      {PadButton::DpadLeftButton, "MenuButton"},    {PadButton::DpadRightButton, "MenuButton"},
      {PadButton::DpadUpButton, "ShopButton"},      {PadButton::DpadUpButton, "RestartButton"},
      {PadButton::DpadUpButton, "ResumeButton"},    {PadButton::DpadUpButton, "ResumeButton"},
  };
  for (const auto& s : steps) {
    tap(s.button);
    EXPECT_EQ(highlighted(), s.then);
    EXPECT_EQ(outlined(manager->PausePanel.get()), 1);
  }
  EXPECT_TRUE(manager->PausePanel->activeSelf()) << "moving the highlight presses nothing";

  tap(PadButton::SouthButton);
  EXPECT_FALSE(manager->PausePanel->activeSelf());
  EXPECT_EQ(world.time().timeScale, 1.0f);
  EXPECT_EQ(highlighted(), "none");
  EXPECT_EQ(outlined(manager->PausePanel.get()), 0);

  // Opened again, the panel starts on its first button.
  tap(PadButton::StartButton);
  tap(PadButton::DpadDownButton);
  tap(PadButton::StartButton);
  tap(PadButton::StartButton);
  EXPECT_EQ(highlighted(), "ResumeButton");
}

// Under the pause panel the d-pad is the panel's: d-pad down does not also drop the weapon, nor
// d-pad up change its fire mode; back in play they are the character's again.
TEST_F(GameScenePanelPad, UnderAPanelTheDpadIsNotTheCharacters) {
  play();
  frames(120);  // the pistol is taken and ready
  Brantwell::QFX::Scripts::InventoryManager* inventory = manager->inventoryManager;
  ASSERT_NE(inventory->WeaponController, nullptr);
  const std::string held = inventory->WeaponController->node().name;
  tap(PadButton::StartButton);
  ASSERT_TRUE(manager->PausePanel->activeSelf());
  tap(PadButton::DpadDownButton);
  tap(PadButton::DpadUpButton);
  tap(PadButton::DpadDownButton);
  tap(PadButton::StartButton);
  frames(60);
  ASSERT_NE(inventory->WeaponController, nullptr);
  EXPECT_EQ(inventory->WeaponController->node().name, held) << "the weapon stays in the hand";
  tap(PadButton::DpadDownButton);
  frames(60);
  ASSERT_NE(inventory->WeaponController, nullptr);
  EXPECT_EQ(inventory->WeaponController->node().name, "HandGrenade") << "in play d-pad down drops the pistol";
}

TEST_F(GameScenePanelPad, SouthStartsTheLevelFromTheStartPanel) {
  EXPECT_EQ(highlighted(), "StartButton");
  EXPECT_EQ(outlined(manager->StartGame.get()), 1);
  tap(PadButton::DpadUpButton);
  EXPECT_EQ(highlighted(), "StartButton") << "the start panel has the one button";
  tap(PadButton::SouthButton);
  EXPECT_FALSE(manager->StartGame->activeSelf());
  EXPECT_EQ(world.time().timeScale, 1.0f);
  EXPECT_EQ(highlighted(), "none");
}

TEST_F(GameScenePanelPad, OnTheEndPanelsOnlyAPressMadeThereCounts) {
  play();
  // A jump held as the level is lost presses nothing on the loss panel, nor its release.
  world.input().feedPadButton(PadButton::SouthButton, true);
  frames(1);
  manager->GameLose();
  frames(40);
  world.input().feedPadButton(PadButton::SouthButton, false);
  frames(2);
  ASSERT_EQ(world.findObjectOfType<NewGameManager>(), manager) << "the level was not restarted";
  ASSERT_TRUE(manager->LosePanel->activeSelf());
  EXPECT_EQ(highlighted(), "RestartButton");

  // Down to the main menu button, pressed.
  tap(PadButton::DpadDownButton);
  tap(PadButton::DpadDownButton);
  EXPECT_EQ(highlighted(), "MenuButton");
  tap(PadButton::SouthButton);
  EXPECT_TRUE(framesUntilScene("MainMenu", 5));
}

TEST_F(GameScenePanelPad, TheWinPanelsButtonsAnswerThePadOnlyOnceAwake) {
  play();
  manager->GameWin();
  frames(1);
  ASSERT_EQ(highlighted(), "RestartButton");
  tap(PadButton::SouthButton);
  EXPECT_TRUE(manager->WinPanel->activeSelf()) << "the buttons are not awake yet";
  frames(40);
  tap(PadButton::SouthButton);
  frames(1);
  manager = world.findObjectOfType<NewGameManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_TRUE(manager->StartGame->activeSelf()) << "the level started again";
}

TEST_F(GameScenePanelPad, WithoutAPadNothingIsHighlighted) {
  world.input().feedPadDisconnected();
  frames(2);
  EXPECT_EQ(highlighted(), "none");
  EXPECT_EQ(outlined(manager->StartGame.get()), 0);
}

}  // namespace
