/*
 * Turns the key and gamepad codes stored in the settings into live controls, then answers whether
 * a control went down, is held or went up this frame. The Initialize functions must fill the slot
 * lists before anyone reads a slot, and a device listener refills the gamepad ones later. Queries
 * check that the device is present, then drop mouse clicks that belong to the UI; the forms taking
 * a Controller also apply the conflict rule. Movement keys pass through these same queries into
 * the Controller's direction and flags.
 */
#include "character/InputHelper.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "engine/ui/UiSystem.h"
#include "inventory/InventoryManager.h"

namespace Brantwell::QFX::Scripts {

namespace {

using engine::Input;
using engine::Key;
using engine::PadButton;

// Everything the bindings read comes from the live world's devices.
Input& devices() { return engine::World::current().input(); }
// Both devices are required together: with a keyboard but no mouse, the keyboard queries give
// false as well.
bool keyboardAndMouse() {
  const Input& in = devices();
  return in.keyboardPresent() && in.mousePresent();
}
// A press of the mouse's left button on one of the UI's buttons is the button's: a tap on the
// phone's jump button or a click on a panel's button does not also fire the weapon bound to it.
bool takenByUi(const InputHelper::ButtonControl& b) {
  // Only Mouse0 can be taken by the UI; other keys and mouse buttons pass even while a UI button
  // is held.
  if (b.source() != InputHelper::ButtonControl::Source::Key || b.key() != Key::Mouse0) return false;
  const auto* ui = engine::World::current().findService<engine::UiSystem>();
  // Without a UI service nothing can claim the click, so the binding keeps it.
  return ui && ui->pressedOnControl(engine::kMousePointerId);
}

// In enumeration order.
constexpr std::string_view kKeyboardCodeNames[] = {
    "LeftMouseButton", "RightMouseButton", "MiddleMouseButton",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P",
    "A", "S", "D", "F", "G", "H", "J", "K", "L",
    "Z", "X", "C", "V", "B", "N", "M",
    "_1", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9", "_0",
    "Space", "Backspace", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "Tab", "Escape",
    "Enter",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
};
static_assert(std::size(kKeyboardCodeNames) == InputHelper::kKeyboardCodesCount);
// The two numbers pin the enumeration's order: 3 mouse buttons, 26 letters and 10 digits put Space
// at 39, and the 15 entries from Space on end at 53. Two names swapped inside the table would
// still compile.
static_assert(static_cast<int>(InputHelper::KeyboardCodes::Space) == 39);
static_assert(static_cast<int>(InputHelper::KeyboardCodes::RightArrow) == 53);

constexpr std::string_view kGamepadButtonNames[] = {
    "NotUse",
    "NorthButton", "SouthButton", "WestButton", "EastButton",
    "LeftShoulder", "RightShoulder",
    "LeftTrigger", "RightTrigger",
    "DpadUpButton", "DpadDownButton", "DpadLeftButton", "DpadRightButton",
    "LeftStickButton", "RightStickButton",
    "StartButton", "SelectButton",
};
static_assert(std::size(kGamepadButtonNames) == InputHelper::kGamepadButtonsCount);
// The engine numbers its gamepad controls as the settings asset does.
static_assert(static_cast<int>(PadButton::SelectButton) == static_cast<int>(InputHelper::GamepadButtons::SelectButton));
// ToPadButton casts the number straight across, so both enumerations must keep the same order.
// These checks catch a changed length, not two members swapped in the middle.
static_assert(engine::kPadButtonCount == InputHelper::kGamepadButtonsCount);

}  // namespace

// ---- controls ----

InputHelper::ButtonControl InputHelper::ButtonControl::Placeholder() {
  ButtonControl c;
  c.source_ = Source::Placeholder;
  return c;
}

InputHelper::ButtonControl InputHelper::ButtonControl::OfKey(Key key) {
  // A code with no engine key becomes a placeholder, whereas OfGamepad turns None into an empty
  // control. Neither one ever fires.
  if (key == Key::None) return Placeholder();
  ButtonControl c;
  c.source_ = Source::Key;
  c.key_ = key;
  return c;
}

InputHelper::ButtonControl InputHelper::ButtonControl::OfGamepad(PadButton button) {
  if (button == PadButton::None) return {};
  ButtonControl c;
  c.source_ = Source::Gamepad;
  c.pad_ = button;
  return c;
}

bool InputHelper::ButtonControl::IsPressed() const {
  switch (source_) {
    case Source::Key: return devices().key(key_);
    case Source::Gamepad: return devices().padButton(pad_);
    default: return false;
  }
}

bool InputHelper::ButtonControl::WasPressedThisFrame() const {
  switch (source_) {
    case Source::Key: return devices().keyDown(key_);
    case Source::Gamepad: return devices().padButtonDown(pad_);
    default: return false;
  }
}

bool InputHelper::ButtonControl::WasReleasedThisFrame() const {
  switch (source_) {
    case Source::Key: return devices().keyUp(key_);
    case Source::Gamepad: return devices().padButtonUp(pad_);
    default: return false;
  }
}

// Two placeholders are deliberately unequal. With no pad connected every gamepad slot holds one,
// and if they matched, any slot would look like the vehicle or pick-up control in
// ResolveInputConflict.
bool InputHelper::ButtonControl::SameControl(const ButtonControl& o) const {
  if (source_ != o.source_) return false;
  if (source_ == Source::Key) return key_ == o.key_;
  if (source_ == Source::Gamepad) return pad_ == o.pad_;
  return false;
}

std::string_view InputHelper::ButtonControl::Name() const {
  switch (source_) {
    case Source::Key: return engine::keyName(key_);
    case Source::Gamepad: return engine::padButtonName(pad_);
    case Source::Placeholder: return "placeholder";
    case Source::Empty: break;
  }
  return "none";
}

InputHelper::StickControl InputHelper::StickControl::Of(engine::PadStick stick) {
  StickControl s;
  s.bound_ = true;
  s.stick_ = stick;
  return s;
}

// An unbound stick reads as centred, so CheckGamepad can test it without asking whether it is a
// placeholder.
engine::Vector2 InputHelper::StickControl::ReadValue() const {
  return bound_ ? devices().padStick(stick_) : engine::Vector2{};
}

std::string_view InputHelper::StickControl::Name() const {
  if (!bound_) return "placeholder";
  return stick_ == engine::PadStick::LeftStick ? "LeftStick" : "RightStick";
}

// ---- building ----

void InputHelper::InitializeKeyboardAndMouseButtons(ProjectSettings& s) {
  auto& list = s.keyboardButtonsInVeloraInputSystem;
  // Clearing first keeps list index equal to slot number when this runs again. References to the
  // old entries do not survive the rebuild.
  list.clear();
  list.reserve(ProjectSettings::kKeyboardSlots);
  const bool present = keyboardAndMouse();
  for (int slot = 0; slot < ProjectSettings::kKeyboardSlots; ++slot) {
    // The placeholder goes in before the device is considered, so the list has its full length
    // even with no keyboard and a reader can still index any slot.
    list.push_back(ButtonControl::Placeholder());
    if (present) list.back() = ButtonControl::OfKey(ToKey(s.keyboardButtonsInProjectSettings[static_cast<size_t>(slot)]));
  }
}

void InputHelper::InitializeGamepadButtons(ProjectSettings& s) {
  auto& buttons = s.gamepadButtonsInVeloraInputSystem;
  auto& sticks = s.gamepadAxisControlsInVeloraInputSystem;
  buttons.clear();
  sticks.clear();
  buttons.reserve(ProjectSettings::kGamepadSlots);
  sticks.reserve(ProjectSettings::kStickSlots);
  // Read once for the whole build, so sticks and buttons agree on whether a pad was there.
  const bool pad = devices().padConnected();
  for (int slot = 0; slot < ProjectSettings::kStickSlots; ++slot) {
    sticks.push_back(StickControl::Placeholder());
    if (pad) sticks.back() = StickControl::Of(ToPadStick(s.gamepadSticksInProjectSettings[static_cast<size_t>(slot)]));
  }
  for (int slot = 0; slot < ProjectSettings::kGamepadSlots; ++slot) {
    buttons.push_back(ButtonControl::Placeholder());
    if (pad) buttons.back() = ButtonControl::OfGamepad(ToPadButton(s.gamepadButtonsInProjectSettings[static_cast<size_t>(slot)]));
  }
}

InputHelper::DeviceChangeSubscription& InputHelper::DeviceChangeSubscription::operator=(const DeviceChangeSubscription& o) {
  // A copy never takes over another's listener.
  if (this != &o) Reset();
  return *this;
}

// The source is emptied as it is moved from; otherwise its destructor would remove the listener
// that now belongs to this object.
InputHelper::DeviceChangeSubscription::DeviceChangeSubscription(DeviceChangeSubscription&& o) noexcept
    : input_(std::exchange(o.input_, nullptr)), id_(std::exchange(o.id_, 0)) {}

InputHelper::DeviceChangeSubscription& InputHelper::DeviceChangeSubscription::operator=(DeviceChangeSubscription&& o) noexcept {
  if (this != &o) {
    // Its own listener has to go first, because overwriting the id would leave that listener
    // registered with no way to remove it.
    Reset();
    input_ = std::exchange(o.input_, nullptr);
    id_ = std::exchange(o.id_, 0);
  }
  return *this;
}

// Can be called repeatedly, since the fields are cleared after the first removal. The Input is
// held by plain pointer, so it must still exist when an active subscription is reset or destroyed.
void InputHelper::DeviceChangeSubscription::Reset() {
  if (input_ && id_) input_->removeDeviceAddedListener(id_);
  input_ = nullptr;
  id_ = 0;
}

InputHelper::DeviceChangeSubscription InputHelper::SubscribeToDeviceChanges(engine::Input& input,
                                                                            std::shared_ptr<ProjectSettings> settings) {
  DeviceChangeSubscription sub;
  // Without settings there is nothing to rebuild, so the caller gets an inactive subscription.
  if (!settings) return sub;
  // The settings asset outlives no world, but a listener must never reach a freed one.
  std::weak_ptr<ProjectSettings> weak = settings;
  sub.input_ = &input;
  // Only the gamepad lists are rebuilt; keyboard slots stay as they were built. Nothing runs here
  // on removal: the controls remain bound and the queries' padConnected check silences them.
  sub.id_ = input.addDeviceAddedListener([weak](const std::string&) {
    if (auto s = weak.lock()) InitializeGamepadButtons(*s);
  });
  return sub;
}

// ---- queries ----

bool InputHelper::WasKeyboardOrMouseButtonPressed(const ButtonControl& b) {
  return keyboardAndMouse() && b.WasPressedThisFrame() && !takenByUi(b);
}

bool InputHelper::IsKeyboardOrMouseButtonPressed(const ButtonControl& b) {
  return keyboardAndMouse() && b.IsPressed() && !takenByUi(b);
}

bool InputHelper::WasKeyboardOrMouseButtonRealised(const ButtonControl& b) {
  return keyboardAndMouse() && b.WasReleasedThisFrame() && !takenByUi(b);
}

bool InputHelper::WasGamepadButtonPressed(const ButtonControl& b) {
  return !b.IsEmpty() && devices().padConnected() && b.WasPressedThisFrame();
}

bool InputHelper::WasGamepadButtonRealised(const ButtonControl& b) {
  return !b.IsEmpty() && devices().padConnected() && b.WasReleasedThisFrame();
}

// No test for an empty control is needed, as IsPressed already gives false for one.
bool InputHelper::IsGamepadButtonPressed(const ButtonControl& b) { return devices().padConnected() && b.IsPressed(); }

// Code that performs the pick-up or vehicle action itself needs the form without a Controller:
// while the prompt shows, this one refuses exactly that control.
bool InputHelper::WasGamepadButtonPressed(const ButtonControl& b, const Controller& c) {
  return WasGamepadButtonPressed(b) && ResolveInputConflict(b, c);
}

bool InputHelper::IsGamepadButtonPressed(const ButtonControl& b, const Controller& c) {
  return devices().padConnected() && ResolveInputConflict(b, c) && b.IsPressed();
}

namespace {
// The vehicle interaction is a component this game does not have; its prompt flag is read
// through its type description, so any such component can take part.
bool showsPrompt(const engine::Component& vehicle) {
  // A component without this field counts as showing no prompt. The value is compared as text, so
  // only "true" matches.
  const engine::FieldInfo* f = vehicle.typeInfo().findField("showUITooltip");
  return f && f->get(vehicle) == "true";
}
}  // namespace

// True means the control is free for the caller's own action. The vehicle slot is tested first and
// its match settles the answer; the pick-up test is reached only when no vehicle component is set
// or the control differs.
bool InputHelper::ResolveInputConflict(const ButtonControl& b, const Controller& c) {
  const ProjectSettings* s = c.projectSettings.get();
  if (!s) return true;
  if (const engine::Component* vehicle = c.interactionWithCars.get();
      vehicle && b.SameControl(s->GamepadButton(ProjectSettings::kPadVehicleInteraction)))
    return !showsPrompt(*vehicle);
  if (b.SameControl(s->GamepadButton(ProjectSettings::kPadPickUp))) {
    const InventoryManager* inventory = c.inventoryManager.get();
    return !(inventory && inventory->enablePickUpTooltip);
  }
  return true;
}

void InputHelper::ProcessMoveButton(Controller& c, std::string_view direction) {
  // Left unset on purpose: each matching branch assigns both values and the last branch returns
  // before they are used.
  int slot;
  engine::Vector3 unit;
  if (direction == "forward") {
    slot = ProjectSettings::kKeyForward;
    unit = engine::Vector3::forward();
  } else if (direction == "backward") {
    slot = ProjectSettings::kKeyBackward;
    unit = engine::Vector3::back();
  } else if (direction == "left") {
    slot = ProjectSettings::kKeyLeft;
    unit = engine::Vector3::left();
  } else if (direction == "right") {
    slot = ProjectSettings::kKeyRight;
    unit = engine::Vector3::right();
  } else {
    return;  // no such key: the zero vector and no control
  }
  ProcessMoveButton(c, slot, unit);
}

// Adds to directionVector without clearing or normalizing it, so the caller must reset it between
// frames. Two perpendicular keys give a length of about 1.41; two opposite keys cancel to zero,
// yet hasMoveButtonPressed is still set.
void InputHelper::ProcessMoveButton(Controller& c, int slot, const engine::Vector3& unit) {
  if (!c.projectSettings) return;
  const ButtonControl& key = c.projectSettings->KeyboardButton(slot);
  engine::AnimController* anim = c.anim.get();
  // The three tests are independent, not alternatives. If a press and its release fall in one
  // frame, clickMoveButton is set and then cleared, and the release branch still adds the unit
  // vector.
  if (WasKeyboardOrMouseButtonPressed(key)) {
    if (anim) anim->setBool("MoveButtonHasPressed", false);
    c.clickMoveButton = true;
  }
  if (IsKeyboardOrMouseButtonPressed(key)) {
    c.directionVector += unit;
    c.hasMoveButtonPressed = true;
  }
  if (WasKeyboardOrMouseButtonRealised(key)) {
    c.clickMoveButton = false;
    c.directionVector += unit;
    // The flag is raised only if the key came up while the animator's "Move" was still false; the
    // next press lowers it again.
    if (anim && !anim->getBool("Move")) anim->setBool("MoveButtonHasPressed", true);
  }
}

void InputHelper::CheckGamepad(bool& useGamepad, const ProjectSettings& s) {
  const Input& in = devices();
  // Each axis is tested alone and strictly: (0.09, 0.09) does not count although its length is
  // about 0.13, while (0.11, 0) does.
  auto beyond = [](engine::Vector2 v) { return std::fabs(v.x) > 0.1f || std::fabs(v.y) > 0.1f; };
  // Sticks are tested first, so a pushed stick wins over mouse movement in the same frame.
  if (in.padConnected() && (beyond(s.GamepadStick(ProjectSettings::kStickMove).ReadValue()) ||
                            beyond(s.GamepadStick(ProjectSettings::kStickCamera).ReadValue()))) {
    useGamepad = true;
  } else if (in.mousePresent() && beyond(in.mouseDelta())) {
    useGamepad = false;
  }
}

// ---- names ----

std::string_view InputHelper::KeyboardCodeName(KeyboardCodes code) {
  // The cast to an unsigned type turns a negative code into a huge index, so one comparison
  // rejects numbers on both sides of the table.
  auto i = static_cast<size_t>(code);
  return i < std::size(kKeyboardCodeNames) ? kKeyboardCodeNames[i] : std::string_view("None");
}

std::string_view InputHelper::GamepadButtonName(GamepadButtons button) {
  auto i = static_cast<size_t>(button);
  return i < std::size(kGamepadButtonNames) ? kGamepadButtonNames[i] : std::string_view("NotUse");
}

// Goes through the name rather than a cast, so the engine's key numbers need not match the
// asset's. An out-of-range code gives None, which OfKey turns into a placeholder.
engine::Key InputHelper::ToKey(KeyboardCodes code) {
  // The engine reads the asset's spellings of keys too (LeftCtrl, _1, Enter, LeftMouseButton).
  auto i = static_cast<size_t>(code);
  return i < std::size(kKeyboardCodeNames) ? engine::keyFromName(kKeyboardCodeNames[i]) : Key::None;
}

engine::PadButton InputHelper::ToPadButton(GamepadButtons button) {
  int i = static_cast<int>(button);
  // Valid numbers run from 1 to 16; 0, negatives and 17 or more give None, and OfGamepad makes
  // that an empty slot.
  return i > 0 && i < kGamepadButtonsCount ? static_cast<PadButton>(i) : PadButton::None;
}

engine::PadStick InputHelper::ToPadStick(GamepadSticks stick) {
  // There is no "none" for sticks: any number other than RightStick's, even one outside the
  // enumeration, selects the left stick.
  return stick == GamepadSticks::RightStick ? engine::PadStick::RightStick : engine::PadStick::LeftStick;
}

}  // namespace Brantwell::QFX::Scripts
