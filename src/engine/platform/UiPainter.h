#pragma once
// Paints the world's UI canvases into an ImGui draw list, over the 3-D frame.
struct ImDrawList;

namespace engine {

class World;
class GuiLayer;

class UiPainter {
 public:
  explicit UiPainter(GuiLayer& gui) : gui_(gui) {}
  void paint(World& world, ImDrawList& list, int width, int height);

 private:
  GuiLayer& gui_;
};

}  // namespace engine
