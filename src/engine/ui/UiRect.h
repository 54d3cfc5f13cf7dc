#pragma once
// Rectangle layout of UI nodes: anchors in the parent's rect, a pivot, a position relative to
// the anchors and a size beyond them. Rects are computed from the canvas down, in canvas units
// (origin: the canvas's lower-left corner) and in screen pixels (origin bottom-left).
//
// The node's transform supplies the local scale (x, y); its position is not used by layout.
// A node under a canvas without a UiRect passes its parent's rect through unchanged.
#include "engine/core/Component.h"
#include "engine/math/Rect.h"

namespace engine {

class Canvas;
struct UiFrame;

class UiRect : public Component {
  BR_COMPONENT(UiRect)
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  // The pivot's offset from the anchor point (the anchors' box, read at the pivot).
  Vector2 anchoredPosition;
  // Size beyond the anchors' box: the size itself when both anchors meet.
  Vector2 sizeDelta{100.0f, 100.0f};

  void setAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent's rect exactly.
  void stretch();
  // Edges relative to the anchors: lower-left corner minus anchor min, upper-right minus anchor max.
  Vector2 offsetMin() const { return anchoredPosition - Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y}; }
  Vector2 offsetMax() const {
    return anchoredPosition + Vector2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
  }
  void setOffsetMin(Vector2 v);
  void setOffsetMax(Vector2 v);

  // The rect in its own units, relative to its pivot (before its scale).
  Rect rect() const;
  Vector2 size() const { return rect().size(); }
  // Sets sizeDelta so that rect() gets this size under the current anchors.
  void setSize(Vector2 size);
  // The same, given the parent's frame (frameOf the parent) when the caller has it already.
  void setSize(Vector2 size, const UiFrame& parentFrame);
  Rect canvasRect() const;
  // Only meaningful under a screen-space canvas; empty otherwise.
  Rect screenRect() const;
  // The pivot in screen pixels; setting it moves anchoredPosition.
  Vector2 screenPosition() const;
  void setScreenPosition(Vector2 px);
  // Product of the local scales from the canvas down to this node.
  Vector2 canvasScale() const;
  // The root canvas this node lays out in; nullptr outside any canvas.
  Canvas* canvas() const;
};

// The node's UiRect, added when missing.
UiRect& uiRectOf(Node& node);

// Children of a node carrying a UiClip are drawn and hit only inside its rect (scroll views'
// viewports).
class UiClip : public Component {
  BR_COMPONENT(UiClip)
};

// The node's first live component of type T (or derived), found through the type
// descriptions: the layout walk runs every frame and plain casts cost too much there.
template <class T>
T* uiFind(const Node& node) {
  const TypeInfo& want = T::staticType();
  for (const auto& c : node.components())
    if (c->typeInfo().isA(want) && !node.isRemoved(c.get())) return static_cast<T*>(c.get());
  return nullptr;
}

// Where a node lies in its canvas; the renderer and the pointer hit-test walk the tree with it.
struct UiFrame {
  Canvas* canvas = nullptr;     // root canvas; nullptr: not laid out
  Vector2 pivot;                // the pivot, canvas units
  Vector2 scale{1.0f, 1.0f};    // accumulated local scale
  Rect local;                   // own rect relative to the pivot, own units
  Rect canvasRect() const {
    return {pivot.x + local.x * scale.x, pivot.y + local.y * scale.y, local.width * scale.x, local.height * scale.y};
  }
  explicit operator bool() const { return canvas != nullptr; }
};

// The frame of a root canvas, or of a child given its parent's frame.
UiFrame rootFrame(Canvas& canvas);
// The same given the canvas's size (Canvas::size) when the caller has it already.
UiFrame rootFrame(Canvas& canvas, Vector2 size);
UiFrame childFrame(const UiFrame& parent, const Node& child);
// The same, given the child's UiRect (uiFind<UiRect>; nullptr when it has none).
UiFrame childFrame(const UiFrame& parent, const Node& child, const UiRect* rect);
// Walks up to the canvas; an invalid frame outside any canvas.
UiFrame frameOf(const Node& node);

}  // namespace engine
