#include "game/autoplay/BotHands.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"

using engine::Input;
using engine::Key;
using engine::PadAxis;
using engine::PadButton;
using engine::Vector2;

bool botDeviceFromName(std::string_view name, BotDevice& out) {
  if (name == "keys") out = BotDevice::Keys;
  else if (name == "gamepad") out = BotDevice::Gamepad;
  else if (name == "touch") out = BotDevice::Touch;
  else return false;
  return true;
}

std::string_view botDeviceName(BotDevice device) {
  switch (device) {
    case BotDevice::Keys: return "keys";
    case BotDevice::Gamepad: return "gamepad";
    case BotDevice::Touch: return "touch";
  }
  return "keys";
}

namespace {

// A button as the bot holds it: events go out only when the wanted state changes, and a tap is
// down for one frame and up the next.
template <class Press>
class Held {
 public:
  explicit Held(Press press) : press_(press) {}
  void want(bool down) {
    if (down != held_) {
      press_(down);
      held_ = down;
    }
  }
  void tap() {
    if (!held_) want(true);
  }
  bool held() const { return held_; }

 private:
  Press press_;
  bool held_ = false;
};

// Walking by keys: a direction counts once it is a third of the way there.
constexpr float kKeyThreshold = 0.33f;

class KeysHands final : public BotHands {
 public:
  explicit KeysHands(engine::World& w) : in_(w.input()) {}
  BotDevice device() const override { return BotDevice::Keys; }

  void apply(const BotIntent& i, const BotView& v) override {
    tapsUp();
    w_.want(i.move.y > kKeyThreshold);
    s_.want(i.move.y < -kKeyThreshold);
    d_.want(i.move.x > kKeyThreshold);
    a_.want(i.move.x < -kKeyThreshold);
    // The rig turns by delta * sensitivity / 20 degrees.
    if (i.yaw != 0 || i.pitch != 0) {
      float dx = i.yaw * 20.0f / std::max(v.sensitivityX, 1e-3f);
      float dy = -i.pitch * 20.0f / std::max(v.sensitivityY, 1e-3f);
      if (v.invertX) dx = -dx;
      if (v.invertY) dy = -dy;
      in_.feedMouseDelta({dx, dy});
    }
    if (i.click) {
      // A click needs the pointer there first and the button free.
      in_.feedMousePosition(i.clickAt);
      fire_.want(false);
      fire_.tap();
      clicked_ = true;
    } else {
      fire_.want(i.fire);
    }
    aim_.want(i.aim);
    if (i.reload) reload_.tap();
    if (i.nextWeapon) next_.tap();
    if (i.previousWeapon) previous_.tap();
  }

  void release() override {
    for (auto* h : {&w_, &a_, &s_, &d_, &fire_, &aim_, &reload_, &next_, &previous_}) h->want(false);
  }

 private:
  void tapsUp() {
    for (auto* h : {&reload_, &next_, &previous_}) h->want(false);
    if (clicked_) {
      fire_.want(false);
      clicked_ = false;
    }
  }
  struct KeyPress {
    Input* in;
    Key key;
    void operator()(bool down) const { in->feedKey(key, down); }
  };
  using KeyHeld = Held<KeyPress>;
  KeyHeld key(Key k) { return KeyHeld(KeyPress{&in_, k}); }

  Input& in_;
  KeyHeld w_ = key(Key::W), a_ = key(Key::A), s_ = key(Key::S), d_ = key(Key::D);
  KeyHeld fire_ = key(Key::Mouse0), aim_ = key(Key::Mouse1);
  KeyHeld reload_ = key(Key::R), next_ = key(Key::E), previous_ = key(Key::Q);
  bool clicked_ = false;
};

class PadHands final : public BotHands {
 public:
  explicit PadHands(engine::World& w) : in_(w.input()) {}
  BotDevice device() const override { return BotDevice::Gamepad; }

  void apply(const BotIntent& i, const BotView& v) override {
    if (!connected_) {
      in_.feedPadConnected("Autoplay Gamepad");
      connected_ = true;
    }
    tapsUp();
    setAxis(PadAxis::LeftStickX, std::clamp(i.move.x, -1.0f, 1.0f), leftX_);
    setAxis(PadAxis::LeftStickY, std::clamp(i.move.y, -1.0f, 1.0f), leftY_);
    // The right stick turns the rig by stick * sensitivity / 2 degrees a frame; the stick's dead
    // zone swallows anything under a tenth, so small corrections are nudged just past it.
    auto stick = [](float degrees, float sensitivity, bool invert) {
      float s = degrees / (std::max(sensitivity, 1e-3f) * 0.5f);
      if (invert) s = -s;
      if (std::fabs(s) < 0.02f) return 0.0f;
      if (std::fabs(s) < 0.11f) s = std::copysign(0.11f, s);
      return std::clamp(s, -1.0f, 1.0f);
    };
    setAxis(PadAxis::RightStickX, stick(i.yaw, v.sensitivityX, v.invertX), rightX_);
    setAxis(PadAxis::RightStickY, stick(-i.pitch, v.sensitivityY, v.invertY), rightY_);
    if (i.click) {
      // Menus take the pointer; a pad player reaches for the mouse there.
      in_.feedMousePosition(i.clickAt);
      in_.feedMouseButton(0, true);
      clicked_ = true;
    }
    setAxis(PadAxis::RightTrigger, i.fire ? 1.0f : 0.0f, fire_);
    setAxis(PadAxis::LeftTrigger, i.aim ? 1.0f : 0.0f, aim_);
    if (i.reload) tap(PadButton::WestButton);
    if (i.nextWeapon) tap(PadButton::RightShoulder);
    if (i.previousWeapon) tap(PadButton::LeftShoulder);
  }

  void release() override {
    tapsUp();
    for (auto [axis, value] : {std::pair{PadAxis::LeftStickX, &leftX_}, {PadAxis::LeftStickY, &leftY_},
                               {PadAxis::RightStickX, &rightX_}, {PadAxis::RightStickY, &rightY_},
                               {PadAxis::RightTrigger, &fire_}, {PadAxis::LeftTrigger, &aim_}})
      setAxis(axis, 0.0f, *value);
  }

 private:
  void setAxis(PadAxis axis, float value, float& last) {
    if (value == last) return;
    in_.feedPadAxis(axis, value);
    last = value;
  }
  void tap(PadButton b) {
    in_.feedPadButton(b, true);
    tapped_[tappedCount_++ % 4] = b;
  }
  void tapsUp() {
    for (int k = 0; k < std::min(tappedCount_, 4); ++k) in_.feedPadButton(tapped_[k], false);
    tappedCount_ = 0;
    if (clicked_) {
      in_.feedMouseButton(0, false);
      clicked_ = false;
    }
  }

  Input& in_;
  bool connected_ = false, clicked_ = false;
  float leftX_ = 0, leftY_ = 0, rightX_ = 0, rightY_ = 0, fire_ = 0, aim_ = 0;
  PadButton tapped_[4] = {};
  int tappedCount_ = 0;
};

// Fingers: one taps the screen, one drags on the right half to look. Walking, firing and the
// weapon buttons are the on-screen controls of the phone's HUD; without them those intents have
// nowhere to go, and the bot only looks and taps.
class TouchHands final : public BotHands {
 public:
  explicit TouchHands(engine::World& w) : in_(w.input()) {}
  BotDevice device() const override { return BotDevice::Touch; }

  void apply(const BotIntent& i, const BotView& v) override {
    if (tapping_) {
      in_.feedTouch(kTapFinger, engine::TouchPhase::Ended, tapAt_);
      tapping_ = false;
    }
    if (i.click) {
      tapAt_ = i.clickAt;
      in_.feedTouch(kTapFinger, engine::TouchPhase::Began, tapAt_);
      tapping_ = true;
    }
    // Touch look turns by movement * 2 * sensitivity.
    if (i.yaw != 0 || i.pitch != 0) {
      const Vector2 home{v.screen.x * 0.75f, v.screen.y * 0.5f};
      float dx = i.yaw / (2.0f * std::max(v.sensitivityX, 1e-3f));
      float dy = -i.pitch / (2.0f * std::max(v.sensitivityY, 1e-3f));
      if (!looking_) {
        lookAt_ = home;
        in_.feedTouch(kLookFinger, engine::TouchPhase::Began, lookAt_);
        looking_ = true;
      } else {
        lookAt_ = lookAt_ + Vector2{dx, dy};
        // Back to the middle before the finger runs off the screen.
        if (std::fabs(lookAt_.x - home.x) > v.screen.x * 0.2f || std::fabs(lookAt_.y - home.y) > v.screen.y * 0.4f) {
          in_.feedTouch(kLookFinger, engine::TouchPhase::Ended, lookAt_);
          looking_ = false;
        } else {
          in_.feedTouch(kLookFinger, engine::TouchPhase::Moved, lookAt_);
        }
      }
    } else if (looking_) {
      in_.feedTouch(kLookFinger, engine::TouchPhase::Ended, lookAt_);
      looking_ = false;
    }
  }

  void release() override {
    if (tapping_) in_.feedTouch(kTapFinger, engine::TouchPhase::Ended, tapAt_);
    if (looking_) in_.feedTouch(kLookFinger, engine::TouchPhase::Ended, lookAt_);
    tapping_ = looking_ = false;
  }

 private:
  static constexpr int kTapFinger = 0, kLookFinger = 1;
  Input& in_;
  bool tapping_ = false, looking_ = false;
  Vector2 tapAt_, lookAt_;
};

}  // namespace

std::unique_ptr<BotHands> BotHands::make(BotDevice device, engine::World& world) {
  switch (device) {
    case BotDevice::Gamepad: return std::make_unique<PadHands>(world);
    case BotDevice::Touch: return std::make_unique<TouchHands>(world);
    case BotDevice::Keys: break;
  }
  return std::make_unique<KeysHands>(world);
}
