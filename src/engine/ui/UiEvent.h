#pragma once
// Callbacks of UI controls: the engine's signal (persistent calls of scene content plus
// listeners added by code) under the names the UI uses.
#include <string>

#include "engine/core/Signal.h"
#include "engine/math/Math.h"

namespace engine {

using UiCall = PersistentCall;
template <class... A>
using UiSignal = Signal<A...>;

using UiEvent = UiSignal<>;
using UiFloatEvent = UiSignal<float>;
using UiTextEvent = UiSignal<const std::string&>;
using UiVector2Event = UiSignal<Vector2>;

}  // namespace engine
