// The framework's tests run without the game's content: the framework's layers and tags are
// declared here as a project would, with the game's two pursuer tags that the weapon tests'
// stand-in targets wear.
#include "common/FrameworkLayers.h"
#include "engine/core/Layers.h"

namespace testing_support {
namespace {

[[maybe_unused]] const bool declared = [] {
  Brantwell::QFX::Scripts::DeclareFrameworkLayersAndTags();
  for (const char* tag : {"FlyEnemy", "DogEnemy"}) engine::tags::add(tag);
  return true;
}();

}  // namespace
}  // namespace testing_support
