/*
 * Translates SDL events into calls on the engine's Input: keys, text, mouse, gamepads and touches.
 * The caller starts the subsystems, reports the window's sizes and passes each event to handle,
 * which converts it and feeds the result on. Positions go out in pixels with y growing upwards,
 * whereas SDL gives window units with y growing downwards. Between events it remembers which keys
 * are held, which controllers are open and which number each finger has, so that releases and
 * removals can be matched to what came before.
 */
#include "engine/platform/SdlInput.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {
// Stick axes reach -32768; dividing by the positive limit and clamping keeps both ends at 1.
float axisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }
}  // namespace

SdlInput::SdlInput(Input& input) : input_(input) {}

// The controllers opened in handle are owned here, and are closed while their subsystem is still
// running.
SdlInput::~SdlInput() {
  for (auto& c : controllers_) SDL_GameControllerClose(c.handle);
  controllers_.clear();
  // SDL counts the starts of each subsystem, so quitting is done only to balance a start that
  // succeeded.
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Calling it again after a success does nothing. After a failure, error holds SDL's message and
// started_ stays false, so a later call can try again and the destructor has nothing to undo.
bool SdlInput::start(std::string& error) {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    error = SDL_GetError();
    return false;
  }
  started_ = true;
  return true;
}

// Logical sizes are in the units of SDL's mouse events, pixel sizes in those of the drawable; they
// differ on high-density screens. The minimum of 1 keeps the divisions by the logical size from
// failing when a size is zero.
void SdlInput::setWindowSize(int lw, int lh, int pw, int ph) {
  logicalW_ = std::max(lw, 1);
  logicalH_ = std::max(lh, 1);
  pixelW_ = std::max(pw, 1);
  pixelH_ = std::max(ph, 1);
}

// Scales to pixels and flips y. With a logical size of 800x600 and 1600x1200 pixels, the point
// (10, 0) on the top row becomes (20, 1199).
Vector2 SdlInput::toPixels(float x, float y) const {
  float sx = static_cast<float>(pixelW_) / static_cast<float>(logicalW_);
  float sy = static_cast<float>(pixelH_) / static_cast<float>(logicalH_);
  return {x * sx, static_cast<float>(pixelH_ - 1) - y * sy};
}

// Keys without a mapping arrive as None and are dropped, which also keeps them out of held_. The
// state is recorded so that setKeyboardCaptured knows what to release.
void SdlInput::feedKey(Key k, bool down) {
  if (k == Key::None) return;
  held_[static_cast<size_t>(k)] = down;
  input_.feedKey(k, down);
}

// While captured, handle swallows key and text events before they reach Input.
void SdlInput::setKeyboardCaptured(bool captured) {
  // Keys still down are released as capture begins, because their real key-up events will be
  // swallowed and they would otherwise stay held. This happens only on the change to captured;
  // repeated calls release nothing more.
  if (captured && !captured_)
    for (int k = 0; k < kKeyCount; ++k)
      if (held_[static_cast<size_t>(k)]) feedKey(static_cast<Key>(k), false);
  captured_ = captured;
}

// Maps SDL's pair of device and finger ids to a small number that stays the same while the finger
// is down. With 0, 1 and 2 in use, lifting 1 makes the next new finger 1 again. An unknown finger
// gives -1 unless create is set.
int SdlInput::fingerSlot(std::int64_t touchId, std::int64_t fingerId, bool create) {
  for (auto& f : fingers_)
    if (f.touchId == touchId && f.fingerId == fingerId) return f.id;
  if (!create) return -1;
  // The lowest free number, as phones hand out finger ids.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; })) ++id;
  fingers_.push_back({touchId, fingerId, id});
  return id;
}

// True means the event is of a kind dealt with here, even if it was ignored, such as a key while
// captured. False is returned only for other event types.
bool SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (captured_) return true;
      // Auto-repeat sends further key-down events for a held key; passing them on would look like
      // new presses.
      if (e.key.repeat) return true;
      feedKey(keyFromScancode(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
      return true;
    case SDL_TEXTINPUT:
      if (!captured_) input_.feedText(e.text.text);
      return true;
    case SDL_MOUSEMOTION:
      // Touch screens also report themselves as a mouse; the touches carry that already.
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      input_.feedMousePosition(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      // Movement is scaled like positions and y is negated, but without toPixels' offset, since it
      // is a difference: at two pixels per unit, an xrel of 3 becomes 6.
      input_.feedMouseDelta({static_cast<float>(e.motion.xrel) * pixelW_ / logicalW_,
                             -static_cast<float>(e.motion.yrel) * pixelH_ / logicalH_});
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      // Stays -1 for a button not listed below; its position is still fed, but no press.
      int b = -1;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: b = 0; break;
        case SDL_BUTTON_RIGHT: b = 1; break;
        case SDL_BUTTON_MIDDLE: b = 2; break;
        case SDL_BUTTON_X1: b = 3; break;
        case SDL_BUTTON_X2: b = 4; break;
        default: break;
      }
      // The position goes first, so that Input already has the place of the click when the button
      // changes.
      input_.feedMousePosition(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      if (b >= 0) input_.feedMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // SDL marks the wheel as flipped when the system reverses scrolling; the factor of -1 turns
      // the values back.
      float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input_.feedScroll({e.wheel.preciseX * dir, e.wheel.preciseY * dir});
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // In an added event, which is a device index, while in a removed event it is an instance id.
      // The index is converted so that a pad already open is recognised and not opened twice.
      SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(e.cdevice.which);
      if (std::any_of(controllers_.begin(), controllers_.end(), [&](const Controller& c) { return c.instance == instance; }))
        return true;
      SDL_GameController* gc = SDL_GameControllerOpen(e.cdevice.which);
      // A pad that can't be opened is never stored or announced, so its removal is later ignored
      // as well.
      if (!gc) return true;
      controllers_.push_back({SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc)), gc});
      const char* name = SDL_GameControllerName(gc);
      input_.feedPadConnected(name ? name : "Gamepad");
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = std::find_if(controllers_.begin(), controllers_.end(),
                             [&](const Controller& c) { return c.instance == e.cdevice.which; });
      // Only pads stored above report a disconnection, which keeps connections and disconnections
      // in pairs.
      if (it == controllers_.end()) return true;
      SDL_GameControllerClose(it->handle);
      controllers_.erase(it);
      input_.feedPadDisconnected();
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      PadButton b = padButtonFromSdl(e.cbutton.button);
      // The pad's id is not passed on, so buttons from all open pads feed the same state, as do
      // the axes below.
      if (b != PadButton::None) input_.feedPadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      float v = axisValue(e.caxis.value);
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: input_.feedPadAxis(PadAxis::LeftStickX, v); break;
        // SDL's sticks read positive downwards; ours read positive forward.
        case SDL_CONTROLLER_AXIS_LEFTY: input_.feedPadAxis(PadAxis::LeftStickY, -v); break;
        case SDL_CONTROLLER_AXIS_RIGHTX: input_.feedPadAxis(PadAxis::RightStickX, v); break;
        case SDL_CONTROLLER_AXIS_RIGHTY: input_.feedPadAxis(PadAxis::RightStickY, -v); break;
        // Triggers rest at 0 and are pulled towards 1, so negative readings are cut off.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input_.feedPadAxis(PadAxis::LeftTrigger, std::max(v, 0.0f)); break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: input_.feedPadAxis(PadAxis::RightTrigger, std::max(v, 0.0f)); break;
        default: break;
      }
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      bool down = e.type == SDL_FINGERDOWN;
      // A finger first seen through a motion gets a number too, but a lift never creates one: for
      // an unknown finger it gives -1 and is dropped.
      int id = fingerSlot(e.tfinger.touchId, e.tfinger.fingerId, down || e.type == SDL_FINGERMOTION);
      if (id < 0) return true;
      // Finger coordinates are fractions of the window.
      Vector2 p{e.tfinger.x * static_cast<float>(pixelW_), (1.0f - e.tfinger.y) * static_cast<float>(pixelH_)};
      TouchPhase phase = down ? TouchPhase::Began : e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
      input_.feedTouch(id, phase, p);
      // The number is freed only after the end of the touch has been fed with it; from then on a
      // new finger may take it.
      if (e.type == SDL_FINGERUP)
        fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [&](const Finger& f) { return f.id == id; }),
                       fingers_.end());
      return true;
    }
    default:
      return false;
  }
}

// Face buttons are named by their place on the pad: SDL's A, B, X and Y become south, east, west
// and north. Anything unlisted gives None, which handle drops.
PadButton SdlInput::padButtonFromSdl(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::SouthButton;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::EastButton;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::WestButton;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::NorthButton;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::SelectButton;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::StartButton;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButton::LeftStickButton;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButton::RightStickButton;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUpButton;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDownButton;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeftButton;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRightButton;
    default: return PadButton::None;
  }
}

// Scancodes name physical keys, not the letters a layout prints on them. The ranges are mapped by
// offset, so D becomes Key::A + 3; this relies on Key keeping A to Z, Alpha1 to Alpha9, F1 to F12
// and Keypad1 to Keypad9 in unbroken runs.
Key SdlInput::keyFromScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  // SDL numbers the digit row 1..9 then 0.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Alpha1) + (s - SDL_SCANCODE_1));
  if (s == SDL_SCANCODE_0) return Key::Alpha0;
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  // The keypad's 0 follows its 9 in SDL's numbering, so it is left out of this range and handled
  // in the switch.
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return static_cast<Key>(static_cast<int>(Key::Keypad1) + (s - SDL_SCANCODE_KP_1));
  switch (s) {
    case SDL_SCANCODE_KP_0: return Key::Keypad0;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_GRAVE: return Key::BackQuote;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_KP_PERIOD: return Key::KeypadPeriod;
    case SDL_SCANCODE_KP_DIVIDE: return Key::KeypadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::KeypadMultiply;
    case SDL_SCANCODE_KP_MINUS: return Key::KeypadMinus;
    case SDL_SCANCODE_KP_PLUS: return Key::KeypadPlus;
    case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
    case SDL_SCANCODE_KP_EQUALS: return Key::KeypadEquals;
    // feedKey ignores None, so an unmapped key has no effect.
    default: return Key::None;
  }
}

}  // namespace engine
