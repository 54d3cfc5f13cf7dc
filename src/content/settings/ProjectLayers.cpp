// The game's layers and tags, declared when the program starts: the names the framework and the
// game look up, on the numbers the scenes use (8 draws the held weapon over everything, 12 is
// the character's noise sphere).
#include "engine/core/Layers.h"

namespace content {
namespace {

[[maybe_unused]] const bool declared = [] {
  namespace layers = engine::layers;
  layers::define(8, "Overlay");
  layers::define(9, "Character");
  layers::define(10, "Head");
  layers::define(11, "Grass");
  layers::define(12, "Noise Collider");
  layers::define(13, "Smoke");
  layers::define(14, "Enemy");
  layers::define(15, "MultiplayerCharacter");
  layers::define(16, "Ground");
  layers::define(17, "Minimap");
  for (const char* tag : {"FlyEnemy", "DogEnemy", "Cover", "Melee Collider", "Fire", "Enemy", "Pickup", "Ground"})
    engine::tags::add(tag);
  return true;
}();

}  // namespace
}  // namespace content
