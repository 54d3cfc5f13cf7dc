// Off-mesh links: paths over a gap, agents crossing by themselves or by code, one-way links,
// and links that are switched off, moved or removed.
#include "NavFixture.h"

using namespace engine;

namespace navtest {
namespace {

// Two floors with a 2 m gap between them along x, joined by a link.
class Links : public NavTest {
 protected:
  // The floors span x = -10 to -1 and 1 to 10. The link's ends sit 0.6 m inside the edges, because
  // the walkable mesh stops short of an edge by the agent's radius. The link is added after the
  // surface, so the path tests run a frame before they query.
  void SetUp() override {
    floor(9, 10, {-5.5f, 0, 0});
    floor(9, 10, {5.5f, 0, 0});
    surface();
    Node* n = world.createNode("Jump");
    link = n->add<NavLink>();
    link->start = {-1.6f, 0, 0};
    link->end = {1.6f, 0, 0};
  }
  // calculatePath also returns true for a path that gets only part of the way, so the status has
  // to be checked as well.
  bool pathAcross(const Vector3& from, const Vector3& to, NavPath& path) {
    return nav().calculatePath(from, to, navarea::kAllAreas, path) && path.status == NavPathStatus::Complete;
  }
  // The node owns the link; this pointer must not be used once that node is destroyed.
  NavLink* link = nullptr;
};

TEST_F(Links, APathTakesTheLinkOverTheGap) {
  frames(1);
  NavPath path;
  ASSERT_TRUE(pathAcross({-6, 0, 2}, {6, 0, 2}, path));
  bool start = false, end = false;
  for (const Vector3& c : path.corners) {
    // Both ends lie at z = 0 while the walk runs at z = 2, so corners near them show a detour to
    // the link. The 0.2 m allows for ends snapped to the mesh.
    start |= flatDistance(c, {-1.6f, 0, 0}) < 0.2f;
    end |= flatDistance(c, {1.6f, 0, 0}) < 0.2f;
  }
  EXPECT_TRUE(start && end);
  // Without the link there is no way across.
  link->node().setActive(false);
  // A change to a link reaches the mesh in the next frame, not at once.
  frames(1);
  ASSERT_TRUE(nav().calculatePath({-6, 0, 2}, {6, 0, 2}, navarea::kAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
}

TEST_F(Links, AnAgentCrossesTheLinkByItself) {
  NavAgent* a = agent("Jumper", {-6, 0, 2});
  frames(1);
  a->setDestination({6, 0, 2});
  bool sawLink = false;
  NavLinkInfo seen;
  ASSERT_TRUE(runUntil([&] {
    // The data is copied at the first sighting, since by arrival the agent has left the link
    // again.
    if (a->isOnOffMeshLink() && !sawLink) {
      sawLink = true;
      seen = a->currentOffMeshLinkData();
    }
    return flatDistance(a->transform().position(), {6, 0, 2}) < 0.1f;
  }));
  EXPECT_TRUE(sawLink);
  EXPECT_TRUE(seen.valid);
  EXPECT_EQ(seen.link.get(), link);
  EXPECT_EQ(seen.area, navarea::kJump);
  EXPECT_LT(flatDistance(seen.start, {-1.6f, 0, 0}), 0.2f);
  EXPECT_LT(flatDistance(seen.end, {1.6f, 0, 0}), 0.2f);
  EXPECT_FALSE(a->isOnOffMeshLink());
}

TEST_F(Links, ALinkCrossedByCodeWaitsForItsCompletion) {
  NavAgent* a = agent("Jumper", {-6, 0, 2});
  // With this off the agent walks to the near end and waits there; moving the node and ending the
  // crossing fall to the caller.
  a->autoTraverseOffMeshLink = false;
  frames(1);
  a->setDestination({6, 0, 2});
  ASSERT_TRUE(runUntil([&] { return a->isOnOffMeshLink(); }));
  NavLinkInfo info = a->currentOffMeshLinkData();
  EXPECT_LT(flatDistance(info.end, {1.6f, 0, 0}), 0.2f);
  Vector3 waiting = a->transform().position();
  frames(60);
  EXPECT_TRUE(a->isOnOffMeshLink());
  EXPECT_LT(flatDistance(a->transform().position(), waiting), 0.01f);
  // Waiting at a link still counts as being on the mesh, and the steering target is already the
  // far end.
  EXPECT_TRUE(a->isOnNavMesh());
  EXPECT_LT(flatDistance(a->steeringTarget(), info.end), 0.01f);
  // The owner carries the node across over a second, then completes the link.
  for (int i = 1; i <= 60; ++i) {
    // Each step is measured from the saved start, not the current position, so the motion is even,
    // and i = 60 gives 60 / 60 = 1, exactly the far end.
    a->transform().setPosition(Vector3::lerp(waiting, info.end, i / 60.0f));
    frames(1);
  }
  a->completeOffMeshLink();
  EXPECT_FALSE(a->isOnOffMeshLink());
  // The far floor begins at x = 1, so the agent's own point must already be across, with no frame
  // run since the completion.
  EXPECT_GT(a->nextPosition().x, 1.0f);
  EXPECT_TRUE(runUntil([&] { return flatDistance(a->transform().position(), {6, 0, 2}) < 0.1f; }));
}

TEST_F(Links, AOneWayLinkIsNoWayBack) {
  link->bidirectional = false;
  frames(1);
  NavPath path;
  EXPECT_TRUE(pathAcross({-6, 0, 2}, {6, 0, 2}, path));
  // The link leads from start at x = -1.6 to end at x = 1.6, so only this direction, against it,
  // is closed.
  ASSERT_TRUE(nav().calculatePath({6, 0, 2}, {-6, 0, 2}, navarea::kAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
}

TEST_F(Links, SwitchedOffMovedAndRemovedLinksReachTheMesh) {
  frames(1);
  NavPath path;
  // This switches off the link alone; its node stays active, unlike in the test that deactivates
  // the node.
  link->activated = false;
  frames(1);
  ASSERT_TRUE(nav().calculatePath({-6, 0, 2}, {6, 0, 2}, navarea::kAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
  link->activated = true;
  link->transform().setPosition({0, 0, 3});
  frames(1);
  ASSERT_TRUE(pathAcross({-6, 0, -3}, {6, 0, -3}, path));
  bool moved = false;
  // The link's ends move with its node: start (-1.6, 0, 0) plus the offset (0, 0, 3) gives (-1.6,
  // 0, 3).
  for (const Vector3& c : path.corners) moved |= flatDistance(c, {-1.6f, 0, 3}) < 0.2f;
  EXPECT_TRUE(moved);
  world.destroy(&link->node());
  frames(2);
  ASSERT_TRUE(nav().calculatePath({-6, 0, 2}, {6, 0, 2}, navarea::kAllAreas, path));
  EXPECT_EQ(path.status, NavPathStatus::Partial);
}

}  // namespace
}  // namespace navtest
