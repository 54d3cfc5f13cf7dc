// The level's pause as a player reaches it in a window: the pause key (Escape, the gamepad's
// Start) opens and closes the pause panel, with the cursor free while it is up; it does nothing
// under the start and end panels; and a pointer moved to reach a panel's buttons never turns the
// view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ChaseFixture.h"
#include "camera/CameraController.h"
#include "engine/input/Input.h"
#include "engine/render/DisplaySettings.h"
#include "engine/ui/UiSystem.h"

namespace {

using Brantwell::QFX::Scripts::CameraController;
using engine::CursorLockMode;
using engine::Key;
using engine::PadButton;

class GameScenePause : public game_test::GameTest {
 protected:
  void SetUp() override {
    world.store().setInt("Cur_Level", 0);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(1);
    manager = world.findObjectOfType<NewGameManager>();
    ASSERT_NE(manager, nullptr);
  }
  void start() {
    manager->CloseStart();
    frames(30);
  }
  void tapKey(Key k) {
    world.input().feedKey(k, true);
    frames(1);
    world.input().feedKey(k, false);
    frames(2);
  }
  void tapPad(PadButton b) {
    world.input().feedPadButton(b, true);
    frames(1);
    world.input().feedPadButton(b, false);
    frames(2);
  }
  bool paused() const { return manager->PausePanel->activeSelf(); }
  float timeScale() { return world.time().timeScale; }
  engine::DisplaySettings& display() { return world.service<engine::DisplaySettings>(); }
  long interstitials() const {
    const auto& calls = host->calls();
    return std::count(calls.begin(), calls.end(), "OnPanelCha");
  }
  CameraController& camera() { return *world.findObjectOfType<CameraController>(); }
  // The pointer swept about, as a player reaches for a panel's buttons.
  void sweepMouse() {
    for (float d : {300.0f, -450.0f, 200.0f}) {
      world.input().feedMouseDelta({d, -d});
      frames(1);
    }
  }

  NewGameManager* manager = nullptr;
};

TEST_F(GameScenePause, EscapePausesWithTheCursorFreeAndEscapeAgainPlaysOn) {
  start();
  EXPECT_FALSE(display().cursorVisible());
  EXPECT_EQ(display().cursorLockMode(), CursorLockMode::Locked);

  tapKey(Key::Escape);
  EXPECT_TRUE(paused());
  EXPECT_TRUE(manager->Mask->activeSelf());
  EXPECT_EQ(timeScale(), 0.0f);
  EXPECT_EQ(interstitials(), 1) << "pausing by key shows the host's interstitial as the button does";
  EXPECT_TRUE(display().cursorVisible()) << "the pause panel's buttons can be clicked";
  EXPECT_EQ(display().cursorLockMode(), CursorLockMode::None);

  tapKey(Key::Escape);
  EXPECT_FALSE(paused());
  EXPECT_FALSE(manager->Mask->activeSelf());
  EXPECT_EQ(timeScale(), 1.0f);
  EXPECT_FALSE(display().cursorVisible());
  EXPECT_EQ(display().cursorLockMode(), CursorLockMode::Locked);
  EXPECT_EQ(interstitials(), 1);
}

TEST_F(GameScenePause, TheGamepadsStartPausesAndResumes) {
  world.input().feedPadConnected("Test Pad");
  start();
  tapPad(PadButton::StartButton);
  EXPECT_TRUE(paused());
  EXPECT_EQ(timeScale(), 0.0f);
  tapPad(PadButton::StartButton);
  EXPECT_FALSE(paused());
  EXPECT_EQ(timeScale(), 1.0f);
}

TEST_F(GameScenePause, ThePauseKeyLeavesTheStartAndEndPanelsAlone) {
  // The start panel: the level waits for its own button.
  tapKey(Key::Escape);
  EXPECT_FALSE(paused());
  EXPECT_TRUE(manager->StartGame->activeSelf());
  EXPECT_EQ(timeScale(), 0.0f);

  start();
  manager->GameWin();
  frames(1);
  tapKey(Key::Escape);
  EXPECT_FALSE(paused()) << "no pause panel over the win panel";
  EXPECT_TRUE(manager->WinPanel->activeSelf());
  EXPECT_EQ(timeScale(), 0.0f);
}

TEST_F(GameScenePause, APointerMovedUnderAPanelDoesNotTurnTheView) {
  // Under the start panel, before the first shot.
  sweepMouse();
  start();
  EXPECT_EQ(camera().mouseX, 0.0f);
  EXPECT_EQ(camera().mouseY, 0.0f);

  // Under the pause panel, reaching for its resume button.
  world.input().feedMouseDelta({40, 0});
  frames(1);
  const float yaw = camera().mouseX;
  const float pitch = camera().mouseY;
  EXPECT_NE(yaw, 0.0f) << "in play the mouse turns the view";
  tapKey(Key::Escape);
  ASSERT_TRUE(paused());
  sweepMouse();
  manager->Resume_btn();
  frames(2);
  EXPECT_EQ(camera().mouseX, yaw);
  EXPECT_EQ(camera().mouseY, pitch);
}

// A click fired at the boss as the win or loss panel comes up does not press the button that
// appears under the cursor; the buttons answer half a second later.
TEST_F(GameScenePause, TheEndPanelsButtonsWakeAMomentAfterThePanel) {
  auto& ui = world.service<engine::UiSystem>();
  for (const char* end : {"GameWin", "GameLose"}) {
    SCOPED_TRACE(end);
    start();
    if (std::string(end) == "GameWin") manager->GameWin();
    else manager->GameLose();
    engine::Node* panel = std::string(end) == "GameWin" ? manager->WinPanel.get() : manager->LosePanel.get();
    engine::Node* restart = world.findAny(panel->path() + "/Card/RestartButton");
    ASSERT_NE(restart, nullptr);
    std::string error;
    EXPECT_FALSE(ui.click(*restart, error)) << "the shot's click in the panel's first frame";
    frames(20);
    EXPECT_FALSE(ui.click(*restart, error)) << "a third of a second later";
    EXPECT_TRUE(panel->activeInHierarchy());
    frames(12);
    EXPECT_TRUE(ui.click(*restart, error)) << error;
    frames(1);
    manager = world.findObjectOfType<NewGameManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->StartGame->activeSelf()) << "the level started again";
  }
}

// The start panel says how to play here, the pause key included, in the controls the player has;
// in a window the pause button names its key.
TEST_F(GameScenePause, TheStartPanelAndThePauseButtonNameTheControlsOfThePlatform) {
  auto controls = [&] { return world.findAny("Canvas/StartGame/Card/Controls")->get<engine::Text>()->text; };
  EXPECT_NE(controls().find("Esc 暂停"), std::string::npos) << controls();
  EXPECT_NE(controls().find("R 换弹"), std::string::npos) << controls();
  auto pauseLabel = [&] { return world.findAny("Canvas/HUD/PauseButton/Text")->get<engine::Text>()->text; };
  EXPECT_EQ(pauseLabel(), "暂停 (Esc)");

  world.input().feedPadConnected("Test Pad");
  frames(1);
  world.scenes().loadNow(*engine::Scenes::find("Game"));
  frames(1);
  EXPECT_NE(controls().find("Start 暂停"), std::string::npos) << controls();

  world.setPlatform(engine::Platform::Phone);
  world.scenes().loadNow(*engine::Scenes::find("Game"));
  frames(1);
  EXPECT_EQ(controls().find("Esc"), std::string::npos) << "a phone has no keys: " << controls();
  EXPECT_NE(controls().find("摇杆"), std::string::npos) << controls();
  EXPECT_EQ(pauseLabel(), "暂停") << "the phone's button is tapped";
}

}  // namespace
