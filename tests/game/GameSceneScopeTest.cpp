// The sniper rifle's scope in the Game scene: aimed in first person (mouse or gamepad) its sight
// fills the screen over the aim camera's narrow view and the HUD steps aside; aimed from third
// person the view goes to the eye for it, on the spot the third-person view was on, and back
// when the aim is let go. A weapon without a sight of its own shows none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ChaseFixture.h"
#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"
#include "game/NewGameManager.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace {

using Brantwell::QFX::Scripts::CameraController;
using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::InventoryManager;
using Brantwell::QFX::Scripts::UIManager;
using Brantwell::QFX::Scripts::WeaponController;
using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using engine::Key;
using engine::Vector3;

class GameSceneScope : public game_test::GameTest {
 protected:
  // The first level with the sniper rifle bought; with `sniper` it is taken in hand.
  void load(bool sniper) {
    world.store().setInt("Cur_Level", 0);
    world.store().setInt("Weapon04", 1);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(1);
    auto* manager = world.findObjectOfType<NewGameManager>();
    inventory = manager->inventoryManager;
    character = inventory->Controller;
    character->health = character->healthPercent = 1.0e6f;
    rig = character->CameraController;
    ui = character->UIManager;
    manager->CloseStart();
    frames(60);
    if (sniper) {
      inventory->WeaponUp();
      frames(180);
      ASSERT_EQ(held()->node().name, "SniperRifle");
    }
  }
  WeaponController* held() const { return inventory->WeaponController; }
  engine::Image& sight() const { return *ui->CharacterUI.aimPlaceholder; }
  bool sightShown() const { return sight().node().activeInHierarchy(); }
  bool hudShown() const { return ui->CharacterUI.MainObject->activeSelf(); }
  engine::Camera& aimCamera() const { return *rig->AimCamera; }
  static float angleBetween(const Vector3& a, const Vector3& b) {
    const float cosine = Vector3::dot(a.normalized(), b.normalized());
    return std::acos(std::fmin(1.0f, cosine)) * 57.29578f;
  }

  InventoryManager* inventory = nullptr;
  Controller* character = nullptr;
  CameraController* rig = nullptr;
  UIManager* ui = nullptr;
};

struct AimDevice {
  const char* name;
  std::function<void(engine::Input&, bool)> hold;
};

class GameSceneScopeDevices : public GameSceneScope, public testing::WithParamInterface<AimDevice> {};

TEST_P(GameSceneScopeDevices, AimedInFirstPersonTheSightFillsTheScreenAndGoesAwayWithTheAim) {
  load(true);
  if (HasFatalFailure()) return;
  character->ChangeCameraType(1);
  frames(90);
  ASSERT_EQ(character->TypeOfCamera, CameraType::FirstPerson);
  EXPECT_FALSE(sightShown());

  GetParam().hold(world.input(), true);
  frames(60);
  EXPECT_TRUE(rig->isCameraAimEnabled);
  ASSERT_TRUE(sightShown());
  EXPECT_GT(sight().color.a, 0.9f);
  ASSERT_NE(sight().sprite, nullptr);
  EXPECT_EQ(sight().sprite->texture, held()->aimCrosshairTexture);
  // The bars beside the round sight are there, in the rifle's black.
  for (engine::Image* bar : {ui->leftFillImageComponent.get(), ui->rightFillImageComponent.get()}) {
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->node().activeSelf());
    EXPECT_EQ(bar->color.r + bar->color.g + bar->color.b, 0.0f);
    EXPECT_GT(bar->color.a, 0.9f);
  }
  EXPECT_FALSE(hudShown());
  // The narrow view is the aim camera's, drawn to the screen.
  EXPECT_TRUE(aimCamera().node().activeInHierarchy());
  EXPECT_EQ(aimCamera().targetTexture, nullptr);
  EXPECT_NEAR(aimCamera().fieldOfView, held()->aimTextureDepth, 0.5f);
  EXPECT_LT(held()->aimTextureDepth, character->CameraParameters.fpAimDepth);

  GetParam().hold(world.input(), false);
  frames(60);
  EXPECT_FALSE(rig->isCameraAimEnabled);
  EXPECT_FALSE(sightShown());
  EXPECT_TRUE(hudShown());
  // Let go, the aim camera draws the rifle's own scope lens again, not the screen.
  EXPECT_NE(aimCamera().targetTexture, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, GameSceneScopeDevices,
    testing::Values(AimDevice{"RightMouseButton", [](engine::Input& in, bool down) { in.feedKey(Key::Mouse1, down); }},
                    AimDevice{"GamepadLeftTrigger",
                              [](engine::Input& in, bool down) {
                                if (down) in.feedPadConnected("Test Pad");
                                in.feedPadAxis(engine::PadAxis::LeftTrigger, down ? 1.0f : 0.0f);
                              }}),
    [](const testing::TestParamInfo<AimDevice>& info) { return std::string(info.param.name); });

TEST_F(GameSceneScope, AimedFromThirdPersonTheSightComesUpWhereTheViewWasAndTheViewComesBack) {
  load(true);
  if (HasFatalFailure()) return;
  ASSERT_EQ(character->TypeOfCamera, CameraType::ThirdPerson);
  const Vector3 looked = rig->transform().forward();

  world.input().feedKey(Key::Mouse1, true);
  frames(60);
  EXPECT_EQ(character->TypeOfCamera, CameraType::FirstPerson);
  EXPECT_TRUE(rig->isDeepAimEnabled);
  EXPECT_TRUE(sightShown());
  EXPECT_FALSE(hudShown());
  // The scope shows a few degrees of the world: it must come up on what the crosshair was on.
  EXPECT_LT(angleBetween(aimCamera().transform().forward(), looked), 1.5f);

  world.input().feedKey(Key::Mouse1, false);
  frames(90);
  EXPECT_EQ(character->TypeOfCamera, CameraType::ThirdPerson);
  EXPECT_FALSE(rig->isDeepAimEnabled);
  EXPECT_FALSE(sightShown());
  EXPECT_TRUE(hudShown());
}

TEST_F(GameSceneScope, ThePistolAimedInFirstPersonShowsNoSight) {
  load(false);
  ASSERT_EQ(held()->node().name, "Pistol");
  character->ChangeCameraType(1);
  frames(90);
  world.input().feedKey(Key::Mouse1, true);
  frames(60);
  EXPECT_TRUE(rig->isCameraAimEnabled);
  EXPECT_FALSE(sightShown());
  EXPECT_TRUE(hudShown());
  EXPECT_FALSE(aimCamera().node().activeInHierarchy() && aimCamera().targetTexture == nullptr);
}

}  // namespace
