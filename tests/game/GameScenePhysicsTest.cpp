// The chase's physics as the Game scene builds it: the boss's body is what a shot hits, and
// pursuers pass through one another.
#include <gtest/gtest.h>

#include "GameTest.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/ChaseLinks.h"
#include "game/DamageTrain.h"
#include "game/NewGameManager.h"

namespace {

using engine::Node;
using engine::Vector3;

class GameScenePhysics : public game_test::GameTest {
 protected:
  void load(int level) {
    world.store().setInt("Cur_Level", level);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(1);
    manager = world.findObjectOfType<NewGameManager>();
    boss = manager->Boss;
    manager->CloseStart();
    frames(1);
  }
  NewGameManager* manager = nullptr;
  BossMgr* boss = nullptr;
};

TEST_F(GameScenePhysics, TheBodyIsTheOneColliderOfTheBossAndAShotAtItPays) {
  load(0);
  Node* body = world.find("TrainBody");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->getAll<engine::Collider>().size(), 1u);
  EXPECT_EQ(body->layer, engine::layers::nameToLayer("Enemy"));
  EXPECT_EQ(body->getInParent<engine::RigidBody>(), nullptr);
  EXPECT_EQ(boss->node().getAllInChildren<engine::Collider>(true).size(), 1u);
  EXPECT_EQ(body->get<DamageTrain>()->bossM.get(), boss);

  Vector3 from = boss->Player->transform().position() + Vector3{0, 1.4f, 0.5f};
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::physics().raycast(from, body->transform().position() - from, hit, 100.0f, engine::layers::mask({"Enemy"})));
  ASSERT_EQ(hit.node(), body);
  EXPECT_TRUE(DamageChaseTarget(*hit.node(), 21));
  EXPECT_EQ(world.store().getInt("Coin"), 5);
}

TEST_F(GameScenePhysics, PursuersPassThroughOneAnotherAndThroughThePlayer) {
  load(1);
  int enemy = engine::layers::nameToLayer("Enemy");
  EXPECT_FALSE(engine::physics().layersCollide(enemy, enemy));
  EXPECT_FALSE(engine::physics().layersCollide(enemy, engine::layers::nameToLayer("Character")));
  EXPECT_TRUE(engine::physics().layersCollide(enemy, engine::layers::nameToLayer("Ground")));
}

}  // namespace
