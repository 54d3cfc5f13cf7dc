#pragma once
// The surface parameters of hard and soft ground, with their footstep, hit and shell-drop sounds.
#include <memory>

namespace engine {
class Node;
}
namespace Brantwell::QFX::Scripts {
class SurfaceParameters;
class Surface;
}  // namespace Brantwell::QFX::Scripts

namespace content {

// Shared parameters: hard ground (road, concrete) and soft ground (grass, earth).
std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> roadSurface();
std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> grassSurface();
// Adds a Surface with the parameters to a ground object (inside a build scope, so it copies them).
Brantwell::QFX::Scripts::Surface* addSurface(engine::Node* ground,
                                             std::shared_ptr<Brantwell::QFX::Scripts::SurfaceParameters> parameters);

}  // namespace content
