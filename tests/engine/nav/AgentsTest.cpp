// Agents: walking to a destination, avoiding each other, stopping, root-motion mode, and
// destinations that are off the mesh or not numbers.
#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

class Agents : public NavTest {
 protected:
  void SetUp() override {
    floor(24, 24);
    box("Wall", {0, 1, 0}, {12, 2, 0.4f});
    surface();
  }
};

TEST_F(Agents, AnAgentWalksAroundTheWallToItsDestination) {
  NavAgent* a = agent("Walker", {0, 0, -6});
  a->speed = 4;
  frames(1);
  ASSERT_TRUE(a->isOnNavMesh());
  ASSERT_TRUE(a->setDestination({0, 0, 6}));
  frames(2);
  EXPECT_FALSE(a->pathPending());
  EXPECT_TRUE(a->hasPath());
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Complete);
  float first = a->remainingDistance();
  EXPECT_GT(first, 14.0f);
  // Heading for a corner at an end of the wall, not straight through it.
  EXPECT_GT(std::fabs(a->steeringTarget().x), 5.5f);
  frames(30);
  EXPECT_LT(a->remainingDistance(), first);
  float widest = 0;
  ASSERT_TRUE(runUntil([&] {
    widest = std::max(widest, std::fabs(a->transform().position().x));
    return flatDistance(a->transform().position(), {0, 0, 6}) < 0.1f;
  }));
  EXPECT_GT(widest, 6.0f);
  EXPECT_NEAR(a->remainingDistance(), 0, 0.1f);
  // The node turned to face where it walked last: +z, back toward the middle.
  Vector3 f = a->transform().forward();
  EXPECT_GT(std::fabs(f.x) + std::fabs(f.z), 0.9f);
}

class Crowd : public NavTest {};

TEST_F(Crowd, TwoAgentsCrossingACorridorKeepApartAndBothArrive) {
  // A corridor 3 m wide along x.
  floor(24, 24);
  surface();
  box("North", {0, 1, 1.9f}, {20, 2, 0.4f});
  box("South", {0, 1, -1.9f}, {20, 2, 0.4f});
  NavAgent* a = agent("A", {-6, 0, 0});
  NavAgent* b = agent("B", {6, 0, 0});
  frames(1);
  a->setDestination({6, 0, 0});
  b->setDestination({-6, 0, 0});
  float closest = 100;
  bool arrived = runUntil([&] {
    closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position()));
    return flatDistance(a->transform().position(), {6, 0, 0}) < 0.2f &&
           flatDistance(b->transform().position(), {-6, 0, 0}) < 0.2f;
  });
  EXPECT_TRUE(arrived) << toString(a->transform().position()) << " " << toString(b->transform().position());
  EXPECT_GT(closest, 0.6f);
}

TEST_F(Agents, AStoppedAgentHoldsAndGoesOnWhenResumed) {
  NavAgent* a = agent("Walker", {-8, 0, -6});
  frames(1);
  a->setDestination({8, 0, -6});
  frames(30);
  a->setStopped(true);
  frames(1);
  Vector3 held = a->transform().position();
  frames(30);
  EXPECT_LT(flatDistance(a->transform().position(), held), 0.01f);
  EXPECT_TRUE(a->hasPath());
  a->setStopped(false);
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {8, 0, -6}) < 0.1f; }));
}

TEST_F(Agents, StoppingDistanceEndsTheWalkShort) {
  NavAgent* a = agent("Walker", {-8, 0, -6});
  a->stoppingDistance = 2;
  frames(1);
  a->setDestination({8, 0, -6});
  frames(600);
  float d = flatDistance(a->transform().position(), {8, 0, -6});
  EXPECT_LE(d, 2.05f);
  EXPECT_GT(d, 1.5f);
  EXPECT_NEAR(a->velocity().magnitude(), 0, 1e-3f);
}

TEST_F(Agents, WithoutBrakingTheAgentKeepsItsSpeedToTheEnd) {
  NavAgent* braking = agent("Braking", {-8, 0, -6});
  NavAgent* fast = agent("Fast", {-8, 0, -9});
  fast->autoBraking = false;
  frames(1);
  braking->setDestination({8, 0, -6});
  fast->setDestination({8, 0, -9});
  int fastFrames = 0, brakingFrames = 0;
  float overshoot = 0;
  for (int i = 1; i <= 600 && (!fastFrames || !brakingFrames); ++i) {
    frames(1);
    overshoot = std::max(overshoot, fast->transform().position().x - 8);
    if (!fastFrames && flatDistance(fast->transform().position(), {8, 0, -9}) < 0.05f) fastFrames = i;
    if (!brakingFrames && flatDistance(braking->transform().position(), {8, 0, -6}) < 0.05f) brakingFrames = i;
  }
  ASSERT_GT(fastFrames, 0);
  ASSERT_GT(brakingFrames, 0);
  // The same walk, less the easing in.
  EXPECT_LT(fastFrames + 10, brakingFrames);
  EXPECT_LT(overshoot, 0.01f);
}

TEST_F(Agents, WhenTheOwnerMovesTheNodeTheAgentOnlySteers) {
  NavAgent* a = agent("Rooted", {-8, 0, -6});
  a->updatePosition = false;
  frames(1);
  a->setDestination({8, 0, -6});
  frames(30);
  // The node stays; the agent's own point runs ahead.
  EXPECT_EQ(a->transform().position(), Vector3(-8, 0, -6));
  EXPECT_GT(a->nextPosition().x, -7.0f);
  // The owner moves the node (say by root motion) and tells the agent.
  a->transform().setPosition({-5, 0, -6});
  a->setNextPosition(a->transform().position());
  EXPECT_NEAR(a->nextPosition().x, -5, 0.05f);
  // Into the wall is as far as the mesh goes.
  a->setNextPosition({0, 0, 0});
  EXPECT_LT(a->nextPosition().z, -0.5f);
}

TEST_F(Agents, ANodeMovedByCodeTakesItsAgentAlong) {
  NavAgent* a = agent("Walker", {-8, 0, -6});
  frames(1);
  a->setDestination({8, 0, -6});
  frames(5);
  a->transform().setPosition({-8, 0, 6});
  frames(1);
  EXPECT_NEAR(a->nextPosition().z, 6, 0.1f);
  // It keeps its destination, now on the far side of the wall.
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {8, 0, -6}) < 0.1f; }));
}

TEST_F(Agents, ADestinationOffTheMeshGoesToTheNearestPointOrFails) {
  NavAgent* a = agent("Walker", {-8, 0, -6});
  frames(1);
  // 3 m above the floor: the nearest floor point.
  ASSERT_TRUE(a->setDestination({-4, 3, -6}));
  EXPECT_NEAR(a->destination().y, 0, 0.2f);
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {-4, 0, -6}) < 0.1f; }));
  frames(60);
  // Far from any mesh: no path.
  EXPECT_FALSE(a->setDestination({60, 0, 60}));
  EXPECT_EQ(a->pathStatus(), NavPathStatus::Invalid);
  EXPECT_FALSE(a->hasPath());
  Vector3 at = a->transform().position();
  frames(20);
  EXPECT_LT(flatDistance(a->transform().position(), at), 0.05f);
}

TEST_F(Agents, ANotFiniteDestinationIsRefusedWithOneErrorLine) {
  NavAgent* a = agent("Walker", {-8, 0, -6});
  frames(1);
  a->setDestination({8, 0, -6});
  EXPECT_FALSE(a->setDestination({std::nanf(""), 0, 0}));
  EXPECT_FALSE(a->warp({0, INFINITY, 0}));
  EXPECT_EQ(log.count("not a finite position; refused"), 2);
  // The earlier destination stands.
  EXPECT_NEAR(a->destination().x, 8, 0.1f);
}

TEST_F(Agents, ADestinationSetBeforeTheAgentStandsOnAMeshIsKept) {
  NavAgent* a = agent("Early", {-8, 0, -6});
  EXPECT_TRUE(a->setDestination({8, 0, -6}));
  EXPECT_TRUE(a->pathPending());
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {8, 0, -6}) < 0.1f; }));
}

TEST_F(Agents, AnAgentStandsOnTheMeshFromTheStart) {
  // Before any frame: asking builds the mesh and puts the agent on it, snapped to the floor.
  NavAgent* a = agent("Ready", {-8, 0.5f, -6});
  a->baseOffset = 0.9f;
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().y, 0.9f, 0.15f);
  // Once a mesh exists, a new agent is on it as it is enabled.
  NavAgent* b = agent("Spawned", {8, 0, -6});
  EXPECT_TRUE(b->runtime().surface != nullptr);
  EXPECT_TRUE(b->setDestination({8, 0, 6}));
  EXPECT_FALSE(b->runtime().requestPending);
}

TEST_F(Agents, AnAgentFarFromAnyMeshSaysSoOnce) {
  NavAgent* a = agent("Lost", {50, 0, 50});
  frames(5);
  EXPECT_FALSE(a->isOnNavMesh());
  EXPECT_EQ(log.count("is not on a navigation mesh"), 1);
  // Warped onto the mesh it walks.
  EXPECT_TRUE(a->warp({-8, 0, -6}));
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_NEAR(a->transform().position().x, -8, 0.05f);
}

}  // namespace
}  // namespace navtest

namespace navtest {
namespace {

// A wall across z = 0 with a 0.8 m gap at x = 0: too narrow for the default agent, not for a
// small one, whose surface is built for its own size.
class AgentTypes : public NavTest {
 protected:
  void SetUp() override {
    floor(24, 24);
    box("West", {-5.4f, 1, 0}, {10, 2, 0.4f});
    box("East", {5.4f, 1, 0}, {10, 2, 0.4f});
    small = nav().addAgentType({"Small", 0.25f, 1.0f, 0.3f, 45});
    surface();
    surface()->agentTypeID = small;
  }
  int small = -1;
};

TEST_F(AgentTypes, EachTypeWalksItsOwnMesh) {
  ASSERT_EQ(small, 1);
  EXPECT_EQ(nav().agentType(small)->name, "Small");
  EXPECT_EQ(nav().agentType(7), nullptr);
  NavPath path;
  ASSERT_TRUE(nav().calculatePath({0, 0, -4}, {0, 0, 4}, navarea::kAllAreas, path, small));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  EXPECT_NEAR(path.length(), 8, 0.2f);
  ASSERT_TRUE(nav().calculatePath({0, 0, -4}, {0, 0, 4}, navarea::kAllAreas, path, 0));
  EXPECT_GT(path.length(), 20);
  // An agent given the small type after it was made moves to the small mesh and goes through.
  NavAgent* a = agent("Mouse", {0, 0, -4}, 0.25f);
  a->agentTypeID = small;
  frames(1);
  ASSERT_TRUE(a->isOnNavMesh());
  EXPECT_EQ(a->runtime().surface->agentTypeID, small);
  a->setDestination({0, 0, 4});
  int frame = 0;
  ASSERT_TRUE(runUntil([&] { return ++frame, flatDistance(a->transform().position(), {0, 0, 4}) < 0.1f; }));
  EXPECT_LT(frame, 5 * 60);
}

}  // namespace
}  // namespace navtest
