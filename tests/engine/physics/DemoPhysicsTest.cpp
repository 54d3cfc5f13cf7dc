// The demo scene run by the real executable: boxes fall onto the floor, and a console script
// walks the mover into the wall.
#include <gtest/gtest.h>

#include "support/TestWorld.h"

TEST(DemoPhysics, BoxesFallAndAScriptWalksTheMoverIntoTheWall) {
  auto r = testing_support::runBossrun(
      "scene Demo\n"
      "wait 3\n"
      "raycast -10 0.5 1.2 1 0 0 20\n"
      "call DemoMover Walk 3\n"
      "wait 3.5\n"
      "get DemoMover DemoMoverControl touchedWall\n"
      "raycast 4 1.1 -5 0 0 1 20\n"
      "quit\n");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Low across the floor, the ray meets a box that came down from 3 m or more.
  EXPECT_NE(r.output.find("raycast: Falling Box"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("DemoMover touched the wall at z=5.1"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("against the wall"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("touchedWall = true"), std::string::npos) << r.output;
  // From behind, a ray along its path finds the mover itself, stopped before the wall.
  EXPECT_NE(r.output.find("raycast: DemoMover (CharacterMover)"), std::string::npos) << r.output;
}
