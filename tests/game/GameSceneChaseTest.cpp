// The chase as the Game scene builds it: what the weapons hit, the pursuer templates, the face,
// a first level left alone, each level's look, and what the console reads of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ChaseFixture.h"
#include "character/Controller.h"
#include "engine/core/Console.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "game/RoadMgr.h"

namespace {

using engine::Node;
using engine::Vector3;

class GameSceneChase : public game_test::GameTest {
 protected:
  // Both pointers are fetched again on every load, since a new scene brings new objects; the level
  // loop below loads six times in one test.
  void load(int level) {
    manager = loadGame(level);
    boss = manager->Boss;
  }
  // Time stands still until the start panel closes, so a test that needs the chase to move calls
  // this after load().
  void start() {
    manager->CloseStart();
    frames(1);
  }
  // Runs the lines in order and returns what the console printed. A failing line is reported with
  // its text, and the ones after it still run. The callback lets a command step this world by a
  // frame.
  std::vector<std::string> console(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    engine::Console con(world, [this] { frames(1); });
    con.sink = [&](const std::string& l) { out.push_back(l); };
    for (const auto& l : lines) EXPECT_TRUE(con.execute(l)) << l;
    return out;
  }
  NewGameManager* manager = nullptr;
  BossMgr* boss = nullptr;
};

TEST_F(GameSceneChase, PursuerTemplatesCarryOneColliderAndAKinematicBodyOnTheirTaggedRoot) {
  load(1);
  for (Node* t : {boss->DogEnemy.get(), boss->FlyEnemy.get()}) {
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->compareTag(t == boss->DogEnemy.get() ? "DogEnemy" : "FlyEnemy"));
    EXPECT_EQ(t->layer, engine::layers::nameToLayer("Enemy"));
    // The templates are inactive, so the search has to include inactive nodes. One collider in the
    // whole tree, together with the one found on the root just below, means that the children have
    // none.
    EXPECT_EQ(t->getAllInChildren<engine::Collider>(true).size(), 1u);
    ASSERT_NE(t->get<engine::Collider>(), nullptr);
    auto* body = t->get<engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_NE(t->get<engine::AnimController>(), nullptr);
    Enemy* e = t->get<Enemy>();
    ASSERT_NE(e, nullptr);
    EXPECT_GT(e->health, 0.0f);
    EXPECT_FALSE(t->activeInHierarchy());
  }
  // The field is spelled blood on the dog and Blood on the flyer.
  EXPECT_NE(boss->DogEnemy->get<DogEnemy>()->blood.get(), nullptr);
  EXPECT_NE(boss->FlyEnemy->get<FlyEnemy>()->Blood.get(), nullptr);
  auto* pool = world.findObjectOfType<EnemyPool>();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->EnemyParent->name, "Enemies");
  EXPECT_GT(pool->maxflye, 0.0f);
}

// Exactly one renderer may use the boss's face material. After a hit it must show the hit colour
// and no other renderer may, which would fail if the material were shared with another part.
TEST_F(GameSceneChase, TheFaceFlashesOnItsOwnMaterial) {
  load(0);
  start();
  std::vector<engine::Renderer*> sharing;
  for (auto* r : world.findObjectsOfType<engine::Renderer>(true))
    if (r->sharedMaterial() == boss->Face) sharing.push_back(r);
  ASSERT_EQ(sharing.size(), 1u);
  boss->AppDamage(5);
  EXPECT_EQ(sharing[0]->sharedMaterial()->color(), BossMgr::kFaceHit);
  for (auto* r : world.findObjectsOfType<engine::Renderer>(true)) {
    if (r != sharing[0] && r->sharedMaterial()) {
      EXPECT_NE(r->sharedMaterial()->color(), BossMgr::kFaceHit);
    }
  }
}

TEST_F(GameSceneChase, AFirstLevelPlayerWhoDoesNothingIsNotStruckByTheBossWithinThirtySeconds) {
  load(0);
  // The dogs would end the level first: the character takes their bites without dying, and every
  // fall of its health is one strike (or several in the same frame).
  auto* character = boss->Player->get<Brantwell::QFX::Scripts::Controller>();
  ASSERT_NE(character, nullptr);
  // Floats near 100000 are held in steps of 1/128, so a fall of 25 is still exact and can be
  // compared with ==.
  character->health = character->healthPercent = 100000.0f;
  start();
  std::vector<float> strikes;
  auto watch = [&](float s) {
    // Counts by unscaled time, so changes of the time scale do not stretch the watch. The 1e-9
    // absorbs rounding in the sum of frame times, which could otherwise add one more frame.
    for (double until = world.time().unscaledTime + s; world.time().unscaledTime < until - 1e-9;) {
      const float before = character->health;
      frames(1);
      if (character->health < before) strikes.push_back(before - character->health);
    }
  };
  watch(30.0f);
  // 25 is the size of the boss's own strike, so any other fall in health is put down to the dogs.
  for (float s : strikes) EXPECT_NE(s, 25.0f);
  EXPECT_FALSE(strikes.empty());  // the dogs bite, though
  EXPECT_FALSE(boss->isAttack);
  EXPECT_GT(world.findObjectsOfType<DogEnemy>().size(), 1u);  // the dogs are out
  EXPECT_TRUE(world.findObjectsOfType<FlyEnemy>().empty());
  watch(45.0f);  // within a minute and a quarter it closes in and strikes
  // The list runs on from the first 30 s, which held no 25, so one found now came in the 45 s
  // after them.
  EXPECT_NE(std::find(strikes.begin(), strikes.end(), 25.0f), strikes.end());
}

// Levels 0 and 4 share the front segment Level1_03, so the segments are compared as a list in
// order, while the six skies must all differ. The level is not started, so after one frame the
// front segment is still at its starting place.
TEST_F(GameSceneChase, EachLevelShowsItsOwnSegmentsAndSky) {
  std::vector<std::string> skies, fronts;
  for (int level = 0; level < 6; ++level) {
    load(level);
    frames(1);
    auto* road = world.findObjectOfType<RoadMgr>();
    skies.push_back(world.service<engine::RenderService>().settings.skybox->name);
    fronts.push_back(road->T03->name);
    EXPECT_EQ(road->T03->transform().position(), RoadMgr::kFrontStart);
  }
  EXPECT_EQ(fronts, (std::vector<std::string>{"Level1_03", "Level2_03", "level3_03", "level4_03", "Level1_03", "City_03"}));
  std::set<std::string> distinct(skies.begin(), skies.end());
  EXPECT_EQ(distinct.size(), 6u);
}

TEST_F(GameSceneChase, TheConsoleReadsTheFaceTheSkyAndThePool) {
  load(2);
  start();
  // One flyer is taken out and put straight back, so that the pool holds exactly one for the
  // console to print.
  Node* fly = world.findObjectOfType<EnemyPool>()->GetEnemy(EnemyType::FlyE, boss->FlyEnemy);
  world.findObjectOfType<EnemyPool>()->PutEnemy(EnemyType::FlyE, fly);
  auto out = console({"get Boss BossMgr Face", "sky", "get EnemyPool EnemyPool Flyenemy_pools", "log debug on", "log debug off"});
  // Five lines go in and three come out: the two log commands print nothing. The last one turns
  // debug logging off again, which the final check confirms.
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "Boss BossMgr Face = Boss Face (Instance) [Standard] _Color=RGBA(0.42352942, 0.42352942, 0.42352942, 1)");
  EXPECT_NE(out[1].find("sky = Sky Snow Overcast [Skybox]"), std::string::npos) << out[1];
  EXPECT_EQ(out[2], "EnemyPool EnemyPool Flyenemy_pools = [Enemies/FlyEnemy(Clone)]");
  EXPECT_FALSE(engine::Log::debugEnabled());
}

}  // namespace
