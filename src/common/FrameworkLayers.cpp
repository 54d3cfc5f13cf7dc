/*
 * Registers the framework's layer numbers and tags with the engine.
 */
#include "common/FrameworkLayers.h"

#include "common/Helper.h"
#include "engine/core/Layers.h"

namespace Brantwell::QFX::Scripts {

void DeclareFrameworkLayersAndTags() {
  namespace layers = engine::layers;
  layers::define(Helper::OverlayLayer, "Overlay");
  // Helper's masks find layers by these exact names, so renaming one here alone drops it from the
  // mask of ignored layers.
  layers::define(9, "Character");
  layers::define(10, "Head");
  layers::define(11, "Grass");
  layers::define(Helper::NoiseLayer, "Noise Collider");
  layers::define(13, "Smoke");
  layers::define(14, "Enemy");
  layers::define(15, "MultiplayerCharacter");
  layers::define(17, "Minimap");
  for (const char* tag : {"Cover", "Melee Collider", "Fire", "Enemy", "Pickup"}) engine::tags::add(tag);
}

}  // namespace Brantwell::QFX::Scripts
