#pragma once
// The character's controls: the key, mouse button or gamepad control each action uses, built
// from the "Input" settings asset into live controls, and the queries every reader of input goes
// through (went down this frame, is held, went up this frame). Readers index the settings' lists
// by slot number; slot numbers are not action numbers (see ProjectSettings.h).
#include <memory>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"
#include "engine/input/Input.h"
#include "engine/math/Math.h"

namespace engine {
class Node;
}

namespace Brantwell::QFX::Scripts {

class Controller;
class ProjectSettings;

class InputHelper {
 public:
  InputHelper() = delete;

  // The numbers are what the settings asset stores.
  enum class GamepadSticks : int { LeftStick = 0, RightStick = 1 };
  enum class GamepadButtons : int {
    NotUse = 0,
    NorthButton, SouthButton, WestButton, EastButton,
    LeftShoulder, RightShoulder,
    LeftTrigger, RightTrigger,
    DpadUpButton, DpadDownButton, DpadLeftButton, DpadRightButton,
    LeftStickButton, RightStickButton,
    StartButton, SelectButton,
  };
  static constexpr int kGamepadButtonsCount = 17;
  enum class KeyboardCodes : int {
    LeftMouseButton, RightMouseButton, MiddleMouseButton,
    Q, W, E, R, T, Y, U, I, O, P,
    A, S, D, F, G, H, J, K, L,
    Z, X, C, V, B, N, M,
    _1, _2, _3, _4, _5, _6, _7, _8, _9, _0,
    Space, Backspace, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, Tab, Escape, Enter,
    UpArrow, DownArrow, LeftArrow, RightArrow,
  };
  static constexpr int kKeyboardCodesCount = 54;

  // One live control behind a slot. Empty: the slot uses nothing (a gamepad slot at NotUse).
  // Placeholder: the device the slot names was absent when the slots were built; it never fires.
  class ButtonControl {
   public:
    enum class Source : unsigned char { Empty, Placeholder, Key, Gamepad };

    ButtonControl() = default;
    static ButtonControl Placeholder();
    static ButtonControl OfKey(engine::Key key);
    static ButtonControl OfGamepad(engine::PadButton button);

    Source source() const { return source_; }
    engine::Key key() const { return key_; }
    bool IsEmpty() const { return source_ == Source::Empty; }
    // This frame's state of the control (false for empty entries and placeholders). The device's
    // presence is the queries' business.
    bool IsPressed() const;
    bool WasPressedThisFrame() const;
    bool WasReleasedThisFrame() const;
    // Both are the same physical control (empty entries and placeholders are no control).
    bool SameControl(const ButtonControl& other) const;
    // "W", "Mouse0", "SouthButton", "placeholder" or "none".
    std::string_view Name() const;

   private:
    Source source_ = Source::Empty;
    engine::Key key_ = engine::Key::None;
    engine::PadButton pad_ = engine::PadButton::None;
  };

  // One live gamepad stick behind a stick slot; a placeholder reads (0, 0).
  class StickControl {
   public:
    StickControl() = default;
    static StickControl Placeholder() { return {}; }
    static StickControl Of(engine::PadStick stick);

    bool IsPlaceholder() const { return !bound_; }
    // x right, y forward, each in [-1, 1].
    engine::Vector2 ReadValue() const;
    std::string_view Name() const;

   private:
    bool bound_ = false;
    engine::PadStick stick_ = engine::PadStick::LeftStick;
  };

  // ---- building the live controls (at the character's initialization; gamepad ones again
  // whenever a device is added) ----

  // Clears the keyboard list and appends one placeholder per keyboard slot; with a keyboard and a
  // mouse present each becomes the key or mouse button the slot names.
  static void InitializeKeyboardAndMouseButtons(ProjectSettings& projectSettings);
  // Clears the gamepad button and stick lists; one placeholder per stick slot and per gamepad
  // slot, each replaced by the current gamepad's control when one is present (NotUse: empty).
  static void InitializeGamepadButtons(ProjectSettings& projectSettings);

  // Rebuilds the gamepad slots of the settings whenever the input system reports an added
  // device, before anything reads input that frame, so a pad plugged in mid-run works at once.
  // Ends when the object goes; a copy listens to nothing.
  class DeviceChangeSubscription {
   public:
    DeviceChangeSubscription() = default;
    DeviceChangeSubscription(const DeviceChangeSubscription&) {}
    DeviceChangeSubscription& operator=(const DeviceChangeSubscription&);
    DeviceChangeSubscription(DeviceChangeSubscription&& o) noexcept;
    DeviceChangeSubscription& operator=(DeviceChangeSubscription&& o) noexcept;
    ~DeviceChangeSubscription() { Reset(); }
    bool Active() const { return id_ != 0; }
    void Reset();

   private:
    friend class InputHelper;
    engine::Input* input_ = nullptr;
    int id_ = 0;
  };
  static DeviceChangeSubscription SubscribeToDeviceChanges(engine::Input& input,
                                                           std::shared_ptr<ProjectSettings> projectSettings);

  // ---- queries: false whenever the device they need is absent ----

  static bool WasKeyboardOrMouseButtonPressed(const ButtonControl& button);
  static bool IsKeyboardOrMouseButtonPressed(const ButtonControl& button);
  static bool WasKeyboardOrMouseButtonRealised(const ButtonControl& button);
  static bool WasGamepadButtonPressed(const ButtonControl& button);
  static bool WasGamepadButtonRealised(const ButtonControl& button);
  // A gamepad is present and the control is held (the character's forms add the conflict rule).
  static bool IsGamepadButtonPressed(const ButtonControl& button);

  // The character's forms: a gamepad control also has to win the conflict rule.
  static bool WasGamepadButtonPressed(const ButtonControl& button, const Controller& controller);
  static bool IsGamepadButtonPressed(const ButtonControl& button, const Controller& controller);
  // Keeps one physical gamepad control from doing two things at once. The control of gamepad
  // slot 18 belongs to the vehicle interaction while it shows its prompt; otherwise the control
  // of slot 8 belongs to picking up while the inventory offers an item. Every other control, and
  // these at other times, gives true.
  static bool ResolveInputConflict(const ButtonControl& button, const Controller& controller);

  // One movement key, "forward", "backward", "left" or "right" (keyboard slots 12, 13, 15, 14):
  // held, it adds its unit vector to directionVector; the frame it comes up adds it once more, so
  // a tap shorter than a frame still moves the character. Any other text does nothing.
  static void ProcessMoveButton(Controller& controller, std::string_view direction);
  // The same for the key of a keyboard slot and its unit vector, named by the caller.
  static void ProcessMoveButton(Controller& controller, int slot, const engine::Vector3& unit);

  // Whether the camera follows the gamepad (true) or the mouse (false): a stick of slot 0 or 1
  // pushed beyond 0.1 on either axis picks the gamepad, else mouse movement beyond 0.1 picks the
  // mouse, else it stays as it was.
  static void CheckGamepad(bool& useGamepad, const ProjectSettings& projectSettings);

  // ---- the touch sticks and touch look (phones, or mobileDebug on a computer) ----

  // What the UI manager supplies for one on-screen stick: its knob and ring (UI nodes under a
  // screen canvas; they must not be raycast targets, or a touch on them counts as over the UI),
  // and the stick options. Range is in pixels of a 1920-pixel-wide reference screen.
  struct MobileStick {
    engine::Ref<engine::Node> Stick;    // knob
    engine::Ref<engine::Node> Outline;  // ring
    int moveStickRange = 200;
    bool moveStickAlwaysVisible = false;
    bool fixedPosition = false;
  };

  // The movement stick (a finger that begins in the screen's lower-left quarter).
  static void CheckMobileJoystick(const MobileStick& stick, int& touchId, engine::Vector2& MobileTouchjPointA,
                                  engine::Vector2& MobileTouchjPointB, engine::Vector2& MobileMoveStickDirection,
                                  Controller& controller);
  // The aiming stick of the locked top-down view (lower-right quarter); useJoystick reports
  // whether it is deflected.
  static void CheckMobileJoystick(const MobileStick& stick, int& touchId, engine::Vector2& MobileTouchjPointA,
                                  engine::Vector2& MobileTouchjPointB, engine::Vector2& MobileMoveStickDirection,
                                  bool& useJoystick, Controller& controller);
  // One frame of a stick, Type "controller" or "camera". A tracked finger is let go when it
  // ends, is cancelled or vanishes from the touch list; a stick with no screen width or no range
  // is skipped.
  static void MobileJoystick(const MobileStick& stick, int& touchId, engine::Vector2& MobileTouchjPointA,
                             engine::Vector2& MobileTouchjPointB, engine::Vector2& MobileMoveStickDirection,
                             Controller& controller, std::string_view Type, bool& useJoystick);
  // The movement stick driven by the mouse's left button (pseudo-finger 1), for mobileDebug.
  static void MouseTouchMovementControl(const MobileStick& stick, int& touchId, engine::Vector2& MobileTouchjPointA,
                                        engine::Vector2& MobileTouchjPointB, engine::Vector2& MobileMoveStickDirection,
                                        Controller& controller, std::string_view Type, bool& useJoystick);
  // Touch look: a finger that begins in the right half turns the camera by its movement / 75;
  // the mouse's left button does the same by its movement / 30. The camera stick (when given)
  // is hidden meanwhile.
  static void CheckTouchCamera(int& touchId, engine::Vector2& mouseDelta, Controller& controller,
                               const MobileStick* cameraStick = nullptr);
  static void MouseTouchCameraControl(Controller& controller, engine::Vector2& mouseDelta,
                                      const MobileStick* cameraStick = nullptr);

  // ---- names and device codes ----

  // The member's own name ("_1", "LeftMouseButton"): the pick-up prompt shows it.
  static std::string_view KeyboardCodeName(KeyboardCodes code);
  static std::string_view GamepadButtonName(GamepadButtons button);
  static engine::Key ToKey(KeyboardCodes code);
  // None for NotUse and for numbers outside the enumeration.
  static engine::PadButton ToPadButton(GamepadButtons button);
  static engine::PadStick ToPadStick(GamepadSticks stick);
};

}  // namespace Brantwell::QFX::Scripts

// The live controls read in the console by name ("SouthButton", "placeholder", "none"); they are
// rebuilt from the settings, never set by hand.
namespace engine {
template <>
struct FieldTraits<Brantwell::QFX::Scripts::InputHelper::ButtonControl> {
  static constexpr bool supported = true;
  static std::string format(const Brantwell::QFX::Scripts::InputHelper::ButtonControl& v) { return std::string(v.Name()); }
  static bool parse(Brantwell::QFX::Scripts::InputHelper::ButtonControl&, std::string_view) { return false; }
  static void visitRefs(Brantwell::QFX::Scripts::InputHelper::ButtonControl&, const std::function<void(RefBase&)>&) {}
  static Object* target(const Brantwell::QFX::Scripts::InputHelper::ButtonControl&) { return nullptr; }
};
template <>
struct FieldTraits<Brantwell::QFX::Scripts::InputHelper::StickControl> {
  static constexpr bool supported = true;
  static std::string format(const Brantwell::QFX::Scripts::InputHelper::StickControl& v) { return std::string(v.Name()); }
  static bool parse(Brantwell::QFX::Scripts::InputHelper::StickControl&, std::string_view) { return false; }
  static void visitRefs(Brantwell::QFX::Scripts::InputHelper::StickControl&, const std::function<void(RefBase&)>&) {}
  static Object* target(const Brantwell::QFX::Scripts::InputHelper::StickControl&) { return nullptr; }
};
}  // namespace engine
