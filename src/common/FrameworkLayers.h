#pragma once
// The layers and tags the framework names in its code, on the numbers it expects (8: the
// overlay camera's layer, 12: the noise sphere). A project declares them at start-up, with its
// own beside them.

namespace Brantwell::QFX::Scripts {

void DeclareFrameworkLayersAndTags();

}  // namespace Brantwell::QFX::Scripts
