// The layers and tags the framework names in its code, declared for its tests the way a game's
// content declares them: the framework's tests run without the game's content.
#include "engine/core/Layers.h"

namespace testing_support {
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
  layers::define(17, "Minimap");
  for (const char* tag : {"FlyEnemy", "DogEnemy", "Cover", "Melee Collider", "Fire", "Enemy", "Pickup"})
    engine::tags::add(tag);
  return true;
}();

}  // namespace
}  // namespace testing_support
