#pragma once
// Runs callbacks for chosen pointer events of its node (press-and-release on-screen buttons).
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/UiEvent.h"

namespace engine {

enum class TriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Scroll };

class EventTrigger : public Component, public PointerReceiver {
  BR_COMPONENT(EventTrigger)
 public:
  struct Entry {
    BR_RECORD(Entry)
    TriggerType eventId = TriggerType::PointerDown;
    UiSignal<const PointerEvent&> callback;
  };
  std::vector<Entry> entries;

  // Adds an entry; an empty action is allowed (the entry then does nothing). Returns its index.
  int addEntry(TriggerType type, std::function<void()> action = {});
  int addEntry(TriggerType type, std::function<void(const PointerEvent&)> action);
  void clearEntries() { entries.clear(); }

  // The trigger takes every pointer event, so events stop at its node as they would at a control.
  bool wantsPointer(PointerEventType) const override { return true; }
  void onPointer(const PointerEvent& e) override;
};

}  // namespace engine
