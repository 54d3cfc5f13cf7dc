#pragma once
// The touch-drag area for looking around on a phone: a UI element that takes a finger (or the
// mouse's left button) and reports how far it moved this frame. The character and the camera
// rig read TouchDist.
#include "engine/core/Component.h"
#include "engine/ui/Pointer.h"

namespace Brantwell::QFX::Scripts {

class FixedTouchField : public engine::Component, public engine::PointerReceiver {
  BR_COMPONENT(FixedTouchField)
 public:
  engine::Vector2 TouchDist;   // drag movement this frame, pixels
  engine::Vector2 PointerOld;  // last pointer position
  int PointerId = 0;           // finger id, or the mouse's pointer id (-1)
  bool Pressed = false;

  bool wantsPointer(engine::PointerEventType type) const override;
  void onPointer(const engine::PointerEvent& e) override;
  void onFrame() override;
  void onDisable() override;
};

}  // namespace Brantwell::QFX::Scripts
