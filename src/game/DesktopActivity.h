#pragma once
// This game's host activity off the phone: what the desktop host shows for each method the game
// calls (the Android activity's adverts, service pages and dialogs), and whom it answers.
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class HostActivity;
class World;
}  // namespace engine

struct DesktopActivityConfig {
  // What the initialisation call answers with.
  std::string initText = "1";
  float tipSeconds = 3.0f;
  float videoSeconds = 5.0f;
};

// The desktop host with the game's methods set.
std::unique_ptr<engine::HostActivity> makeDesktopActivity(engine::World& world, DesktopActivityConfig config = {});

// The named host activity: "desktop" (ours, above) or "test" (records calls, fails on request);
// nullptr for an unknown name.
std::unique_ptr<engine::HostActivity> makeHostActivity(std::string_view kind, engine::World& world,
                                                       std::string initText = "1");
