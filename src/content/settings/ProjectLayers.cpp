// The game's layers and tags, declared when the program starts: the framework's, and the
// game's own (the road's ground, the two pursuer kinds the weapons pay the game for).
#include "common/FrameworkLayers.h"
#include "engine/core/Layers.h"

namespace content {
namespace {

[[maybe_unused]] const bool declared = [] {
  Brantwell::QFX::Scripts::DeclareFrameworkLayersAndTags();
  engine::layers::define(16, "Ground");
  for (const char* tag : {"FlyEnemy", "DogEnemy", "Ground"}) engine::tags::add(tag);
  return true;
}();

}  // namespace
}  // namespace content
