// The top-down view in the Game scene shows what comes up the road: the boss's body, some 18 m
// ahead, is on the screen with the character, free and locked alike, and the character stays
// in the lower half, clear of the screen's edge.
#include <gtest/gtest.h>

#include <string>

#include "ChaseFixture.h"
#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/BossMgr.h"
#include "game/NewGameManager.h"
#include "inventory/InventoryManager.h"

namespace {

using Brantwell::QFX::Scripts::Controller;
using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using engine::Vector3;

struct TopDownCase {
  const char* name;
  int modeKeyPresses;  // M from "always aiming": 1 locked, 2 locked aiming at the cursor
  bool locked;
};

class GameSceneTopDown : public game_test::GameTest, public testing::WithParamInterface<TopDownCase> {
 protected:
  bool onScreen(const Vector3& p, float marginLow = 0, float marginHigh = 1) const {
    const Vector3 v = camera->worldToViewportPoint(p);
    return v.z > 0 && v.x > 0 && v.x < 1 && v.y > marginLow && v.y < marginHigh;
  }
  engine::Camera* camera = nullptr;
};

TEST_P(GameSceneTopDown, TheBossAheadIsOnTheScreenWithTheCharacter) {
  world.store().setInt("Cur_Level", 2);
  world.scenes().loadNow(*engine::Scenes::find("Game"));
  frames(1);
  auto* manager = world.findObjectOfType<NewGameManager>();
  Controller* character = manager->inventoryManager->Controller;
  character->health = character->healthPercent = 1.0e6f;
  manager->CloseStart();
  frames(60);
  character->ChangeCameraType(2);
  frames(120);
  ASSERT_EQ(character->TypeOfCamera, CameraType::TopDown);
  for (int i = 0; i < GetParam().modeKeyPresses; ++i) {
    world.input().feedKey(engine::Key::M, true);
    frames(1);
    world.input().feedKey(engine::Key::M, false);
    frames(60);
  }
  EXPECT_EQ(character->CameraParameters.lockCamera, GetParam().locked);
  frames(120);
  ASSERT_TRUE(character->CameraController->setCameraType);
  camera = character->CameraController->Camera.get();

  engine::Node* body = world.findAny("TrainBody");
  ASSERT_NE(body, nullptr);
  const Vector3 boss = body->transform().position();
  const Vector3 at = character->transform().position();
  ASSERT_GT(boss.z - at.z, 15.0f) << "the boss should still be coming";
  const Vector3 v = camera->worldToViewportPoint(boss);
  EXPECT_TRUE(onScreen(boss)) << "boss body at " << boss.x << ", " << boss.y << ", " << boss.z << " seen at " << v.x << ", " << v.y;
  // Feet and head, in the lower half, above the bottom tenth where the HUD sits.
  EXPECT_TRUE(onScreen(at, 0.1f, 0.5f));
  EXPECT_TRUE(onScreen(at + Vector3{0, 1.7f, 0}, 0.1f, 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Modes, GameSceneTopDown,
                         testing::Values(TopDownCase{"AlwaysAiming", 0, false}, TopDownCase{"Locked", 1, true},
                                         TopDownCase{"LockedAimingAtTheCursor", 2, true}),
                         [](const testing::TestParamInfo<TopDownCase>& info) { return std::string(info.param.name); });

}  // namespace
