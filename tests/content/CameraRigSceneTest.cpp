// The player's camera rig in the scenes: the game camera of the Game stage, behind the character
// and looking at it and at the oncoming boss; pulled in against the CharacterLab wall; and, driven
// through the console as a player's script would, the wall avoidance and the first-person bobbing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "support/TestWorld.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Vector3;

class RigInScene : public testing_support::WorldTest {
 protected:
  void load(const char* scene) {
    world.scenes().load(scene);
    frames(1);
    c = world.find("Player")->get<Controller>();
    rig = c->CameraController.get();
  }
  Controller* c = nullptr;
  CameraController* rig = nullptr;
};

TEST_F(RigInScene, TheCharactersRigIsTheGameCameraBehindItFacingTheBoss) {
  load("Game");
  // The start panel holds game time; the rig still places itself once it runs.
  world.time().timeScale = 1;
  frames(60);
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(world.findAny("Main Camera"), nullptr);
  engine::Camera* main = engine::Camera::main(world);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main, rig->Camera.get());
  EXPECT_EQ(c->thisCamera.get(), &rig->node());
  const Vector3 player = c->transform().position();
  const Vector3 cam = main->transform().position();
  // Behind: the character faces +z (the boss comes along -z), the camera stands on its -z side
  // and looks along +z.
  EXPECT_LT(cam.z, player.z - 2);
  EXPECT_GT(main->transform().forward().z, 0.9f);
  EXPECT_TRUE(main->canSee(c->BodyObjects.Head->transform().position()));
  EXPECT_TRUE(main->canSee(world.find("Boss")->transform().position() + Vector3{0, 4, 0}));
}

TEST_F(RigInScene, TurnedToFaceTheLabWallTheCameraIsPulledInFrontOfIt) {
  load("CharacterLab");
  world.input().feedKey(engine::Key::W, true);
  frames(420);
  world.input().feedKey(engine::Key::W, false);
  frames(60);
  const float distance = rig->CameraOffset.Distance;
  // Turn the orbit round: the camera now belongs between the character and the wall.
  world.input().feedMouseDelta({360, 0});
  frames(60);
  EXPECT_GT(rig->desiredDistance, distance + 1);
  const Vector3 cam = rig->node().transform().position();
  // The wall's face is at z = 12.
  EXPECT_LT(cam.z, 12 - rig->Camera->nearClipPlane + 0.05f);
  std::vector<engine::Ref<engine::Node>> none;
  EXPECT_FLOAT_EQ(CharacterHelper::CheckCameraPoints(c->BodyObjects.Head->transform().position(), cam, none,
                                                     rig->node().transform(), *rig->Camera),
                  -1);
  // Facing away from the wall again, the camera goes back out.
  world.input().feedMouseDelta({360, 0});
  frames(60);
  EXPECT_FLOAT_EQ(rig->desiredDistance, distance);
  EXPECT_NEAR(rig->currentDistance, distance, 1e-3f);
}

// Console lines "PATH COMPONENT FIELD = VALUE" for one field, in order.
std::vector<float> values(const std::string& output, const std::string& field) {
  std::vector<float> out;
  std::istringstream in(output);
  const std::string key = "CameraController " + field + " = ";
  for (std::string line; std::getline(in, line);)
    if (auto at = line.find(key); at != std::string::npos) out.push_back(std::stof(line.substr(at + key.size())));
  return out;
}

TEST(RigThroughTheConsole, WallAvoidanceAndWalkingBobInCharacterLab) {
  const std::string dir = testing_support::makeTempDir("camera");
  const std::string rig = "\"Camera <-> Player/Camera\" CameraController ";
  std::string script =
      "scene CharacterLab\n"
      "key W down\nframes 420\nkey W up\nframes 60\n"
      "get " + rig + "desiredDistance\n"
      "get " + rig + "CameraOffset.normDistance\n"
      "mouse delta 360 0\nframes 60\n"
      "get " + rig + "desiredDistance\n"
      "mouse delta 360 0\nframes 60\n"
      "get " + rig + "desiredDistance\n"
      // Into first person the way a view change does it, facing back down the road, and walk.
      "set Player Controller TypeOfCamera 1\n"
      "set " + rig + "targetDirection \"0 180\"\n"
      "set " + rig + "setCameraType false\n"
      "anim Player set TPS false\nanim Player set FPS true\n"
      "call \"Camera <-> Player/Camera\" Reset\n"
      "key W down\nframes 240\n";
  for (int i = 0; i < 160; ++i) script += "frames 1\nget " + rig + "bobbingValue\n";
  script += "quit\n";
  const auto r = testing_support::runBossrun(script, "--data-dir " + dir);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const auto distance = values(r.output, "desiredDistance");
  ASSERT_EQ(distance.size(), 3u) << r.output;
  EXPECT_FLOAT_EQ(distance[0], 1.5f);
  EXPECT_GT(distance[1], 2.5f);
  EXPECT_FLOAT_EQ(distance[2], 1.5f);
  EXPECT_NE(r.output.find("CameraController CameraOffset.normDistance = 1.5"), std::string::npos) << r.output;
  // Walking in first person rolls the view between -0.7 and 0.7 degrees.
  const auto bob = values(r.output, "bobbingValue");
  ASSERT_EQ(bob.size(), 160u);
  EXPECT_NEAR(*std::max_element(bob.begin(), bob.end()), 0.7f, 0.05f);
  EXPECT_NEAR(*std::min_element(bob.begin(), bob.end()), -0.7f, 0.05f);
}

}  // namespace
