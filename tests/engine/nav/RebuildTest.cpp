// Rebuilding at run time: only changed tiles, in the background, at most one start a frame,
// the old mesh answering meanwhile, and agents that keep walking through it all.
#include <DetourNavMesh.h>

#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

class Rebuild : public NavTest {
 protected:
  void SetUp() override {
    floor(60, 60);
    surf = surface();
    frames(1);
  }
  bool onMeshAt(const Vector3& p) { return nav().isOnMesh(p, navarea::kAllAreas); }
  NavSurface* surf = nullptr;
};

TEST_F(Rebuild, OnlyTheTilesUnderAChangeAreMadeAgain) {
  int whole = surf->lastTilesBuilt();
  EXPECT_GE(whole, 25);
  int builds = surf->buildsStarted();
  box("Crate", {3, 0.5f, 3}, {1, 1, 1});
  surf->rebuild();
  EXPECT_TRUE(onMeshAt({3, 0, 3}));
  nav().finishBuilds();
  EXPECT_EQ(surf->buildsStarted(), builds + 1);
  EXPECT_LE(surf->lastTilesBuilt(), 4);
  EXPECT_FALSE(onMeshAt({3, 0, 3}));
  EXPECT_TRUE(onMeshAt({20, 0, 20}));
  // Nothing changed: nothing to make.
  surf->rebuild();
  nav().finishBuilds();
  EXPECT_EQ(surf->buildsStarted(), builds + 1);
}

TEST_F(Rebuild, HeadlessTheRebuildIsInTheNextFrame) {
  box("Crate", {3, 0.5f, 3}, {1, 1, 1});
  surf->rebuild();
  EXPECT_TRUE(onMeshAt({3, 0, 3}));
  frames(1);  // starts it
  EXPECT_TRUE(surf->buildPending());
  frames(1);  // waits for it and puts it in
  EXPECT_FALSE(surf->buildPending());
  EXPECT_FALSE(onMeshAt({3, 0, 3}));
}

TEST_F(Rebuild, AsksInOneFrameStartOneRebuildAndTheOldMeshAnswersUntilEachTileIsIn) {
  // As in a window: in the background, a tile a frame.
  nav().syncWhenHeadless = false;
  nav().tileBudgetMilliseconds = 0;
  Node* crate = box("Crate", {3, 0.5f, 3}, {1, 1, 1});
  surf->rebuild();
  nav().finishBuilds();
  EXPECT_FALSE(onMeshAt({3, 0, 3}));
  int builds = surf->buildsStarted();
  // Moved far, across tiles: its old and its new tiles are made again.
  crate->transform().setPosition({-10, 0.5f, -10});
  surf->rebuild();
  surf->rebuild();
  surf->BuildNavMesh();
  frames(1);
  EXPECT_EQ(surf->buildsStarted(), builds + 1);
  int tiles = surf->lastTilesBuilt();
  EXPECT_GE(tiles, 2);
  nav().waitForBuilds();
  // The old mesh answers until each tile is in: the crate's old place stays cut for a while,
  // its new place open, and the rest of the floor is there all along.
  int oldCut = 0, newOpen = 0;
  for (int i = 0; i < tiles + 2; ++i) {
    frames(1);
    oldCut += !onMeshAt({3, 0, 3});
    newOpen += onMeshAt({-10, 0, -10});
    EXPECT_TRUE(onMeshAt({20, 0, 20}));
  }
  EXPECT_FALSE(surf->buildPending());
  EXPECT_EQ(surf->buildsStarted(), builds + 1);
  EXPECT_GE(oldCut + newOpen, 1);
  EXPECT_TRUE(onMeshAt({3, 0, 3}));
  EXPECT_FALSE(onMeshAt({-10, 0, -10}));
}

TEST_F(Rebuild, AgentsWalkingThroughRebuildsReachTheirGoals) {
  std::vector<NavAgent*> walkers;
  std::vector<Vector3> goals;
  for (int i = 0; i < 6; ++i) {
    float z = -20.0f + static_cast<float>(i) * 8.0f;
    walkers.push_back(agent("Walker " + std::to_string(i), {-25, 0, z}));
    goals.push_back({25, 0, -z});
  }
  frames(1);
  for (size_t i = 0; i < walkers.size(); ++i) walkers[i]->setDestination(goals[i]);
  frames(30);
  // A wall goes up across their way, in the background.
  Node* wall = box("Wall", {0, 1, 0}, {0.4f, 2, 40});
  surf->rebuild();
  frames(40);
  // The whole mesh made again at once, under their feet.
  nav().buildAll();
  frames(40);
  // And the wall goes away again.
  world.destroy(wall);
  frames(1);
  surf->rebuild();
  bool all = runUntil([&] {
    for (size_t i = 0; i < walkers.size(); ++i)
      if (flatDistance(walkers[i]->transform().position(), goals[i]) > 0.2f) return false;
    return true;
  }, 30);
  for (size_t i = 0; i < walkers.size(); ++i)
    EXPECT_LT(flatDistance(walkers[i]->transform().position(), goals[i]), 0.2f)
        << walkers[i]->name() << " at " << toString(walkers[i]->transform().position());
  EXPECT_TRUE(all);
  for (NavAgent* a : walkers) EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(Rebuild, AgentsWhoseGroundGoesLookForMeshAgain) {
  Node* island = box("Island", {0, -0.5f, 50}, {10, 1, 10});
  surf->build();
  NavAgent* a = agent("Stranded", {0, 0, 50});
  frames(2);
  ASSERT_TRUE(a->isOnNavMesh());
  world.destroy(island);
  frames(1);
  surf->rebuild();
  nav().finishBuilds();
  frames(2);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_FALSE(onMeshAt({0, 0, 50}));
}

TEST_F(Rebuild, NewVoxelSettingsRebuildAFreshMesh) {
  NavAgent* a = agent("Walker", {-20, 0, 0});
  frames(1);
  a->setDestination({20, 0, 0});
  frames(20);
  EXPECT_FLOAT_EQ(surf->detourMesh()->getParams()->tileWidth, 8.0f);
  surf->voxelSize = 0.25f;
  surf->tileSize = 40;
  surf->rebuild();
  nav().finishBuilds();
  // A new mesh on a grid of 10 m tiles.
  ASSERT_NE(surf->detourMesh(), nullptr);
  EXPECT_FLOAT_EQ(surf->detourMesh()->getParams()->tileWidth, 10.0f);
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {20, 0, 0}) < 0.2f; }));
}

}  // namespace
}  // namespace navtest
