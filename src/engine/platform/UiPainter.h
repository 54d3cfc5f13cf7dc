#pragma once
// Paints the world's UI canvases into an ImGui draw list over the 3-D frame: images (with
// sprites, fills and aspect), raw images (render textures too) and texts with rich-text colours,
// sizes and bold. The widget model is the UI module's; this only draws it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Math.h"

struct ImDrawList;

namespace engine {

class World;
class GuiLayer;
class Text;
class Image;
class RawImage;
struct Rect;
struct UiDrawItem;

// One styled piece of a rich text; it points into the text it was parsed from.
struct TextRun {
  std::string_view text;
  Color color;
  float size = 0;  // pixels
  bool bold = false;
};

// Splits rich text into runs; unknown or broken tags stay as written.
void parseRichText(std::string_view text, bool rich, Color base, float size, bool bold, std::vector<TextRun>& out);
// "red", "#ff000080", ...; false when unknown.
bool parseColorName(std::string_view name, Color& out);

class UiPainter {
 public:
  explicit UiPainter(GuiLayer& gui) : gui_(gui) {}
  void paint(World& world, ImDrawList& list, int width, int height);

 private:
  // solid: draw the whole widget in that colour (the copies of an outline).
  void paintWidget(ImDrawList& list, const UiDrawItem& item, const Rect& r, float scale, const Color* solid);
  void paintImage(ImDrawList& list, const Image& image, const Rect& r, const Color* solid);
  void paintRawImage(ImDrawList& list, const RawImage& image, const Rect& r, const Color* solid);
  void paintText(ImDrawList& list, const Text& text, const Rect& r, float scale, const Color* solid);

  GuiLayer& gui_;
  int height_ = 0;
  std::vector<TextRun> runs_;  // reused
};

}  // namespace engine
