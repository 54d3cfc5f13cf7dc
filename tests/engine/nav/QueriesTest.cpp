// Queries on a built mesh: sampling, paths, rays along the mesh and on-mesh tests, and what
// they answer when there is no mesh or the input is bad.
#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

class Queries : public NavTest {
 protected:
  // A 20 m floor with a wall across the middle, open at both ends.
  void SetUp() override {
    floor();
    box("Wall", {0, 1, 0}, {12, 2, 0.4f});
    surf = surface();
  }
  NavSurface* surf = nullptr;
};

TEST_F(Queries, SamplingFindsTheFloorWithinReachOnly) {
  NavHit hit;
  ASSERT_TRUE(nav().samplePosition({3, 1, 5}, hit, 2, navarea::kAllAreas));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.x, 3, 0.05f);
  EXPECT_NEAR(hit.position.z, 5, 0.05f);
  EXPECT_NEAR(hit.position.y, 0, 0.15f);
  EXPECT_NEAR(hit.distance, 1, 0.15f);
  EXPECT_EQ(hit.mask, 1);
  EXPECT_FALSE(nav().samplePosition({3, 4, 5}, hit, 2, navarea::kAllAreas));
  EXPECT_FALSE(hit.hit);
  // Only the walkable area is built: a mask without it finds nothing.
  EXPECT_FALSE(nav().samplePosition({3, 0, 5}, hit, 2, navarea::maskOf(3)));
  EXPECT_TRUE(surf->tileCount() > 0);
  EXPECT_TRUE(surf->polygonCount() > 0);
}

TEST_F(Queries, APathGoesAroundTheWall) {
  NavPath path;
  ASSERT_TRUE(nav().calculatePath({0, 0, -5}, {0, 0, 5}, navarea::kAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Complete);
  ASSERT_GE(path.corners.size(), 3u);
  EXPECT_NEAR(path.corners.front().z, -5, 0.1f);
  EXPECT_NEAR(path.corners.back().z, 5, 0.1f);
  // Round an end of the wall, a radius clear of it.
  bool rounds = false;
  for (const Vector3& c : path.corners) rounds |= std::fabs(c.x) >= 6.3f;
  EXPECT_TRUE(rounds);
  EXPECT_GT(path.length(), 14.0f);
  // The same buffer serves the next query.
  ASSERT_TRUE(nav().calculatePath({-8, 0, -5}, {-8, 0, -2}, navarea::kAllAreas, path));
  EXPECT_EQ(path.corners.size(), 2u);
}

TEST_F(Queries, ARayAlongTheMeshStopsAtTheWall) {
  NavHit hit;
  EXPECT_TRUE(nav().raycast({2, 0, -5}, {2, 0, 5}, hit, navarea::kAllAreas));
  EXPECT_TRUE(hit.hit);
  EXPECT_NEAR(hit.position.z, -0.6f, 0.25f);
  EXPECT_NEAR(hit.normal.z, -1, 0.1f);
  EXPECT_FALSE(nav().raycast({-8, 0, -5}, {-8, 0, 5}, hit, navarea::kAllAreas));
  EXPECT_FALSE(hit.hit);
}

TEST_F(Queries, OnMeshTells) {
  EXPECT_TRUE(nav().isOnMesh({4, 0.1f, 4}, navarea::kAllAreas));
  EXPECT_FALSE(nav().isOnMesh({4, 3, 4}, navarea::kAllAreas));
  EXPECT_FALSE(nav().isOnMesh({30, 0, 30}, navarea::kAllAreas));
  // Inside the wall, grown by the agent radius, there is no mesh.
  EXPECT_FALSE(nav().isOnMesh({0, 0, 0}, navarea::kAllAreas));
}

TEST_F(Queries, BadInputIsRefusedWithOneErrorLine) {
  NavHit hit;
  NavPath path;
  const float nan = std::nanf("");
  EXPECT_FALSE(nav().samplePosition({nan, 0, 0}, hit, 2, navarea::kAllAreas));
  EXPECT_EQ(log.count("not a finite position"), 1);
  EXPECT_FALSE(nav().calculatePath({0, 0, -5}, {INFINITY, 0, 0}, navarea::kAllAreas, path));
  EXPECT_EQ(log.count("not a finite position"), 2);
  EXPECT_EQ(path.status, NavPathStatus::Invalid);
  EXPECT_FALSE(nav().samplePosition({0, 0, -5}, hit, nan, navarea::kAllAreas));
}

class NoMesh : public NavTest {};

TEST_F(NoMesh, QueriesBeforeAnyMeshAnswerNo) {
  NavHit hit;
  NavPath path;
  EXPECT_FALSE(nav().hasMesh());
  EXPECT_FALSE(nav().samplePosition({0, 0, 0}, hit, 5, navarea::kAllAreas));
  EXPECT_FALSE(nav().calculatePath({0, 0, 0}, {1, 0, 1}, navarea::kAllAreas, path));
  EXPECT_FALSE(nav().isOnMesh({0, 0, 0}, navarea::kAllAreas));
  EXPECT_TRUE(nav().raycast({0, 0, 0}, {1, 0, 0}, hit, navarea::kAllAreas));
  EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(NoMesh, ASceneWithoutGeometryBuildsAnEmptyMeshWithAWarning) {
  NavSurface* s = surface();
  NavHit hit;
  EXPECT_FALSE(nav().samplePosition({0, 0, 0}, hit, 5, navarea::kAllAreas));
  EXPECT_TRUE(s->hasMesh());
  EXPECT_EQ(s->tileCount(), 0);
  EXPECT_EQ(log.count("no geometry to build from; the mesh is empty"), 1);
  frames(3);
  EXPECT_EQ(log.count("no geometry"), 1);
}

}  // namespace
}  // namespace navtest
