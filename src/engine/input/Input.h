#pragma once
// The input device model: keyboard, mouse, one merged gamepad and multi-touch, as the game sees
// them frame by frame. Backends (SDL, the console, tests) feed events; beginFrame publishes them,
// so every reader in a frame sees the same held / went-down / went-up state.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/WorldService.h"
#include "engine/math/Math.h"

namespace engine {

class World;

// Keyboard keys, and the mouse buttons as keys: the game's keyboard slots name mouse buttons and
// keys alike (KeyboardCodes), so one query serves both.
enum class Key {
  None,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Space, Return, Escape, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  BackQuote, Minus, Equals, LeftBracket, RightBracket, Semicolon, Quote, Comma, Period, Slash, Backslash,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPeriod, KeypadDivide, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter, KeypadEquals,
  // Mouse0 left, Mouse1 right, Mouse2 middle, Mouse3..Mouse6 side buttons.
  Mouse0, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
  Count
};
constexpr int kKeyCount = static_cast<int>(Key::Count);
constexpr int kMouseButtonCount = 7;

// Case-insensitive. Takes the names keyName gives (W, Alpha1, Space, LeftShift, Return, UpArrow,
// Mouse0) and also the settings asset's KeyboardCodes spellings (LeftMouseButton, _1, LeftCtrl,
// Enter) and bare digits ("1"). Key::None when unknown.
Key keyFromName(std::string_view name);
// The enumerator's own name ("W", "Alpha1", "Mouse0"); "None" for None and out-of-range values.
std::string_view keyName(Key key);

// Gamepad controls. Numbered as the settings asset's GamepadButtons (NotUse = 0 is None), so a
// stored slot value converts with a cast. Face buttons by compass position: South is Xbox A.
enum class PadButton {
  None,
  NorthButton, SouthButton, WestButton, EastButton,
  LeftShoulder, RightShoulder,
  // Triggers as buttons: down while their axis is past the press point (see feedPadAxis).
  LeftTrigger, RightTrigger,
  DpadUpButton, DpadDownButton, DpadLeftButton, DpadRightButton,
  LeftStickButton, RightStickButton,
  StartButton, SelectButton,
  Count
};
constexpr int kPadButtonCount = static_cast<int>(PadButton::Count);

// Sticks in [-1, 1] with y up (a stick pushed forward reads +1), triggers in [0, 1].
enum class PadAxis { None, LeftStickX, LeftStickY, RightStickX, RightStickY, LeftTrigger, RightTrigger, Count };
constexpr int kPadAxisCount = static_cast<int>(PadAxis::Count);

// Numbered as the settings asset's GamepadSticks.
enum class PadStick { LeftStick, RightStick };

// Case-insensitive; also "North", "DpadUp", "Start", "Select", "Back", and A/B/X/Y (Xbox layout).
PadButton padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);
PadAxis padAxisFromName(std::string_view name);
std::string_view padAxisName(PadAxis axis);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };
std::string_view touchPhaseName(TouchPhase phase);
// Case-insensitive; false when unknown.
bool touchPhaseFromName(std::string_view name, TouchPhase& out);

struct Touch {
  int fingerId = -1;
  Vector2 position;       // pixels, origin bottom-left
  Vector2 deltaPosition;  // movement since the previous frame
  TouchPhase phase = TouchPhase::Canceled;
};

struct InputEvent;

// A world's input service (world.input()): it publishes what was fed at the start of each
// frame's input phase. Made on its own (tests), it is published by calling beginFrame.
class Input : public WorldService {
 public:
  using DeviceAddedListener = std::function<void(const std::string&)>;
  // Sees every event fed, as it is fed (recordings keep them for replays).
  using Tap = std::function<void(const InputEvent&)>;

  Input();
  explicit Input(World& world);
  ~Input() override;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  bool foundation() const override { return true; }

  // ---- feeding: queued until the next beginFrame ----
  void feedKey(Key key, bool down);
  // 0 left, 1 right, 2 middle, up to 6; the same state as Key::Mouse0 + button.
  void feedMouseButton(int button, bool down);
  void feedMousePosition(Vector2 px);  // pixels, origin bottom-left; the last one fed wins
  void feedMouseDelta(Vector2 delta);  // summed over the frame
  void feedScroll(Vector2 delta);      // summed over the frame
  // Phases as the device reports them; Moved and Stationary carry the new position. A finger that
  // is not known yet begins with its first event; an end for an unknown finger is ignored.
  void feedTouch(int fingerId, TouchPhase phase, Vector2 position);
  void feedPadConnected(std::string name);
  // The most recently connected pad goes; with none left every pad control is released.
  void feedPadDisconnected();
  void feedPadButton(PadButton button, bool down);
  // Values are clamped to the axis's range. A trigger axis also drives its trigger button: down
  // at kTriggerPressPoint, up again below kTriggerReleasePoint (the gap stops a resting finger
  // from chattering the button).
  void feedPadAxis(PadAxis axis, float value);
  void feedText(std::string_view utf8);
  static constexpr float kTriggerPressPoint = 0.5f;
  static constexpr float kTriggerReleasePoint = 0.375f;

  // Presence of keyboard and mouse (the input bindings read nothing without them). Both present by
  // default; a phone backend turns them off. Takes effect at once.
  void setKeyboardPresent(bool present) { keyboardPresent_ = present; }
  void setMousePresent(bool present) { mousePresent_ = present; }
  bool keyboardPresent() const { return keyboardPresent_; }
  bool mousePresent() const { return mousePresent_; }

  // Publishes everything fed since the last call; then calls device-added listeners for each pad
  // connected meanwhile.
  void beginFrame();

  // ---- reading: this frame's state ----
  bool key(Key k) const { return valid(k) && keys_[idx(k)].held; }
  bool keyDown(Key k) const { return valid(k) && keys_[idx(k)].down; }
  bool keyUp(Key k) const { return valid(k) && keys_[idx(k)].up; }
  bool anyKey() const { return anyHeld_; }
  bool anyKeyDown() const { return anyDown_; }
  bool mouseButton(int b) const { return key(mouseKey(b)); }
  bool mouseButtonDown(int b) const { return keyDown(mouseKey(b)); }
  bool mouseButtonUp(int b) const { return keyUp(mouseKey(b)); }
  Vector2 mousePosition() const { return mousePosition_; }
  Vector2 mouseDelta() const { return mouseDelta_; }
  Vector2 scrollDelta() const { return scrollDelta_; }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Out of range gives a Touch with fingerId -1.
  Touch touch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }

  bool padConnected() const { return !padNames_.empty(); }
  const std::vector<std::string>& padNames() const { return padNames_; }
  bool padButton(PadButton b) const { return valid(b) && pad_[idx(b)].held; }
  bool padButtonDown(PadButton b) const { return valid(b) && pad_[idx(b)].down; }
  bool padButtonUp(PadButton b) const { return valid(b) && pad_[idx(b)].up; }
  float padAxis(PadAxis a) const { return valid(a) ? axes_[idx(a)] : 0.0f; }
  Vector2 padStick(PadStick s) const;

  // A press answered by an overlay or a panel: the control reads as up for every reader after
  // this call, this frame and on until it is let go, so the same press is never also the game's.
  // A control that is not down is left alone.
  void takeKey(Key k);
  void takePadButton(PadButton b);

  // Text typed this frame, UTF-8.
  const std::string& text() const { return text_; }

  // One tap at a time; an empty function removes it.
  void setTap(Tap tap) { tap_ = std::move(tap); }
  bool tapped() const { return static_cast<bool>(tap_); }

  int addDeviceAddedListener(DeviceAddedListener listener);
  void removeDeviceAddedListener(int id);

  // Everything released (without went-up events), no touches, nothing queued, deltas and text
  // cleared. Connected pads stay connected and listeners stay registered.
  void reset();

 private:
  // Published state of one button plus the state being built for the next frame.
  struct Button {
    bool held = false, down = false, up = false;
    bool nextHeld = false, nextDown = false, nextUp = false;
    bool taken = false;  // this press was answered elsewhere (take)
    bool queued = false;  // in changed_: publishing it may change what it shows
    void feed(bool d);
    void publish();
    void take();
    void clear() { *this = Button{}; }
  };
  // Per-touch bookkeeping next to the published Touch at the same index.
  struct TouchTrack {
    Vector2 frameStart;    // position when the frame began
    bool began = false;    // began this frame
    bool ended = false;    // ended (or was canceled) this frame
    bool endNext = false;  // began and ended in one frame: the end is reported next frame
    TouchPhase endPhase = TouchPhase::Ended;
    Vector2 endPosition;   // where a deferred end lifted
  };
  struct TouchEvent {
    int id;
    TouchPhase phase;
    Vector2 position;
  };

  template <class E>
  static bool valid(E e) {
    return static_cast<int>(e) > 0 && static_cast<int>(e) < static_cast<int>(E::Count);
  }
  template <class E>
  static int idx(E e) {
    return static_cast<int>(e);
  }
  static Key mouseKey(int b) {
    return b >= 0 && b < kMouseButtonCount ? static_cast<Key>(idx(Key::Mouse0) + b) : Key::None;
  }
  int findTouch(int id) const;
  void applyTouches();
  void feedButton(Button& b, bool down);
  bool isKeyButton(const Button* b) const { return b >= keys_.data() && b < keys_.data() + kKeyCount; }

  std::array<Button, kKeyCount> keys_{};
  std::array<Button, kPadButtonCount> pad_{};
  std::array<float, kPadAxisCount> axes_{}, nextAxes_{};
  bool anyHeld_ = false, anyDown_ = false;
  // Buttons fed since the last publish, or showing a went-down / went-up that the next publish
  // clears. Publishing any other button would leave it as it is, so beginFrame skips them: most
  // frames feed a key or two out of a hundred.
  std::vector<Button*> changed_;
  int heldKeys_ = 0;  // keys whose published state is held

  Vector2 mousePosition_, nextMousePosition_;
  Vector2 mouseDelta_, nextMouseDelta_;
  Vector2 scrollDelta_, nextScrollDelta_;
  std::string text_, nextText_;

  std::vector<Touch> touches_;
  std::vector<TouchTrack> tracks_;
  std::vector<TouchEvent> touchEvents_;

  std::vector<std::string> padNames_, nextPadNames_;
  std::vector<std::string> addedPads_;  // connected since the last beginFrame, in order
  std::vector<std::pair<int, DeviceAddedListener>> listeners_;
  int nextListenerId_ = 1;

  bool keyboardPresent_ = true, mousePresent_ = true;
  Tap tap_;
  World* world_ = nullptr;
  int hook_ = 0;
};

}  // namespace engine
