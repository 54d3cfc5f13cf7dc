/*
 * Builds a scene's UI nodes. canvas() makes the scaling root; panel(), picture() and label() each
 * create a child node, lay it out from a Place through apply() and add one component. button() is
 * put together from panel() for its background and label() for its caption. Each builder returns
 * the node or component it made, so a scene can keep it and change it later.
 */
#include "content/scenes/SceneUi.h"

namespace content::ui {

using engine::Color;
using engine::Vector2;

namespace colors {
const Color background{0.07f, 0.09f, 0.13f, 1.0f};
const Color panel{0.13f, 0.16f, 0.22f, 0.97f};
const Color panelLight{0.19f, 0.23f, 0.31f, 1.0f};
// The fourth number is alpha: shade and hit are well below 1, so what lies under them shows
// through.
const Color shade{0.0f, 0.0f, 0.0f, 0.62f};
const Color title{1.0f, 0.78f, 0.3f, 1.0f};
const Color text{0.93f, 0.94f, 0.96f, 1.0f};
const Color dim{0.62f, 0.66f, 0.74f, 1.0f};
const Color primary{0.22f, 0.46f, 0.82f, 1.0f};
const Color confirm{0.2f, 0.62f, 0.36f, 1.0f};
const Color danger{0.78f, 0.24f, 0.2f, 1.0f};
const Color neutral{0.32f, 0.36f, 0.45f, 1.0f};
const Color coin{1.0f, 0.84f, 0.25f, 1.0f};
const Color hit{0.85f, 0.05f, 0.05f, 0.35f};
}  // namespace colors

// Both anchors are the same point, so the parent's size adds nothing and w by h is the whole size.
Place at(float ax, float ay, float x, float y, float w, float h) { return {{ax, ay}, {ax, ay}, {x, y}, {w, h}}; }

// The anchors span the parent, so the size is what gets added to the parent's: a margin of 10
// gives -20, and a parent 200 wide leaves 180.
Place fill(float margin) { return {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}, {-2.0f * margin, -2.0f * margin}}; }

namespace {
void apply(engine::Node& n, const Place& p) {
  engine::UiRect& r = engine::uiRectOf(n);
  r.setAnchors(p.anchorMin, p.anchorMax);
  r.anchoredPosition = p.pos;
  r.sizeDelta = p.size;
}
}  // namespace

engine::Node* canvas(engine::World& w, const char* name, int sortOrder) {
  engine::Node* root = w.createNode(name);
  engine::uiRectOf(*root);
  auto* c = root->add<engine::Canvas>();
  c->sortOrder = sortOrder;
  auto* scaler = root->add<engine::CanvasScaler>();
  scaler->scaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1280.0f, 720.0f};
  scaler->matchWidthOrHeight = 0.5f;
  // A root node beside the canvas, made on each call, so one canvas() per scene keeps it single.
  w.createNode("EventSystem")->add<engine::EventSystem>();
  return root;
}

engine::Node* panel(engine::World& w, engine::Node* parent, const char* name, Color color, const Place& place) {
  engine::Node* n = w.createNode(name, parent);
  apply(*n, place);
  n->add<engine::Image>()->color = color;
  return n;
}

engine::RawImage* picture(engine::World& w, engine::Node* parent, const char* name,
                          std::shared_ptr<engine::Texture> texture, const Place& place) {
  engine::Node* n = w.createNode(name, parent);
  apply(*n, place);
  auto* image = n->add<engine::RawImage>();
  image->texture = std::move(texture);
  return image;
}

engine::Text* label(engine::World& w, engine::Node* parent, const char* name, const std::string& text, int size,
                    Color color, engine::TextAlign align, const Place& place) {
  engine::Node* n = w.createNode(name, parent);
  apply(*n, place);
  auto* t = n->add<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  // Labels never catch the pointer: the button or panel beneath them does.
  t->raycastTarget = false;
  return t;
}

engine::Button* button(engine::World& w, engine::Node* parent, const char* name, const std::string& text, Color color,
                       const Place& place, engine::Node* target, const char* component, const char* method,
                       engine::Arg arg) {
  engine::Node* n = panel(w, parent, name, color, place);
  auto* b = n->add<engine::Button>();
  // Without a target or a method name the button gets no handler here; the scene can still add one
  // through the returned pointer.
  if (target && method && *method) b->onClick.addPersistent(target, component, method, std::move(arg));
  // The caption size follows the height in the Place: 60 gives 24. A Place from fill() with no
  // margin has height 0 there, however tall the button turns out, and gets 20.
  int size = place.size.y >= 70.0f ? 30 : place.size.y >= 50.0f ? 24 : 20;
  label(w, n, "Text", text, size, colors::text, engine::TextAlign::MiddleCenter, fill());
  return b;
}

}  // namespace content::ui
