#pragma once
// A headless world with the test host attached, for the game's own scripts.
#include <cctype>
#include <initializer_list>
#include <string>

#include "engine/core/Scenes.h"
#include "engine/host/HostBridge.h"
#include "engine/host/TestHost.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Ui.h"
#include "game/NewGameManager.h"
#include "support/TestWorld.h"

namespace game_test {

// A test-name piece from table data: letters and digits kept, "-" read as "minus", the rest "_".
inline std::string rowName(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c))
      out += static_cast<char>(c);
    else if (c == '-')
      out += "minus";
    else
      out += '_';
  }
  return out.empty() ? "empty" : out;
}

class GameTest : public testing_support::WorldTest {
 protected:
  GameTest() {
    auto h = std::make_unique<engine::TestHost>();
    host = h.get();
    engine::HostBridge::of(world).attach(std::move(h));
  }

  // A node with a text label, as the scenes make them.
  engine::Text* label(const char* name, engine::Node* parent = nullptr) {
    return world.createNode(name, parent)->add<engine::Text>();
  }
  // Runs frames until the named scene is active (at most n frames); true when it got there.
  bool framesUntilScene(const std::string& name, int n = 600) {
    for (int i = 0; i < n; ++i) {
      if (world.scenes().activeName() == name) return true;
      frames(1);
    }
    return world.scenes().activeName() == name;
  }

  // Loads the Game scene at a level, with the listed shop weapons owned, and runs its first frame;
  // the level's manager (its start panel still up).
  NewGameManager* loadGame(int level, std::initializer_list<int> bought = {}) {
    world.store().setInt("Cur_Level", level);
    for (int n : bought) world.store().setInt("Weapon0" + std::to_string(n), 1);
    world.scenes().loadNow(*engine::Scenes::find("Game"));
    frames(1);
    return world.findObjectOfType<NewGameManager>();
  }

  engine::TestHost* host = nullptr;
};

}  // namespace game_test
