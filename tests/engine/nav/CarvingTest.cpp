// Carving obstacles: a box that blocks a corridor sends agents round the long way; obstacles
// carve once they stand still; removing one gives the mesh back.
#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

// A wall across z = 0 with a gap in the middle (x -1..1) and one far to the side (x 8..10).
class Carving : public NavTest {
 protected:
  void SetUp() override {
    floor(24, 24);
    box("West", {-6.5f, 1, 0}, {11, 2, 0.4f});
    box("Middle", {4.5f, 1, 0}, {7, 2, 0.4f});
    box("East", {11, 1, 0}, {2, 2, 0.4f});
    surface();
  }
  NavObstacle* block(const Vector3& at, bool onlyStationary = true) {
    Node* n = world.createNode("Crate");
    n->transform().setPosition(at);
    auto* o = n->add<NavObstacle>();
    o->size = {2.4f, 2, 1};
    o->carving = true;
    o->carveOnlyStationary = onlyStationary;
    return o;
  }
  bool onMeshAt(const Vector3& p) { return nav().isOnMesh(p, navarea::kAllAreas); }
};

TEST_F(Carving, ABoxInTheGapSendsTheAgentRoundTheFarSide) {
  NavAgent* a = agent("Walker", {0, 0, -6});
  frames(1);
  a->setDestination({0, 0, 6});
  frames(10);
  EXPECT_LT(std::fabs(a->steeringTarget().x), 1.5f);  // making for the middle gap
  NavObstacle* o = block({0, 1, 0});
  ASSERT_TRUE(runUntil([&] { return o->isCarved(); }, 2));
  frames(2);
  EXPECT_FALSE(onMeshAt({0, 0, 0}));
  float widest = 0;
  ASSERT_TRUE(runUntil([&] {
    widest = std::max(widest, a->transform().position().x);
    return flatDistance(a->transform().position(), {0, 0, 6}) < 0.1f;
  }));
  EXPECT_GT(widest, 7.5f);
}

TEST_F(Carving, AMovingObstacleCarvesOnlyOnceItStandsStill) {
  EXPECT_TRUE(onMeshAt({-5, 0, -5}));
  NavObstacle* o = block({-5, 1, -8});
  for (int i = 0; i < 60; ++i) {
    o->transform().translate({0, 0, 0.05f}, Space::World);
    frames(1);
    ASSERT_FALSE(o->isCarved()) << "frame " << i;
  }
  EXPECT_TRUE(onMeshAt({-5, 0, -5}));
  frames(20);
  EXPECT_FALSE(o->isCarved());  // 0.33 s of the 0.5 s it needs
  frames(12);
  EXPECT_TRUE(o->isCarved());
  frames(1);
  EXPECT_FALSE(onMeshAt({-5, 0, -5}));
  // Moving again lifts the cut.
  o->transform().translate({3, 0, 0}, Space::World);
  frames(2);
  EXPECT_FALSE(o->isCarved());
  EXPECT_TRUE(onMeshAt({-5, 0, -5}));
}

TEST_F(Carving, ACutFollowsItsObstacleAndGoesWithIt) {
  NavObstacle* o = block({-5, 1, -5}, false);
  frames(2);
  EXPECT_FALSE(onMeshAt({-5, 0, -5}));
  o->transform().setPosition({5, 1, -5});
  frames(2);
  EXPECT_TRUE(onMeshAt({-5, 0, -5}));
  EXPECT_FALSE(onMeshAt({5, 0, -5}));
  world.destroy(&o->node());
  frames(2);
  EXPECT_TRUE(onMeshAt({5, 0, -5}));
}

TEST_F(Carving, ATurnedBoxCutsAlongItsLength) {
  NavObstacle* o = block({-5, 1, -6}, false);
  o->size = {5, 2, 0.4f};
  o->transform().setEulerAngles({0, 90, 0});
  frames(2);
  // Long along z now, thin along x.
  EXPECT_FALSE(onMeshAt({-5, 0, -6 + 2}));
  EXPECT_FALSE(onMeshAt({-5, 0, -6 - 2}));
  EXPECT_TRUE(onMeshAt({-5 + 2, 0, -6}));
  EXPECT_TRUE(onMeshAt({-5 - 2, 0, -6}));
}

TEST_F(Carving, ABoxLaidOnItsSideCutsWhatItCoversLying) {
  NavObstacle* o = block({-5, 0.5f, -6}, false);
  o->size = {1, 4, 0.4f};
  o->transform().setEulerAngles({0, 0, 90});
  frames(2);
  // Its length lies along x now, its width stands up.
  EXPECT_FALSE(onMeshAt({-5 - 1.5f, 0, -6}));
  EXPECT_FALSE(onMeshAt({-5 + 1.5f, 0, -6}));
  EXPECT_TRUE(onMeshAt({-5 - 3.5f, 0, -6}));
  EXPECT_TRUE(onMeshAt({-5 + 3.5f, 0, -6}));
  EXPECT_TRUE(onMeshAt({-5, 0, -6 - 1.5f}));
  EXPECT_TRUE(onMeshAt({-5, 0, -6 + 1.5f}));
}

TEST_F(Carving, AgentsSteerRoundAnObstacleThatDoesNotCarve) {
  Node* n = world.createNode("Post");
  n->transform().setPosition({-5, 1, -6});
  auto* o = n->add<NavObstacle>();
  o->shape = NavObstacleShape::Capsule;
  o->radius = 0.6f;
  NavAgent* a = agent("Walker", {-10, 0, -6});
  frames(1);
  a->setDestination({0, 0, -6});
  float closest = 100;
  ASSERT_TRUE(runUntil([&] {
    closest = std::min(closest, flatDistance(a->transform().position(), {-5, 0, -6}));
    return flatDistance(a->transform().position(), {0, 0, -6}) < 0.1f;
  }));
  EXPECT_GT(closest, 0.6f);
  EXPECT_FALSE(o->isCarved());
}

}  // namespace
}  // namespace navtest
