// Areas: costs that turn paths aside, masks that leave areas out, areas set on geometry by a
// modifier, and geometry that blocks without being walkable.
#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

// Three floors side by side along x; the middle one (x -2..2) is area 3, except a bridge of
// plain ground across its far end (z 6..10).
class Areas : public NavTest {
 protected:
  void SetUp() override {
    floor(8, 20, {-6, 0, 0});
    floor(8, 20, {6, 0, 0});
    Node* strip = floor(4, 16, {0, 0, -2});
    auto* m = strip->add<NavModifier>();
    m->overrideArea = true;
    m->area = 3;
    floor(4, 4, {0, 0, 8});
    surface();
  }
  float pathLength(int mask) {
    NavPath path;
    if (!nav().calculatePath({-6, 0, -8}, {6, 0, -8}, mask, path) || path.status != NavPathStatus::Complete) return -1;
    return path.length();
  }
};

TEST_F(Areas, SamplingTellsTheAreaAndTheMaskChoosesAreas) {
  NavHit hit;
  ASSERT_TRUE(nav().samplePosition({0, 0, -4}, hit, 1, navarea::kAllAreas));
  EXPECT_EQ(hit.mask, navarea::maskOf(3));
  ASSERT_TRUE(nav().samplePosition({0, 0, -4}, hit, 1, navarea::maskOf(3)));
  // Plain ground only: the nearest is off the strip, beyond reach of 1 m.
  EXPECT_FALSE(nav().samplePosition({0, 0, -4}, hit, 1, navarea::maskOf(navarea::kWalkable)));
  ASSERT_TRUE(nav().samplePosition({-6, 0, -4}, hit, 1, navarea::maskOf(navarea::kWalkable)));
  EXPECT_EQ(hit.mask, 1);
}

TEST_F(Areas, CostsAndMasksTurnPathsAside) {
  float straight = pathLength(navarea::kAllAreas);
  EXPECT_NEAR(straight, 12, 0.5f);
  nav().setAreaCost(3, 10);
  float costly = pathLength(navarea::kAllAreas);
  EXPECT_GT(costly, 30);  // round by the bridge
  nav().setAreaCost(3, 1);
  EXPECT_NEAR(pathLength(navarea::kAllAreas), straight, 0.01f);
  // Without area 3 in the mask, the bridge is the only way.
  EXPECT_NEAR(pathLength(~navarea::maskOf(3)), costly, 0.5f);
  // Costs below one are refused.
  nav().setAreaCost(3, 0.2f);
  EXPECT_EQ(nav().areaCost(3), 1.0f);
  EXPECT_EQ(log.count("costs are 1 or more"), 1);
}

TEST_F(Areas, AgentsWalkOnlyTheirAreas) {
  NavAgent* a = agent("Careful", {-6, 0, -8});
  a->areaMask = ~navarea::maskOf(3);
  frames(1);
  a->setDestination({6, 0, -8});
  float furthest = -100;
  ASSERT_TRUE(runUntil([&] {
    furthest = std::max(furthest, a->transform().position().z);
    return flatDistance(a->transform().position(), {6, 0, -8}) < 0.1f;
  }, 30));
  EXPECT_GT(furthest, 6.0f);
}

TEST_F(Areas, NamesAndNotWalkableGeometry) {
  EXPECT_EQ(nav().areaFromName("Walkable"), 0);
  EXPECT_EQ(nav().areaFromName("Not Walkable"), 1);
  EXPECT_EQ(nav().areaFromName("Jump"), 2);
  EXPECT_EQ(nav().areaFromName("Lava"), -1);
  nav().setAreaName(5, "Lava");
  EXPECT_EQ(nav().areaFromName("Lava"), 5);
  EXPECT_EQ(nav().areaCost(navarea::kJump), 2.0f);
  // Two blocks too high to step onto: the plain one has ground on top, the one marked not
  // walkable has none; neither has ground under it.
  box("Block", {6, 0.3f, -5}, {3, 0.6f, 3});
  Node* slab = box("Slab", {6, 0.3f, 4}, {3, 0.6f, 3});
  auto* m = slab->add<NavModifier>();
  m->overrideArea = true;
  m->area = navarea::kNotWalkable;
  Node* ignored = box("Ghost", {-6, 0.5f, 4}, {2, 1, 2});
  ignored->add<NavModifier>()->ignoreFromBuild = true;
  nav().buildAll();
  EXPECT_TRUE(nav().isOnMesh({6, 0.6f, -5}, navarea::kAllAreas, 0.2f));
  EXPECT_FALSE(nav().isOnMesh({6, 0.6f, 4}, navarea::kAllAreas, 0.2f));
  EXPECT_FALSE(nav().isOnMesh({6, 0, 4}, navarea::kAllAreas, 0.2f));
  EXPECT_TRUE(nav().isOnMesh({-6, 0, 4}, navarea::kAllAreas));
}

}  // namespace
}  // namespace navtest
