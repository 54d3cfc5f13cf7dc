// The scrolling track: its run and the rotation of its roles, the set and sky of each level, and
// a scene that lacks parts of it.
#include <gtest/gtest.h>

#include "GameTest.h"
#include "engine/render/Material.h"
#include "engine/render/RenderService.h"
#include "engine/store/KeyValueStore.h"
#include "game/RoadMgr.h"

namespace {

using engine::Node;
using engine::Ref;
using engine::Vector3;

class RoadTest : public game_test::GameTest {
 protected:
  // Keeps the nodes in the order they were created. The manager's T01 to T03 change as the roles
  // turn, so the tests need these fixed pointers to say which segment is where.
  struct Road {
    RoadMgr* mgr;
    std::vector<std::vector<Node*>> sets;  // Level1, Level2, level3, level4, the scene's own
    std::vector<Node*> scenery;
    std::shared_ptr<engine::Material> sceneSky;
  };

  // Builds the whole scene before the first frame, with the level already in the store. Tests may
  // still change the manager's fields after this returns; the first frame reads them.
  Road build(int level, int skies = 6) {
    world.store().setInt("Cur_Level", level);
    engine::World::BuildScope scope(world);
    Road r;
    r.mgr = world.createNode("Road")->add<RoadMgr>();
    const char* names[] = {"Level1", "Level2", "level3", "level4", "Own"};
    for (int s = 0; s < 5; ++s) {
      r.sets.emplace_back();
      for (int i = 1; i <= 3; ++i)
        r.sets.back().push_back(world.createNode(std::string(names[s]) + "_0" + std::to_string(i)));
    }
    auto refs = [](const std::vector<Node*>& v) { return std::vector<Ref<Node>>(v.begin(), v.end()); };
    r.mgr->Level1 = refs(r.sets[0]);
    r.mgr->Level2 = refs(r.sets[1]);
    r.mgr->level3 = refs(r.sets[2]);
    r.mgr->level4 = refs(r.sets[3]);
    // T01 is the rear, T02 the middle and T03 the front segment.
    r.mgr->T01 = r.sets[4][0];
    r.mgr->T02 = r.sets[4][1];
    r.mgr->T03 = r.sets[4][2];
    for (int i = 1; i <= 4; ++i) {
      Node* t = world.createNode("Level" + std::to_string(i) + "_T");
      // Scenery starts hidden, so a piece found active later was switched on by the manager.
      t->setActive(false);
      r.scenery.push_back(t);
    }
    r.mgr->Level1_T = r.scenery[0];
    r.mgr->Level2_T = r.scenery[1];
    r.mgr->Level3_T = r.scenery[2];
    r.mgr->Level4_T = r.scenery[3];
    for (int i = 0; i < skies; ++i) {
      auto m = std::make_shared<engine::Material>(engine::shaders::kSkybox);
      m->name = "Sky " + std::to_string(i);
      r.mgr->Skybox.push_back(m);
    }
    r.sceneSky = std::make_shared<engine::Material>(engine::shaders::kSkybox);
    // A material of its own, not one of the manager's, so that a sky left alone can be told from
    // one that was replaced.
    world.service<engine::RenderService>().settings.skybox = r.sceneSky;
    return r;
  }
  std::shared_ptr<engine::Material> sky() { return world.service<engine::RenderService>().settings.skybox; }
  // Advances exactly n physics steps (a frame of one fixed step each).
  void steps(int n) { frames(n, engine::Time::kFixedStep); }
};

TEST_F(RoadTest, AfterItsRunTheFrontSegmentGoesRoundToTheRear) {
  Road r = build(0);
  // A frame of zero length lets the manager set itself up without any scrolling, so the start
  // positions can be compared exactly.
  frames(1, 0.0f);
  Node *a = r.sets[0][0], *b = r.sets[0][1], *c = r.sets[0][2];
  EXPECT_EQ(a->transform().position(), RoadMgr::kRearStart);
  EXPECT_EQ(b->transform().position(), RoadMgr::kMiddleStart);
  EXPECT_EQ(c->transform().position(), RoadMgr::kFrontStart);
  steps(1);
  // One step moves a segment 0.2 m: 10 m/s for 0.02 s. The front starts at 60, so 299 steps bring
  // it to 119.8.
  EXPECT_NEAR(c->transform().position().z, 60.2f, 1e-4f);
  steps(298);
  EXPECT_EQ(r.mgr->T03.get(), c);
  EXPECT_NEAR(c->transform().position().z, 119.8f, 1e-3f);
  steps(1);  // the 300th: the front arrives at 120 and the roles turn
  EXPECT_EQ(r.mgr->T01.get(), c);
  EXPECT_EQ(r.mgr->T02.get(), a);
  EXPECT_EQ(r.mgr->T03.get(), b);
  // At the turn all three segments are set exactly on the start positions, so rounding from 300
  // small steps does not add up from run to run.
  EXPECT_EQ(c->transform().position(), RoadMgr::kRearStart);
  EXPECT_EQ(a->transform().position(), RoadMgr::kMiddleStart);
  EXPECT_EQ(b->transform().position(), RoadMgr::kFrontStart);
  steps(300);
  EXPECT_EQ(r.mgr->T01.get(), b);
  EXPECT_EQ(r.mgr->T03.get(), a);
}

TEST_F(RoadTest, TheRoadStandsStillWhileTimeDoes) {
  Road r = build(0);
  frames(1, 0.0f);
  world.time().timeScale = 0.0f;
  frames(60);
  EXPECT_EQ(r.sets[0][2]->transform().position(), RoadMgr::kFrontStart);
}

// One expected outcome for each level. Level 4 uses the first set and scenery again, and level 5
// keeps the segments placed in the scene and shows no scenery.
struct LevelRow {
  int level, set, scenery;  // set 4: the scene's own; scenery -1: none
};
class RoadLevels : public RoadTest, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(RoadLevels, EachLevelTakesItsSetSceneryAndSky) {
  const LevelRow& row = GetParam();
  Road r = build(row.level);
  frames(1, 0.0f);
  EXPECT_EQ(r.mgr->T01.get(), r.sets[static_cast<size_t>(row.set)][0]);
  EXPECT_EQ(r.mgr->T02.get(), r.sets[static_cast<size_t>(row.set)][1]);
  EXPECT_EQ(r.mgr->T03.get(), r.sets[static_cast<size_t>(row.set)][2]);
  EXPECT_EQ(r.mgr->T03->transform().position(), RoadMgr::kFrontStart);
  // At most one piece may be active, so the other pieces are checked to be hidden too.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.scenery[static_cast<size_t>(i)]->activeSelf(), i == row.scenery) << i;
  // The sky is picked by the level number itself, so level 4 has its own sky although it shares
  // its set with level 0.
  EXPECT_EQ(sky(), r.mgr->Skybox[static_cast<size_t>(row.level)]);
  for (const auto& l : log.lines()) EXPECT_NE(l.level, engine::LogLevel::Warning) << l.text;
}
INSTANTIATE_TEST_SUITE_P(Levels, RoadLevels,
                         ::testing::Values(LevelRow{0, 0, 0}, LevelRow{1, 1, 1}, LevelRow{2, 2, 2}, LevelRow{3, 3, 3},
                                           LevelRow{4, 0, 0}, LevelRow{5, 4, -1}),
                         [](const auto& i) { return "level" + std::to_string(i.param.level); });

TEST_F(RoadTest, ALevelWithoutASkyKeepsTheScenesSkyWithOneWarning) {
  // Five skies cover levels 0 to 4; level 5 asks for index 5, one past the end.
  Road r = build(5, 5);
  frames(1, 0.0f);
  EXPECT_EQ(sky(), r.sceneSky);
  EXPECT_EQ(log.count("[Skybox 5]"), 1);
}

TEST_F(RoadTest, AShortSetOrMissingSegmentsAreWarningsAndTheRestScrolls) {
  Road r = build(1);
  // Level 1 takes its segments from Level2, which now has two instead of three. The manager
  // refuses the short set as a whole and falls back on the scene's own segments, of which one is
  // missing as well.
  r.mgr->Level2.pop_back();
  r.mgr->T02 = nullptr;
  frames(1, 0.0f);
  EXPECT_EQ(log.count("[Level2]"), 1);
  EXPECT_EQ(log.count("[T01, T02, T03]"), 1);
  EXPECT_EQ(r.mgr->T01.get(), r.sets[4][0]);  // the scene's own stay
  // The front reaches 120 after 300 steps and the roles turn with the gap among them: the front
  // becomes the rear, the rear the middle, and the empty middle role becomes the front.
  steps(300);
  EXPECT_EQ(r.mgr->T01.get(), r.sets[4][2]);
  EXPECT_EQ(r.mgr->T02.get(), r.sets[4][0]);
  EXPECT_FALSE(r.mgr->T03);
  steps(400);  // without a front segment nothing turns, and nothing breaks
  EXPECT_EQ(r.mgr->T01.get(), r.sets[4][2]);
}

}  // namespace
