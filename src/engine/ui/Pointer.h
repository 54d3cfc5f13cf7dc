#pragma once
// Pointer events as the UI delivers them: to the topmost raycast-target widget's node, or to
// its nearest ancestor that handles the event. Any component may take them by also deriving
// from PointerReceiver.
#include "engine/core/Object.h"
#include "engine/math/Math.h"

namespace engine {

class Node;

enum class PointerEventType { Enter, Exit, Down, Up, Click, BeginDrag, Drag, EndDrag, Scroll };

// The mouse's left button is pointer -1; touches use their finger id; the console's press and
// release hold pointer -2.
constexpr int kMousePointerId = -1;
constexpr int kConsolePointerId = -2;

struct PointerEvent {
  PointerEventType type = PointerEventType::Enter;
  int pointerId = kMousePointerId;
  Vector2 position;        // screen pixels, origin bottom-left
  Vector2 delta;           // movement since the previous event of this pointer
  Vector2 pressPosition;   // where the pointer went down
  Vector2 scrollDelta;
  Node* hit = nullptr;     // the widget node under the pointer (may be null for Up/Exit/Drag)
  Node* pressed = nullptr; // the node that took the Down, while the pointer is down
};

class PointerReceiver {
 public:
  virtual ~PointerReceiver() = default;
  // Whether this component handles events of the type; the first node up the tree with a
  // handler takes the event, and bubbling stops there.
  virtual bool wantsPointer(PointerEventType type) const = 0;
  virtual void onPointer(const PointerEvent& e) = 0;
};

}  // namespace engine
