// The chase's physics as the Game scene builds it: the boss's body is what a shot hits, and
// pursuers pass through one another.
#include <gtest/gtest.h>

#include "GameTest.h"
#include "character/Controller.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/ChaseLinks.h"
#include "game/DamageTrain.h"
#include "game/NewGameManager.h"

namespace {

using engine::Node;
using engine::Vector3;

// Counts the trigger calls that come from the player's noise sphere.
class NoiseListener : public engine::Component {
  BR_COMPONENT(NoiseListener)
 public:
  // Counts callbacks, not contacts: Enter and Stay both add one, so a sphere that rests on a
  // collider raises it again and again. Compare it with zero, not with an exact number.
  int touches = 0;
  void onTriggerEnter(engine::Collider& other) override { count(other); }
  void onTriggerStay(engine::Collider& other) override { count(other); }

 private:
  void count(engine::Collider& other) {
    if (other.node().name == "Noise Collider") ++touches;
  }
};
BR_DESCRIBE(NoiseListener) {}

class GameScenePhysics : public game_test::GameTest {
 protected:
  void load(int level) {
    manager = loadGame(level);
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
  // The count above covers the body's own node, this one the boss's whole tree. A second collider
  // carrying its own DamageTrain would make a blast hurt and pay twice.
  EXPECT_EQ(boss->node().getAllInChildren<engine::Collider>(true).size(), 1u);
  EXPECT_EQ(body->get<DamageTrain>()->bossM.get(), boss);

  // The ray starts 1.4 up and 0.5 ahead of the player's position. Its mask holds "Enemy" alone, so
  // nothing on another layer can stop it: this proves the body's layer and collider, not a clear
  // line of sight.
  Vector3 from = boss->Player->transform().position() + Vector3{0, 1.4f, 0.5f};
  engine::RaycastHit hit;
  ASSERT_TRUE(engine::physics().raycast(from, body->transform().position() - from, hit, 100.0f, engine::layers::mask({"Enemy"})));
  ASSERT_EQ(hit.node(), body);
  EXPECT_TRUE(DamageChaseTarget(*hit.node(), 21));
  // The total is compared, not a difference, so Coin has to stand at 0 before the shot.
  EXPECT_EQ(world.store().getInt("Coin"), 5);
}

TEST_F(GameScenePhysics, PursuersPassThroughOneAnotherAndThroughThePlayer) {
  load(1);
  int enemy = engine::layers::nameToLayer("Enemy");
  EXPECT_FALSE(engine::physics().layersCollide(enemy, enemy));
  EXPECT_FALSE(engine::physics().layersCollide(enemy, engine::layers::nameToLayer("Character")));
  // The pair that must collide guards the two checks above, which a matrix refusing everything
  // would also pass.
  EXPECT_TRUE(engine::physics().layersCollide(enemy, engine::layers::nameToLayer("Ground")));
}

TEST_F(GameScenePhysics, TheNoiseSphereMeetsEnemiesAndNothingElse) {
  load(0);
  int noise = engine::layers::nameToLayer("Noise Collider");
  int enemy = engine::layers::nameToLayer("Enemy");
  for (const char* other : {"Default", "Character", "Head", "Ground", "Noise Collider", "Smoke"})
    EXPECT_FALSE(engine::physics().layersCollide(noise, engine::layers::nameToLayer(other))) << other;
  EXPECT_TRUE(engine::physics().layersCollide(noise, enemy));

  // A loud player: the sphere reaches the floor it stands on, its own capsule and a box on
  // "Enemy" beside it; only the box hears it.
  auto* player = world.findObjectOfType<Brantwell::QFX::Scripts::Controller>();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->noiseCollider.get(), nullptr);
  // All the noise levels get the same 3, so the expected radius does not depend on whether the
  // player idles, moves, sprints or crouches during the ten frames.
  player->IdleNoise = player->MovementNoise = player->SprintMovementNoise = 3.0f;
  player->CrouchIdleNoise = player->CrouchMovementNoise = 3.0f;
  player->noiseRadius = 3.0f;
  Node* floor = world.find("Floor");
  ASSERT_NE(floor, nullptr);
  auto* onFloor = floor->add<NoiseListener>();
  auto* onPlayer = player->node().add<NoiseListener>();
  Node* box = world.createNode("Listener");
  box->layer = enemy;
  // Half a unit up and one ahead is about 1.12 from the player's position, well within a radius of
  // 3.
  box->transform().setPosition(player->transform().position() + Vector3{0, 0.5f, 1.0f});
  box->add<engine::BoxCollider>();
  box->add<engine::RigidBody>()->isKinematic = true;
  auto* onEnemy = box->add<NoiseListener>();
  frames(10);
  EXPECT_FLOAT_EQ(player->noiseCollider->radius, 3.0f);
  EXPECT_GT(onEnemy->touches, 0);
  // These zeros mean something only because the box was touched in the same frames, which shows
  // that the sphere was there and reporting.
  EXPECT_EQ(onFloor->touches, 0);
  EXPECT_EQ(onPlayer->touches, 0);
}

}  // namespace
