// The demo scene's navigation corner: its three agents walk to both of their points and back,
// around the platform, the wall, the sliding crate and each other; the console's nav lines.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavLink.h"
#include "engine/nav/NavObstacle.h"
#include "engine/nav/NavService.h"
#include "support/TestWorld.h"

namespace {

using engine::Vector3;

// Loads the demo scene and runs one frame, so that the agents are set up before a test looks for
// them.
class DemoNavigation : public testing_support::WorldTest {
 protected:
  DemoNavigation() {
    world.scenes().load("Demo");
    frames(1);
  }
  Vector3 field(engine::Node& n, const char* name) {
    // The patrol component is found by its type name and its field read as text, then parsed back
    // into a vector, so the test needs no header for that class. Without the component the result
    // is a default vector.
    engine::Component* c = n.getByTypeName("DemoNavPatrol");
    Vector3 v;
    if (c) engine::FieldTraits<Vector3>::parse(v, c->typeInfo().findField(name)->get(*c));
    return v;
  }
};

TEST_F(DemoNavigation, TheThreeAgentsReachBothOfTheirPoints) {
  struct Walker {
    engine::Node* node;
    engine::NavAgent* agent;
    Vector3 a, b;
    int arrivals = 0;
    bool atA = false, atB = false;
  };
  std::vector<Walker> walkers;
  for (const char* name : {"Nav Walker 1", "Nav Walker 2", "Nav Walker 3"}) {
    engine::Node* n = world.find(name);
    ASSERT_NE(n, nullptr) << name;
    walkers.push_back({n, n->get<engine::NavAgent>(), field(*n, "pointA"), field(*n, "pointB")});
    ASSERT_NE(walkers.back().agent, nullptr);
  }
  auto& nav = world.service<engine::NavService>();
  EXPECT_EQ(nav.links().size(), 1u);
  EXPECT_EQ(nav.obstacles().size(), 1u);
  // Each time one says it got somewhere, it stands there.
  for (int frame = 0; frame < 60 * 40; ++frame) {
    frames(1);
    for (Walker& w : walkers) {
      std::string said = w.node->name + " reached";
      int n = log.count(said);
      // The log keeps its earlier lines, so the count grows with each arrival. A position is
      // checked only on a frame where the count changed.
      if (n == w.arrivals) continue;
      w.arrivals = n;
      Vector3 p = w.agent->nextPosition();
      // Height is tested apart from ground distance, so standing above or below a point does not
      // count. Being 0.3 off in x and 0.2 in z gives about 0.36, which is too far.
      auto near = [&](const Vector3& q) { return std::hypot(p.x - q.x, p.z - q.z) < 0.35f && std::fabs(p.y - q.y) < 0.3f; };
      EXPECT_TRUE(near(w.a) || near(w.b)) << w.node->name << " at " << engine::toString(p);
      w.atA |= near(w.a);
      w.atB |= near(w.b);
    }
    bool all = true;
    for (const Walker& w : walkers) all &= w.atA && w.atB;
    if (all) break;
  }
  for (const Walker& w : walkers) {
    EXPECT_TRUE(w.atB) << w.node->name << " never reached " << engine::toString(w.b);
    EXPECT_TRUE(w.atA) << w.node->name << " never came back to " << engine::toString(w.a);
    EXPECT_TRUE(w.agent->isOnNavMesh());
  }
  EXPECT_EQ(log.count("error"), 0);
}

TEST(DemoNavigationConsole, SampleAPathAndTheMeshFigures) {
  std::string dir = testing_support::makeTempDir("demo-nav");
  // The 300 frames before the last figures give an agent time to arrive, which the final check for
  // "reached" needs.
  auto r = testing_support::runBossrun(
      "scene Demo\nnav build\nnav sample 0 0 0 2\nnav path 0 0 0 8 0 8\nframes 300\nnav stats\nquit\n",
      "--data-dir '" + dir + "'");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Just the start of the line is compared, so the figures after it may change with the scene.
  EXPECT_NE(r.output.find("nav build: 1 surfaces, "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("nav sample: hit (0, "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("nav path: complete, "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("nav stats: 1 surfaces, "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("3 agents, 1 links, 1 obstacles"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("reached"), std::string::npos) << r.output;
}

}  // namespace
