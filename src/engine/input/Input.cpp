#include "engine/input/Input.h"

#include "engine/input/InputEvent.h"

#include "engine/core/World.h"

#include <cmath>

namespace engine {
namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// In enumerator order; the static_asserts keep the tables and the enums in step.
constexpr std::string_view kKeyNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "Space", "Return", "Escape", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp", "PageDown",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "BackQuote", "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Quote", "Comma", "Period",
    "Slash", "Backslash",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9",
    "KeypadPeriod", "KeypadDivide", "KeypadMultiply", "KeypadMinus", "KeypadPlus", "KeypadEnter", "KeypadEquals",
    "Mouse0", "Mouse1", "Mouse2", "Mouse3", "Mouse4", "Mouse5", "Mouse6",
};
static_assert(std::size(kKeyNames) == kKeyCount);
static_assert(static_cast<int>(Key::Mouse0) + kMouseButtonCount == kKeyCount);

// The settings asset's KeyboardCodes spell some keys differently; bindings are read by
// those names, so they are accepted here too.
constexpr std::pair<std::string_view, Key> kKeyAliases[] = {
    {"LeftMouseButton", Key::Mouse0}, {"RightMouseButton", Key::Mouse1}, {"MiddleMouseButton", Key::Mouse2},
    {"LeftCtrl", Key::LeftControl}, {"RightCtrl", Key::RightControl}, {"Enter", Key::Return},
    {"_0", Key::Alpha0}, {"_1", Key::Alpha1}, {"_2", Key::Alpha2}, {"_3", Key::Alpha3}, {"_4", Key::Alpha4},
    {"_5", Key::Alpha5}, {"_6", Key::Alpha6}, {"_7", Key::Alpha7}, {"_8", Key::Alpha8}, {"_9", Key::Alpha9},
    {"0", Key::Alpha0}, {"1", Key::Alpha1}, {"2", Key::Alpha2}, {"3", Key::Alpha3}, {"4", Key::Alpha4},
    {"5", Key::Alpha5}, {"6", Key::Alpha6}, {"7", Key::Alpha7}, {"8", Key::Alpha8}, {"9", Key::Alpha9},
};

constexpr std::string_view kPadButtonNames[] = {
    "None",
    "NorthButton", "SouthButton", "WestButton", "EastButton",
    "LeftShoulder", "RightShoulder",
    "LeftTrigger", "RightTrigger",
    "DpadUpButton", "DpadDownButton", "DpadLeftButton", "DpadRightButton",
    "LeftStickButton", "RightStickButton",
    "StartButton", "SelectButton",
};
static_assert(std::size(kPadButtonNames) == kPadButtonCount);

constexpr std::pair<std::string_view, PadButton> kPadButtonAliases[] = {
    {"NotUse", PadButton::None},
    {"North", PadButton::NorthButton}, {"South", PadButton::SouthButton},
    {"West", PadButton::WestButton}, {"East", PadButton::EastButton},
    {"Y", PadButton::NorthButton}, {"A", PadButton::SouthButton},
    {"X", PadButton::WestButton}, {"B", PadButton::EastButton},
    {"DpadUp", PadButton::DpadUpButton}, {"DpadDown", PadButton::DpadDownButton},
    {"DpadLeft", PadButton::DpadLeftButton}, {"DpadRight", PadButton::DpadRightButton},
    {"Start", PadButton::StartButton}, {"Select", PadButton::SelectButton}, {"Back", PadButton::SelectButton},
};

constexpr std::string_view kPadAxisNames[] = {
    "None", "LeftStickX", "LeftStickY", "RightStickX", "RightStickY", "LeftTrigger", "RightTrigger",
};
static_assert(std::size(kPadAxisNames) == kPadAxisCount);

constexpr std::string_view kTouchPhaseNames[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};

// Lookups run when bindings are set up or the console parses a line, never per frame; a scan of a
// hundred short names is plenty.
template <class E, size_t N, size_t M>
E lookup(std::string_view name, const std::string_view (&names)[N],
         const std::pair<std::string_view, E> (&aliases)[M]) {
  for (size_t i = 1; i < N; ++i)
    if (equalsIgnoreCase(name, names[i])) return static_cast<E>(i);
  for (const auto& [alias, value] : aliases)
    if (equalsIgnoreCase(name, alias)) return value;
  return E::None;
}

template <class E, size_t N>
std::string_view nameOf(E e, const std::string_view (&names)[N]) {
  auto i = static_cast<size_t>(e);
  return i < N ? names[i] : names[0];
}

bool isTrigger(PadAxis a) { return a == PadAxis::LeftTrigger || a == PadAxis::RightTrigger; }

}  // namespace

Key keyFromName(std::string_view name) { return lookup(name, kKeyNames, kKeyAliases); }
std::string_view keyName(Key key) { return nameOf(key, kKeyNames); }

PadButton padButtonFromName(std::string_view name) { return lookup(name, kPadButtonNames, kPadButtonAliases); }
std::string_view padButtonName(PadButton button) { return nameOf(button, kPadButtonNames); }

PadAxis padAxisFromName(std::string_view name) {
  static constexpr std::pair<std::string_view, PadAxis> kNoAliases[] = {{"None", PadAxis::None}};
  return lookup(name, kPadAxisNames, kNoAliases);
}
std::string_view padAxisName(PadAxis axis) { return nameOf(axis, kPadAxisNames); }

std::string_view touchPhaseName(TouchPhase phase) {
  auto i = static_cast<size_t>(phase);
  return i < std::size(kTouchPhaseNames) ? kTouchPhaseNames[i] : std::string_view("Canceled");
}

bool touchPhaseFromName(std::string_view name, TouchPhase& out) {
  for (size_t i = 0; i < std::size(kTouchPhaseNames); ++i)
    if (equalsIgnoreCase(name, kTouchPhaseNames[i])) {
      out = static_cast<TouchPhase>(i);
      return true;
    }
  return false;
}

// ---- Button ----

void Input::Button::feed(bool d) {
  // Repeats of the same state (key repeat, a console line pressing twice) change nothing.
  if (d && !nextHeld) {
    nextDown = true;
    nextHeld = true;
  } else if (!d && nextHeld) {
    nextUp = true;
    nextHeld = false;
  }
}

void Input::Button::publish() {
  held = nextHeld;
  down = nextDown;
  up = nextUp;
  nextDown = nextUp = false;
  if (!taken) return;
  // A fresh press is nobody's yet; the taken one stays hidden, its release too.
  if (down) {
    taken = false;
    return;
  }
  taken = held;
  held = up = false;
}

void Input::Button::take() {
  if (!held && !down && !up) return;
  taken = held;
  held = down = up = false;
}

// ---- Input ----

Input::Input() {
  // Ten fingers and a busy frame of events before anything grows.
  touches_.reserve(10);
  tracks_.reserve(10);
  touchEvents_.reserve(64);
  text_.reserve(64);
  nextText_.reserve(64);
  changed_.reserve(kKeyCount + kPadButtonCount);
}

// What was fed is published before anything else of the input phase reads it.
constexpr int kPublishOrder = -1000;

Input::Input(World& world) : Input() {
  world_ = &world;
  hook_ = world.addHook(Phase::Input, [this] { beginFrame(); }, kPublishOrder);
}

Input::~Input() {
  if (!world_) return;
  world_->removeHook(hook_);
  if (world_->input_ == this) world_->input_ = nullptr;
}

Input& World::makeInput() {
  input_ = &service<Input>();
  return *input_;
}

void Input::feedKey(Key k, bool down) {
  if (!valid(k)) return;
  if (tap_) tap_({InputEvent::Kind::Key, idx(k), down ? 1 : 0, {}, {}});
  feedButton(keys_[idx(k)], down);
}

void Input::feedButton(Button& b, bool down) {
  b.feed(down);
  if (!b.queued) {
    b.queued = true;
    changed_.push_back(&b);
  }
}

void Input::feedMouseButton(int button, bool down) { feedKey(mouseKey(button), down); }

void Input::feedMousePosition(Vector2 px) {
  if (tap_) tap_({InputEvent::Kind::MousePosition, 0, 0, px, {}});
  nextMousePosition_ = px;
}
void Input::feedMouseDelta(Vector2 delta) {
  if (tap_) tap_({InputEvent::Kind::MouseDelta, 0, 0, delta, {}});
  nextMouseDelta_ += delta;
}
void Input::feedScroll(Vector2 delta) {
  if (tap_) tap_({InputEvent::Kind::Scroll, 0, 0, delta, {}});
  nextScrollDelta_ += delta;
}

void Input::feedTouch(int fingerId, TouchPhase phase, Vector2 position) {
  if (tap_) tap_({InputEvent::Kind::Touch, fingerId, static_cast<int>(phase), position, {}});
  touchEvents_.push_back({fingerId, phase, position});
}

void Input::feedPadConnected(std::string name) {
  if (tap_) tap_({InputEvent::Kind::PadConnected, 0, 0, {}, name});
  nextPadNames_.push_back(name);
  addedPads_.push_back(std::move(name));
}

void Input::feedPadDisconnected() {
  if (nextPadNames_.empty()) return;
  if (tap_) tap_({InputEvent::Kind::PadDisconnected, 0, 0, {}, {}});
  const std::string gone = std::move(nextPadNames_.back());
  nextPadNames_.pop_back();
  // A pad that came and went within one frame is not announced.
  for (auto it = addedPads_.rbegin(); it != addedPads_.rend(); ++it)
    if (*it == gone) {
      addedPads_.erase(std::next(it).base());
      break;
    }
  if (nextPadNames_.empty()) {
    for (auto& b : pad_) feedButton(b, false);
    nextAxes_.fill(0.0f);
  }
}

void Input::takeKey(Key k) {
  if (!valid(k)) return;
  Button& b = keys_[idx(k)];
  if (b.held) --heldKeys_;
  b.take();
}

void Input::takePadButton(PadButton b) {
  if (valid(b)) pad_[idx(b)].take();
}

void Input::feedPadButton(PadButton b, bool down) {
  if (!valid(b)) return;
  if (tap_) tap_({InputEvent::Kind::PadButton, idx(b), down ? 1 : 0, {}, {}});
  feedButton(pad_[idx(b)], down);
  if (b == PadButton::LeftTrigger) nextAxes_[idx(PadAxis::LeftTrigger)] = down ? 1.0f : 0.0f;
  if (b == PadButton::RightTrigger) nextAxes_[idx(PadAxis::RightTrigger)] = down ? 1.0f : 0.0f;
}

void Input::feedPadAxis(PadAxis a, float value) {
  if (!valid(a)) return;
  if (std::isnan(value)) value = 0.0f;
  if (tap_) tap_({InputEvent::Kind::PadAxis, idx(a), 0, {value, 0.0f}, {}});
  value = isTrigger(a) ? mathf::clamp(value, 0.0f, 1.0f) : mathf::clamp(value, -1.0f, 1.0f);
  nextAxes_[idx(a)] = value;
  if (isTrigger(a)) {
    Button& b = pad_[idx(a == PadAxis::LeftTrigger ? PadButton::LeftTrigger : PadButton::RightTrigger)];
    if (value >= kTriggerPressPoint) feedButton(b, true);
    else if (value < kTriggerReleasePoint) feedButton(b, false);
  }
}

void Input::feedText(std::string_view utf8) {
  if (tap_) tap_({InputEvent::Kind::Text, 0, 0, {}, std::string(utf8)});
  nextText_.append(utf8);
}

void Input::beginFrame() {
  // A button left out of changed_ shows no went-down or went-up and was fed nothing: publishing
  // it would give what it shows now (held as fed, or hidden while taken).
  anyDown_ = false;
  size_t kept = 0;
  for (Button* b : changed_) {
    const bool key = isKeyButton(b);
    if (key && b->held) --heldKeys_;
    b->publish();
    if (key) {
      if (b->held) ++heldKeys_;
      anyDown_ |= b->down;
    }
    if (b->down || b->up) changed_[kept++] = b;  // to be cleared by the next publish
    else b->queued = false;
  }
  changed_.resize(kept);
  anyHeld_ = heldKeys_ > 0;
  axes_ = nextAxes_;

  mousePosition_ = nextMousePosition_;
  mouseDelta_ = nextMouseDelta_;
  scrollDelta_ = nextScrollDelta_;
  nextMouseDelta_ = nextScrollDelta_ = Vector2{};
  text_.assign(nextText_);  // reuses text_'s buffer
  nextText_.clear();

  applyTouches();

  if (padNames_ != nextPadNames_) padNames_ = nextPadNames_;
  if (!addedPads_.empty()) {
    // Listeners may feed, add or remove listeners; work on copies. Pads are added rarely enough
    // that the copies cost nothing that matters.
    std::vector<std::string> added;
    added.swap(addedPads_);
    auto listeners = listeners_;
    for (const auto& name : added)
      for (auto& [id, fn] : listeners)
        if (fn) fn(name);
  }
}

int Input::findTouch(int id) const {
  // From the back: a finger id reused within one frame refers to its newest touch.
  for (int i = static_cast<int>(touches_.size()) - 1; i >= 0; --i)
    if (touches_[i].fingerId == id) return i;
  return -1;
}

void Input::applyTouches() {
  // Touches reported as ended or canceled last frame are gone now.
  size_t kept = 0;
  for (size_t i = 0; i < touches_.size(); ++i) {
    if (touches_[i].phase == TouchPhase::Ended || touches_[i].phase == TouchPhase::Canceled) continue;
    touches_[kept] = touches_[i];
    tracks_[kept] = tracks_[i];
    ++kept;
  }
  touches_.resize(kept);
  tracks_.resize(kept);

  for (size_t i = 0; i < touches_.size(); ++i) {
    TouchTrack& t = tracks_[i];
    t.frameStart = touches_[i].position;
    t.began = false;
    t.ended = false;
    if (t.endNext) {
      // Began and ended within one frame: the Began was shown last frame, the end shows now.
      touches_[i].position = t.endPosition;
      t.ended = true;
      t.endNext = false;
    }
  }

  auto began = [](Vector2 at) {
    TouchTrack t;
    t.frameStart = at;
    t.began = true;
    return t;
  };
  for (const TouchEvent& e : touchEvents_) {
    int i = findTouch(e.id);
    bool known = i >= 0;
    bool over = known && (tracks_[i].ended || tracks_[i].endNext);
    switch (e.phase) {
      case TouchPhase::Began:
        if (known && !over) {
          // A new touch on a finger we think is still down: the device lost an end; start over.
          touches_[i].position = e.position;
          tracks_[i] = began(e.position);
        } else {
          touches_.push_back({e.id, e.position, Vector2{}, TouchPhase::Began});
          tracks_.push_back(began(e.position));
        }
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        if (!known) {
          // A script that forgot the Began: the finger begins here.
          touches_.push_back({e.id, e.position, Vector2{}, TouchPhase::Began});
          tracks_.push_back(began(e.position));
        } else if (!over) {
          touches_[i].position = e.position;
        }  // a move after the lift is stale; the finger is gone
        break;
      case TouchPhase::Ended:
      case TouchPhase::Canceled:
        if (!known || over) break;
        tracks_[i].endPhase = e.phase;
        if (tracks_[i].began) {
          // Keep the Began visible for a frame even when the finger lifted at once.
          tracks_[i].endNext = true;
          tracks_[i].endPosition = e.position;
        } else {
          touches_[i].position = e.position;
          tracks_[i].ended = true;
        }
        break;
    }
  }
  touchEvents_.clear();

  for (size_t i = 0; i < touches_.size(); ++i) {
    Touch& touch = touches_[i];
    const TouchTrack& t = tracks_[i];
    touch.deltaPosition = t.began ? Vector2{} : touch.position - t.frameStart;
    if (t.began) touch.phase = TouchPhase::Began;
    else if (t.ended) touch.phase = t.endPhase;
    else touch.phase = touch.deltaPosition != Vector2{} ? TouchPhase::Moved : TouchPhase::Stationary;
  }
}

Touch Input::touch(int index) const {
  if (index < 0 || index >= touchCount()) return Touch{};
  return touches_[index];
}

Vector2 Input::padStick(PadStick s) const {
  return s == PadStick::LeftStick ? Vector2{padAxis(PadAxis::LeftStickX), padAxis(PadAxis::LeftStickY)}
                                  : Vector2{padAxis(PadAxis::RightStickX), padAxis(PadAxis::RightStickY)};
}

int Input::addDeviceAddedListener(DeviceAddedListener listener) {
  int id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Input::removeDeviceAddedListener(int id) {
  std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Input::reset() {
  for (auto& b : keys_) b.clear();
  for (auto& b : pad_) b.clear();
  changed_.clear();
  heldKeys_ = 0;
  axes_.fill(0.0f);
  nextAxes_.fill(0.0f);
  anyHeld_ = anyDown_ = false;
  mouseDelta_ = nextMouseDelta_ = Vector2{};
  scrollDelta_ = nextScrollDelta_ = Vector2{};
  text_.clear();
  nextText_.clear();
  touches_.clear();
  tracks_.clear();
  touchEvents_.clear();
}

}  // namespace engine
