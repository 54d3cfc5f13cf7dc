#include "engine/platform/UiPainter.h"

#include <imgui.h>

#include "engine/core/World.h"
#include "engine/platform/GuiLayer.h"

namespace engine {

void UiPainter::paint(World&, ImDrawList&, int, int) {}

}  // namespace engine
