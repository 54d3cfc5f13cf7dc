#pragma once
// Small builders for the game's screens: one canvas per scene that scales with the screen
// (laid out for 1280 x 720), flat panels, labels and buttons that call the scene's operations
// by name, so the console's `click` drives them like a player.
#include <string>

#include "engine/core/World.h"
#include "engine/ui/Ui.h"

namespace content::ui {

// Where a node sits in its parent: anchors, the pivot's offset from them and the size beyond them.
struct Place {
  engine::Vector2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  engine::Vector2 pos;
  engine::Vector2 size{100.0f, 100.0f};
};
// A fixed-size box anchored at a point of the parent (0..1 each way).
Place at(float ax, float ay, float x, float y, float w, float h);
// Fills the parent, less a margin on every side.
Place fill(float margin = 0.0f);

namespace colors {
extern const engine::Color background, panel, panelLight, shade, title, text, dim;
extern const engine::Color primary, confirm, danger, neutral, coin, hit;
}  // namespace colors

// The scene's canvas and its event system.
engine::Node* canvas(engine::World& w, const char* name = "Canvas", int sortOrder = 0);
engine::Node* panel(engine::World& w, engine::Node* parent, const char* name, engine::Color color, const Place& place);
engine::Text* label(engine::World& w, engine::Node* parent, const char* name, const std::string& text, int size,
                    engine::Color color, engine::TextAlign align, const Place& place);
// A picture of any texture (a camera's render texture too), stretched over the place.
engine::RawImage* picture(engine::World& w, engine::Node* parent, const char* name,
                          std::shared_ptr<engine::Texture> texture, const Place& place);
// A button with a label child named "Text". With a method, clicking calls it on the target's
// component by name.
engine::Button* button(engine::World& w, engine::Node* parent, const char* name, const std::string& text,
                       engine::Color color, const Place& place, engine::Node* target = nullptr,
                       const char* component = "", const char* method = "", engine::Arg arg = {});

}  // namespace content::ui
