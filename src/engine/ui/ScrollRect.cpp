/*
 * Turns drags, wheel steps and positions set by code into shifts of the content's
 * anchoredPosition. Viewport and content are measured afresh in canvas units for each operation.
 * Scrolling moves the content first and clamps it afterwards, while setting a position clamps its
 * input up front. Both compare the normalized position before and after to decide whether
 * onValueChanged runs.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"

namespace engine {

BR_DESCRIBE(ScrollRect) {
  d.field("content", &ScrollRect::content);
  d.field("viewport", &ScrollRect::viewport);
  d.field("horizontal", &ScrollRect::horizontal);
  d.field("vertical", &ScrollRect::vertical);
  d.field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  d.field("onValueChanged", &ScrollRect::onValueChanged);
  d.property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
             &ScrollRect::setHorizontalNormalizedPosition);
  d.property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
             &ScrollRect::setVerticalNormalizedPosition);
}

UiRect* ScrollRect::viewportRect() const { return viewport ? viewport.get() : node().get<UiRect>(); }

namespace {
struct Bounds {
  Rect view, content;
  Vector2 hidden;  // how much of the content lies outside the viewport, per axis
};
// Returns false when either rect is missing, and callers then do nothing. A view 100 wide over
// content 300 wide hides 200; hidden is zero or negative on an axis that fits, hence the > 0 tests
// before dividing by it.
bool bounds(const ScrollRect& s, Bounds& b) {
  UiRect* vp = s.viewportRect();
  if (!vp || !s.content) return false;
  b.view = vp->canvasRect();
  b.content = s.content->canvasRect();
  b.hidden = b.content.size() - b.view.size();
  return true;
}
}  // namespace

// The share of the hidden length that lies left of or below the view: view.x 0, content.x -50 and
// hidden 200 give 50 / 200 = 0.25.
Vector2 ScrollRect::normalizedPosition() const {
  Bounds b;
  if (!bounds(*this, b)) return {};
  Vector2 p;
  if (b.hidden.x > 0) p.x = mathf::clamp01((b.view.x - b.content.x) / b.hidden.x);
  if (b.hidden.y > 0) p.y = mathf::clamp01((b.view.y - b.content.y) / b.hidden.y);
  return p;
}

// Solves the same formula for the content's corner: with view.x 0 and hidden 200, p.x = 0.25 asks
// for content.x = -50. The horizontal and vertical flags are not consulted here.
void ScrollRect::setNormalizedPosition(Vector2 p) {
  Bounds b;
  if (!bounds(*this, b)) return;
  Vector2 before = normalizedPosition();
  Vector2 delta;
  if (b.hidden.x > 0) delta.x = (b.view.x - mathf::clamp01(p.x) * b.hidden.x) - b.content.x;
  if (b.hidden.y > 0) delta.y = (b.view.y - mathf::clamp01(p.y) * b.hidden.y) - b.content.y;
  moveContent(delta);
  Vector2 after = normalizedPosition();
  if (after != before) onValueChanged.invoke(after);
}

void ScrollRect::setHorizontalNormalizedPosition(float v) { setNormalizedPosition({v, normalizedPosition().y}); }
void ScrollRect::setVerticalNormalizedPosition(float v) { setNormalizedPosition({normalizedPosition().x, v}); }

void ScrollRect::moveContent(Vector2 canvasDelta) {
  UiRect* c = content.get();
  if (!c || (canvasDelta.x == 0 && canvasDelta.y == 0)) return;
  // anchoredPosition is in the parent's units: undo the parent's accumulated scale.
  Vector2 total = c->canvasScale();
  const Vector3& own = c->transform().localScale();
  // Total scale 1 with an own scale of 0.5 means the parent's is 2, so a canvas delta of 10
  // becomes 5 in anchoredPosition.
  Vector2 parent{own.x != 0 ? total.x / own.x : 0.0f, own.y != 0 ? total.y / own.y : 0.0f};
  if (parent.x != 0) c->anchoredPosition.x += canvasDelta.x / parent.x;
  if (parent.y != 0) c->anchoredPosition.y += canvasDelta.y / parent.y;
}

// With view.x 0 and hidden 200, content.x is held within -200 to 0: a drag that left it at 30 is
// moved by -30. An axis whose content fits is not touched.
void ScrollRect::clampContent() {
  Bounds b;
  if (!bounds(*this, b)) return;
  Vector2 delta;
  // Content larger than the viewport may not show a gap at either edge.
  if (b.hidden.x > 0) delta.x = mathf::clamp(b.content.x, b.view.x - b.hidden.x, b.view.x) - b.content.x;
  if (b.hidden.y > 0) delta.y = mathf::clamp(b.content.y, b.view.y - b.hidden.y, b.view.y) - b.content.y;
  moveContent(delta);
}

void ScrollRect::scrollBy(Vector2 d) {
  Bounds b;
  if (!bounds(*this, b)) return;
  if (!horizontal || b.hidden.x <= 0) d.x = 0;
  if (!vertical || b.hidden.y <= 0) d.y = 0;
  Vector2 before = normalizedPosition();
  moveContent(d);
  // Rects are computed on demand, so the clamp already sees the move. A drag that is pushed back
  // in full leaves before and after equal and raises no event.
  clampContent();
  Vector2 after = normalizedPosition();
  if (after != before) onValueChanged.invoke(after);
}

bool ScrollRect::wantsPointer(PointerEventType type) const {
  return type == PointerEventType::BeginDrag || type == PointerEventType::Drag || type == PointerEventType::EndDrag ||
         type == PointerEventType::Scroll;
}

void ScrollRect::onPointer(const PointerEvent& e) {
  UiRect* vp = viewportRect();
  Canvas* canvas = vp ? vp->canvas() : nullptr;
  float s = canvas ? canvas->scaleFactor() : 1.0f;
  // Pointer deltas are screen pixels and scrollBy takes canvas units: at scale factor 2 a drag of
  // 10 pixels moves the content by 5.
  if (e.type == PointerEventType::Drag) scrollBy(e.delta / s);
  // Wheel up shows what lies above: the content moves down.
  if (e.type == PointerEventType::Scroll)
    scrollBy(Vector2{e.scrollDelta.x, -e.scrollDelta.y} * scrollSensitivity);
}

}  // namespace engine
