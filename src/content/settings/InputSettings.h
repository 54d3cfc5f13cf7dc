#pragma once
// The "Input" settings asset: the game's default controls.
#include <memory>

namespace Brantwell::QFX::Scripts {
class ProjectSettings;
}

namespace content {

// A fresh copy of the default binding (the registry hands out one shared copy per world).
std::shared_ptr<Brantwell::QFX::Scripts::ProjectSettings> makeInputSettings();

}  // namespace content
