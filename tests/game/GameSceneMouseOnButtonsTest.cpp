// A mouse click on one of the UI's buttons is the button's: on the phone's on-screen buttons
// (where the mouse stands in for a finger) and on a panel's buttons in a window it does not also
// fire the weapon bound to the left button. A click beside the buttons still fires.
#include <gtest/gtest.h>

#include <string>

#include "ChaseFixture.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace {

using engine::Vector2;

class GameSceneMouseOnButtons : public game_test::GameTest {
 protected:
  void load(engine::Platform platform) {
    world.setPlatform(platform);
    manager = loadGame(0);
    ASSERT_NE(manager, nullptr);
    inventory = manager->inventoryManager;
    inventory->Controller->health = inventory->Controller->healthPercent = 1.0e6f;
    manager->CloseStart();
    frames(150);  // the pistol is in hand and ready
    ASSERT_NE(weapon(), nullptr);
  }
  Brantwell::QFX::Scripts::WeaponController* weapon() const { return inventory->WeaponController; }
  float loaded() const { return weapon()->current().curAmmo; }
  Vector2 centreOf(const std::string& path) {
    engine::Node* n = world.findAny(path);
    EXPECT_NE(n, nullptr) << path;
    return n ? engine::uiRectOf(*n).screenRect().center() : Vector2{};
  }
  // The mouse goes to the point, its left button down for a few frames, and up.
  void clickAt(Vector2 p) {
    world.input().feedMousePosition(p);
    frames(1);
    world.input().feedMouseButton(0, true);
    frames(3);
    world.input().feedMouseButton(0, false);
    frames(1);
  }

  NewGameManager* manager = nullptr;
  Brantwell::QFX::Scripts::InventoryManager* inventory = nullptr;
};

struct PhoneClick {
  const char* name;
  const char* button;  // under "UI Manager/Canvas/Mobile Buttons/"; nullptr: a spot beside them
  int shots;
};

class PhoneMouseClicks : public GameSceneMouseOnButtons, public testing::WithParamInterface<PhoneClick> {};

TEST_P(PhoneMouseClicks, OnlyTheAttackButtonOrTheOpenScreenFires) {
  load(engine::Platform::Phone);
  if (HasFatalFailure()) return;
  weapon()->current().curAmmo = 6;
  const PhoneClick& c = GetParam();
  const Vector2 at = c.button ? centreOf(std::string("UI Manager/Canvas/Mobile Buttons/") + c.button) : Vector2{640, 400};
  ASSERT_FALSE(HasFailure());
  clickAt(at);
  frames(20);
  EXPECT_EQ(loaded(), 6.0f - static_cast<float>(c.shots));
}

INSTANTIATE_TEST_SUITE_P(Buttons, PhoneMouseClicks,
                         testing::Values(PhoneClick{"Jump", "Jump Button", 0}, PhoneClick{"Crouch", "Crouch Button", 0},
                                         PhoneClick{"Aim", "Aim Button", 0},
                                         PhoneClick{"Attack", "Attack Button", 1}, PhoneClick{"OpenScreen", nullptr, 1}),
                         [](const testing::TestParamInfo<PhoneClick>& info) { return std::string(info.param.name); });

TEST_F(GameSceneMouseOnButtons, ThePhonesReloadButtonReloadsWithoutAShot) {
  load(engine::Platform::Phone);
  if (HasFatalFailure()) return;
  weapon()->current().curAmmo = 5;
  clickAt(centreOf("UI Manager/Canvas/Mobile Buttons/Reload Button"));
  EXPECT_TRUE(weapon()->isReloadEnabled) << "the button did its own work";
  EXPECT_EQ(loaded(), 5.0f);
  frames(120);
  EXPECT_EQ(loaded(), 12.0f);
}

TEST_F(GameSceneMouseOnButtons, InAWindowResumingByClickFiresNoShot) {
  load(engine::Platform::Desktop);
  if (HasFatalFailure()) return;
  const float before = loaded();
  manager->Pause_btn();
  frames(2);
  clickAt(centreOf("Canvas/PausePanel/Card/ResumeButton"));
  EXPECT_FALSE(manager->PausePanel->activeSelf());
  frames(20);
  EXPECT_EQ(loaded(), before);
  // Back in play, the captured mouse fires wherever its hidden pointer rests.
  clickAt(centreOf("Canvas/PausePanel/Card/ResumeButton"));
  frames(20);
  EXPECT_EQ(loaded(), before - 1);
}

}  // namespace
