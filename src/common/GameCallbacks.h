#pragma once
// The only doors from the framework into the game. The game fills this table at start-up; the
// framework calls an entry where the game has to answer, and an empty entry does nothing, so the
// framework also runs in scenes and tests that have no game around it.
#include <functional>

namespace engine {
class Node;
}

namespace Brantwell::QFX::Scripts {

struct GameCallbacks {
  // A bullet of the given damage hit this object (the boss's body, a pursuer, or anything else:
  // the game decides).
  std::function<void(engine::Node& hit, int damage)> bulletHit;
  // An explosion reached this collider's object; the game's own targets take fixed amounts.
  std::function<void(engine::Node& hit)> explosionHit;
  // The player's character took a hit (after its health went down).
  std::function<void()> characterHit;
  // The player's character died (after its death sequence).
  std::function<void()> characterDied;
  // The inventory screen opened and froze time: the host's interstitial.
  std::function<void()> inventoryOpened;
};

// The one table of the running program.
GameCallbacks& gameCallbacks();

}  // namespace Brantwell::QFX::Scripts
