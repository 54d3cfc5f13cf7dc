#pragma once
// A scroll view: content moved inside a viewport by dragging, by the scroll wheel or by code,
// kept within the viewport's bounds.
#include "engine/core/Component.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class UiRect;

class ScrollRect : public Component, public PointerReceiver {
  BR_COMPONENT(ScrollRect)
 public:
  Ref<UiRect> content;
  // Null: this node's own rect.
  Ref<UiRect> viewport;
  bool horizontal = true;
  bool vertical = true;
  // Canvas units per scroll-wheel step.
  float scrollSensitivity = 20.0f;
  UiVector2Event onValueChanged;

  // (0, 0): content's lower-left corner at the viewport's; (1, 1): its upper-right at the
  // viewport's. An axis whose content fits inside the viewport reads 0.
  Vector2 normalizedPosition() const;
  void setNormalizedPosition(Vector2 p);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void setHorizontalNormalizedPosition(float v);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void setVerticalNormalizedPosition(float v);

  UiRect* viewportRect() const;
  // Moves the content by a delta in canvas units (only along enabled axes), then keeps it in bounds.
  void scrollBy(Vector2 canvasDelta);

  bool wantsPointer(PointerEventType type) const override;
  void onPointer(const PointerEvent& e) override;

 private:
  void moveContent(Vector2 canvasDelta);
  void clampContent();
};

}  // namespace engine
