/*
 * Computes where UI nodes lie. frameOf climbs to the topmost canvas, takes its frame and applies
 * childFrame down the chain to the node; nothing is cached, so each query sees the current anchors
 * and scales. A frame keeps the node's rect unscaled around its pivot, with the pivot's position
 * and the accumulated scale in canvas units. The getters convert that to canvas units or pixels,
 * and the setters run the same formulas backwards.
 */
#include "engine/ui/UiRect.h"

#include "engine/ui/Canvas.h"

namespace engine {

BR_DESCRIBE(UiRect) {
  d.field("anchorMin", &UiRect::anchorMin);
  d.field("anchorMax", &UiRect::anchorMax);
  d.field("pivot", &UiRect::pivot);
  d.field("anchoredPosition", &UiRect::anchoredPosition);
  d.field("sizeDelta", &UiRect::sizeDelta);
}

BR_DESCRIBE(UiClip) {}

namespace {
Vector2 mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
// A zero divisor gives 0, so a node scaled to nothing cannot put infinity into anchoredPosition.
Vector2 div(Vector2 a, Vector2 b) { return {b.x != 0 ? a.x / b.x : 0.0f, b.y != 0 ? a.y / b.y : 0.0f}; }
Vector2 scaleOf(const Node& n) {
  const Vector3& s = n.transform().localScale();
  return {s.x, s.y};
}
}  // namespace

UiFrame rootFrame(Canvas& canvas) { return rootFrame(canvas, canvas.size()); }

UiFrame rootFrame(Canvas& canvas, Vector2 size) {
  UiFrame f;
  f.canvas = &canvas;
  // Screen canvases always span the screen from its centre; world canvases keep their pivot.
  Vector2 pivot{0.5f, 0.5f};
  if (!canvas.isScreenSpace())
    if (auto* r = uiFind<UiRect>(canvas.node())) pivot = r->pivot;
  // A canvas of 800 by 600 with a centred pivot gets pivot (400, 300) and local (-400, -300, 800,
  // 600), so its canvas rect starts at (0, 0).
  f.pivot = mul(size, pivot);
  f.local = {-size.x * pivot.x, -size.y * pivot.y, size.x, size.y};
  return f;
}

UiFrame childFrame(const UiFrame& parent, const Node& child) { return childFrame(parent, child, uiFind<UiRect>(child)); }

UiFrame childFrame(const UiFrame& parent, const Node& child, const UiRect* r) {
  // A node without a UiRect hands on the parent's frame as it is, so its own scale does not count.
  if (!r || !parent) return parent;
  const Rect& p = parent.local;
  // Example on x: a parent 200 wide with a centred pivot has p.min() -100. Anchors 0 and 1 give
  // -100 and 100, sizeDelta -20 makes the size 180, and with pivot 0.5 local.x is -90.
  Vector2 amin = p.min() + mul(r->anchorMin, p.size());
  Vector2 amax = p.min() + mul(r->anchorMax, p.size());
  Vector2 size = (amax - amin) + r->sizeDelta;
  Vector2 pivotLocal = amin + mul(amax - amin, r->pivot) + r->anchoredPosition;
  UiFrame f;
  f.canvas = parent.canvas;
  f.pivot = parent.pivot + mul(pivotLocal, parent.scale);
  f.scale = mul(parent.scale, scaleOf(child));
  f.local = {-size.x * r->pivot.x, -size.y * r->pivot.y, size.x, size.y};
  return f;
}

UiFrame frameOf(const Node& node) {
  // The root canvas is the highest ancestor carrying one.
  const Node* top = nullptr;
  for (const Node* n = &node; n; n = n->parent())
    if (uiFind<Canvas>(*n)) top = n;
  if (!top) return {};
  Canvas* canvas = uiFind<Canvas>(*top);
  UiFrame f = rootFrame(*canvas);
  if (top == &node) return f;
  // Walk back down from just below the canvas.
  const Node* chain[64];
  int depth = 0;
  for (const Node* n = &node; n != top && depth < 64; n = n->parent()) chain[depth++] = n;
  // chain was filled from the node upwards, so it is read from its end.
  for (int i = depth - 1; i >= 0; --i) f = childFrame(f, *chain[i]);
  return f;
}

void UiRect::stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

// Moves the lower-left corner alone. With pivot 0.5 an offset of 10 shrinks the size by 10 and
// shifts the pivot by 5, which leaves the upper-right corner in place.
void UiRect::setOffsetMin(Vector2 v) {
  Vector2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += mul(offset, Vector2{1, 1} - pivot);
}

void UiRect::setOffsetMax(Vector2 v) {
  Vector2 offset = v - offsetMax();
  // The mirror case: the size grows by the offset and the pivot moves by its share, so the
  // lower-left corner stays.
  sizeDelta += offset;
  anchoredPosition += mul(offset, pivot);
}

Rect UiRect::rect() const {
  UiFrame f = frameOf(node());
  if (f) return f.local;
  // Outside a canvas the anchors have nothing to span.
  return {-sizeDelta.x * pivot.x, -sizeDelta.y * pivot.y, sizeDelta.x, sizeDelta.y};
}

void UiRect::setSize(Vector2 size) { setSize(size, node().parent() ? frameOf(*node().parent()) : UiFrame{}); }

void UiRect::setSize(Vector2 size, const UiFrame& parentFrame) {
  Vector2 parentSize;
  if (parentFrame) parentSize = parentFrame.local.size();
  // Anchors 0 to 1 in a parent 300 wide span 300, so a wanted 250 stores -50. Without a parent
  // frame the span counts as 0 and sizeDelta is the size itself.
  sizeDelta = size - mul(anchorMax - anchorMin, parentSize);
}

Rect UiRect::canvasRect() const {
  UiFrame f = frameOf(node());
  return f ? f.canvasRect() : Rect{};
}

Rect UiRect::screenRect() const {
  UiFrame f = frameOf(node());
  if (!f || !f.canvas->isScreenSpace()) return {};
  Rect c = f.canvasRect();
  float s = f.canvas->scaleFactor();
  return {c.x * s, c.y * s, c.width * s, c.height * s};
}

Vector2 UiRect::screenPosition() const {
  UiFrame f = frameOf(node());
  if (!f) return {};
  return f.pivot * f.canvas->scaleFactor();
}

void UiRect::setScreenPosition(Vector2 px) {
  UiFrame f = frameOf(node());
  if (!f) return;
  float s = f.canvas->scaleFactor();
  if (s <= 0) return;
  Vector2 deltaCanvas = (px - f.pivot * s) / s;
  // f.scale includes this node's own scale, but anchoredPosition is in the parent's units, so that
  // part is divided out. At scale factor 2 a move of 20 pixels is 10 canvas units, or 20 under a
  // parent scale of 0.5.
  Vector2 parentScale = div(f.scale, scaleOf(node()));
  anchoredPosition += div(deltaCanvas, parentScale);
}

Vector2 UiRect::canvasScale() const {
  UiFrame f = frameOf(node());
  return f ? f.scale : scaleOf(node());
}

Canvas* UiRect::canvas() const { return frameOf(node()).canvas; }

UiRect& uiRectOf(Node& node) {
  if (auto* r = node.get<UiRect>()) return *r;
  return *node.add<UiRect>();
}

}  // namespace engine
