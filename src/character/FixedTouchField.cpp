#include "character/FixedTouchField.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"

namespace Brantwell::QFX::Scripts {

BR_DESCRIBE(FixedTouchField) {
  d.field("TouchDist", &FixedTouchField::TouchDist);
  d.field("PointerOld", &FixedTouchField::PointerOld);
  d.field("PointerId", &FixedTouchField::PointerId);
  d.field("Pressed", &FixedTouchField::Pressed);
}

bool FixedTouchField::wantsPointer(engine::PointerEventType type) const {
  return type == engine::PointerEventType::Down || type == engine::PointerEventType::Up;
}

void FixedTouchField::onPointer(const engine::PointerEvent& e) {
  if (e.type == engine::PointerEventType::Down) {
    Pressed = true;
    PointerId = e.pointerId;
    PointerOld = e.position;
  } else if (e.type == engine::PointerEventType::Up) {
    Pressed = false;
  }
}

void FixedTouchField::onFrame() {
  if (!Pressed) {
    TouchDist = {};
    return;
  }
  const engine::Input& in = world().input();
  engine::Vector2 now;
  if (PointerId == engine::kMousePointerId) {
    now = in.mousePosition();
  } else {
    // The finger by its id: with two fingers down, the other one's position is not ours.
    const engine::Touch* finger = nullptr;
    for (const engine::Touch& t : in.touches())
      if (t.fingerId == PointerId) finger = &t;
    if (!finger) {
      // The finger left the device's list without an end we saw (a lost event, a scene change):
      // let go, as if it had lifted, instead of dragging on with stale numbers.
      Pressed = false;
      TouchDist = {};
      return;
    }
    now = finger->position;
  }
  TouchDist = now - PointerOld;
  PointerOld = now;
}

// A field switched off mid-drag would otherwise come back still pressed.
void FixedTouchField::onDisable() {
  Pressed = false;
  TouchDist = {};
}

}  // namespace Brantwell::QFX::Scripts
