// The nav console command and the developer draw, on a small scene.
#include "NavFixture.h"
#include "engine/core/Console.h"
#include "engine/render/DebugDraw.h"

using namespace engine;

namespace navtest {
namespace {

class NavConsole : public NavTest {
 protected:
  // The wall ends at x = -6 and 6, so paths can go round it, and the link at x = -8 crosses z = 0
  // beside it.
  void SetUp() override {
    floor(20, 20);
    box("Wall", {0, 1, 0}, {12, 2, 0.4f});
    surface();
    Node* n = world.createNode("Hop");
    auto* l = n->add<NavLink>();
    l->start = {-8, 0, -2};
    l->end = {-8, 0, 2};
    console.sink = [this](const std::string& line) { printed.push_back(line); };
  }
  // Clearing first means out() and printed hold only the lines of the latest command; the result
  // is the console's own verdict on it.
  bool run(const std::string& line) {
    printed.clear();
    return console.execute(line);
  }
  std::string out() const { return printed.empty() ? "" : printed.front(); }
  Console console{world, [this] { world.frame(1.0f / 60.0f); }};
  std::vector<std::string> printed;
};

TEST_F(NavConsole, SamplePathBuildAndStats) {
  ASSERT_TRUE(run("nav sample 3 0 5 2"));
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // line depends on the built mesh.
  EXPECT_EQ(out().rfind("nav sample: hit (3, ", 0), 0u) << out();
  EXPECT_NE(out().find("area mask 1"), std::string::npos) << out();
  // The point is 9 m above the floor and the reach is 2 m. Finding nothing still counts as a
  // successful command.
  ASSERT_TRUE(run("nav sample 3 9 5 2 1"));
  EXPECT_EQ(out(), "nav sample: no hit within 2");
  ASSERT_TRUE(run("nav path 2 0 -5 2 0 5"));
  EXPECT_EQ(out().rfind("nav path: complete, ", 0), 0u) << out();
  EXPECT_NE(out().find(" corners, length "), std::string::npos) << out();
  ASSERT_TRUE(run("nav build"));
  EXPECT_EQ(out().rfind("nav build: 1 surfaces, ", 0), 0u) << out();
  ASSERT_TRUE(run("nav stats"));
  EXPECT_EQ(out().rfind("nav stats: 1 surfaces, ", 0), 0u) << out();
  EXPECT_NE(out().find("1 links"), std::string::npos) << out();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_NE(printed[1].find("Navigation agent type 0: "), std::string::npos) << printed[1];
}

TEST_F(NavConsole, BadArgumentsAreErrors) {
  EXPECT_FALSE(run("nav sample 1 2 x 4"));
  EXPECT_FALSE(run("nav path 1 2 3"));
  EXPECT_FALSE(run("nav sample 1 2 3 4 lots"));
  EXPECT_FALSE(run("nav draw maybe"));
  EXPECT_FALSE(run("nav"));
  // "nan" is text that C number parsing accepts, so it needs refusing apart from words like "x".
  EXPECT_FALSE(run("nav sample nan 0 0 1"));
}

TEST_F(NavConsole, NoMeshIsSaid) {
  // With the scene gone the commands still succeed: a missing mesh is an answer, not a bad
  // argument.
  world.clear();
  ASSERT_TRUE(run("nav sample 0 0 0 5"));
  EXPECT_EQ(out(), "nav sample: no mesh");
  ASSERT_TRUE(run("nav path 0 0 0 1 0 1"));
  EXPECT_EQ(out(), "nav path: no mesh");
}

TEST_F(NavConsole, TheDrawShowsMeshLinksAgentsAndObstacles) {
  NavAgent* a = agent("Walker", {-5, 0, -5});
  Node* n = world.createNode("Crate");
  n->transform().setPosition({5, 0.5f, -5});
  n->add<NavObstacle>()->carving = true;
  // Forty frames are 0.67 s, longer than the 0.5 s an obstacle may have to stand still before it
  // carves, so there is a cut to draw.
  frames(40);
  a->setDestination({5, 0, 5});
  frames(2);
  ASSERT_TRUE(run("nav draw on"));
  EXPECT_EQ(out(), "nav draw: on");
  auto& dd = world.service<DebugDraw>();
  EXPECT_TRUE(dd.hasPainters());
  // The painters fill the lists here, so the counts below mean nothing before this call.
  dd.collect();
  EXPECT_GT(dd.triangles().size(), 30u);
  // Edges, the link's arc and end circles, the agent, its way, the cut: all lines.
  size_t lines = dd.lines().size() / 2;
  // Each line takes two entries in lines(), hence the halving above.
  EXPECT_GT(lines, 12u + 24u + 16u + 12u);
  ASSERT_TRUE(run("nav agents"));
  EXPECT_EQ(out().rfind("nav agent Walker at (", 0), 0u) << out();
  EXPECT_NE(out().find(", to (5, "), std::string::npos) << out();
  // Without an argument the command toggles, so after "on" it switches off and takes its painter
  // away.
  ASSERT_TRUE(run("nav draw"));
  EXPECT_EQ(out(), "nav draw: off");
  EXPECT_FALSE(dd.hasPainters());
}

}  // namespace
}  // namespace navtest
