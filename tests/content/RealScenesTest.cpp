// Every scene the player can reach loads headless and runs a while without an error or a
// warning line, including the loading screen reached on its own.
#include <gtest/gtest.h>

#include "engine/core/Scenes.h"
#include "engine/host/HostBridge.h"
#include "engine/host/TestHost.h"
#include "support/TestWorld.h"

namespace {

class RealScenes : public testing_support::WorldTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RealScenes, LoadAndRunWithoutAnErrorOrAWarning) {
  engine::HostBridge::of(world).attach(std::make_unique<engine::TestHost>());
  const engine::SceneInfo* scene = engine::Scenes::find(GetParam());
  ASSERT_NE(scene, nullptr);
  world.scenes().loadNow(*scene);
  seconds(3.0f);
  for (const auto& line : log.lines())
    if (line.level != engine::LogLevel::Info) ADD_FAILURE() << GetParam() << ": " << line.text;
}

INSTANTIATE_TEST_SUITE_P(Scenes, RealScenes,
                         ::testing::Values("Splash", "MainMenu", "WeaponSelect", "LevelSelect", "Loading", "Game"));

}  // namespace
