#include "engine/ui/EventTrigger.h"

namespace engine {

BR_DESCRIBE_RECORD(EventTrigger::Entry) {
  d.field("eventId", &Self::eventId);
  d.field("callback", &Self::callback);
}

BR_DESCRIBE(EventTrigger) {
  d.field("entries", &EventTrigger::entries);
  d.method("ClearEntries", &EventTrigger::clearEntries);
}

int EventTrigger::addEntry(TriggerType type, std::function<void()> action) {
  Entry e;
  e.eventId = type;
  if (action) e.callback.addListener([a = std::move(action)](const PointerEvent&) { a(); });
  entries.push_back(std::move(e));
  return static_cast<int>(entries.size()) - 1;
}

int EventTrigger::addEntry(TriggerType type, std::function<void(const PointerEvent&)> action) {
  Entry e;
  e.eventId = type;
  if (action) e.callback.addListener(std::move(action));
  entries.push_back(std::move(e));
  return static_cast<int>(entries.size()) - 1;
}

void EventTrigger::onPointer(const PointerEvent& e) {
  // The two enumerations list the events in the same order.
  auto type = static_cast<TriggerType>(static_cast<int>(e.type));
  // By index: an action may clear or add entries (re-wiring a button while it is held).
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].eventId == type) entries[i].callback.invoke(e);
}

}  // namespace engine
