#include "game/autoplay/BotHands.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Widgets.h"

using engine::Input;
using engine::Key;
using engine::Node;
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

// Fingers on a phone: one keeps turning the view on the right half, one holds the movement stick
// at the bottom left, one holds the HUD's attack button, and one taps: the menus and the HUD's
// aim, reload and weapon buttons (one tap a frame).
class TouchHands final : public BotHands {
 public:
  explicit TouchHands(engine::World& w) : world_(w), in_(w.input()) {}
  BotDevice device() const override { return BotDevice::Touch; }

  void apply(const BotIntent& i, const BotView& v) override {
    const float dt = world_.time().unscaledDelta;
    aimCooldown_ -= dt;
    if (tapping_) {
      in_.feedTouch(kTapFinger, engine::TouchPhase::Ended, tapAt_);
      tapping_ = false;
    } else {
      // A tap a frame, the menus first.
      Vector2 at;
      if (i.click) tap(i.clickAt);
      else if (i.reload && locate("Reload Button", at)) tap(at);
      else if (i.nextWeapon && locate("Weapon Up Button", at)) tap(at);
      else if (i.previousWeapon && locate("Weapon Down Button", at)) tap(at);
      else if (i.aim != v.aimed && aimCooldown_ <= 0 && locate("Aim Button", at)) {
        tap(at);
        aimCooldown_ = 0.5f;
      }
    }
    if (!i.playing) {
      // Off the screen between levels, so no resting finger presses a menu.
      lift();
      return;
    }
    look(i, v);
    walk(i, v);
    // The attack button is held like a key: down while firing.
    Vector2 attackAt;
    const bool fire = i.fire && locate("Attack Button", attackAt);
    if (fire && !attacking_) {
      in_.feedTouch(kAttackFinger, engine::TouchPhase::Began, attackAt);
      attackAt_ = attackAt;
      attacking_ = true;
    } else if (!fire && attacking_) {
      in_.feedTouch(kAttackFinger, engine::TouchPhase::Ended, attackAt_);
      attacking_ = false;
    }
  }

  void release() override {
    if (tapping_) in_.feedTouch(kTapFinger, engine::TouchPhase::Ended, tapAt_);
    tapping_ = false;
    lift();
  }

 private:
  // Every finger but the tapping one.
  void lift() {
    if (looking_) in_.feedTouch(kLookFinger, engine::TouchPhase::Ended, lookAt_);
    if (walking_) in_.feedTouch(kWalkFinger, engine::TouchPhase::Ended, walkAt_);
    if (attacking_) in_.feedTouch(kAttackFinger, engine::TouchPhase::Ended, attackAt_);
    looking_ = walking_ = attacking_ = false;
  }

  static constexpr int kTapFinger = 0, kLookFinger = 1, kWalkFinger = 2, kAttackFinger = 3;

  void tap(Vector2 at) {
    tapAt_ = at;
    in_.feedTouch(kTapFinger, engine::TouchPhase::Began, at);
    tapping_ = true;
  }

  // The middle of a button of the phone's HUD, when it shows.
  bool locate(std::string_view name, Vector2& at) {
    for (const engine::UiDrawItem& d : world_.service<engine::UiSystem>().drawList()) {
      const Node& n = d.widget->node();
      if (n.name != name || !n.parent() || n.parent()->name != "Mobile Buttons") continue;
      at = {d.screenRect.x + d.screenRect.width * 0.5f, d.screenRect.y + d.screenRect.height * 0.5f};
      return true;
    }
    return false;
  }

  void look(const BotIntent& i, const BotView& v) {
    // Right of the middle and clear of the HUD's buttons; the look finger stays down, so the
    // attack finger never becomes it.
    const Vector2 home{v.screen.x * 0.59f, v.screen.y * 0.58f};
    if (!looking_) {
      lookAt_ = home;
      in_.feedTouch(kLookFinger, engine::TouchPhase::Began, lookAt_);
      looking_ = true;
      return;
    }
    // The view turns by the finger's movement / 75 * 2 * sensitivity degrees.
    float dx = i.yaw * 75.0f / (2.0f * std::max(v.sensitivityX, 1e-3f));
    float dy = -i.pitch * 75.0f / (2.0f * std::max(v.sensitivityY, 1e-3f));
    if (v.invertX) dx = -dx;
    if (v.invertY) dy = -dy;
    const Vector2 next = lookAt_ + Vector2{dx, dy};
    if (std::fabs(next.x - home.x) > v.screen.x * 0.07f || std::fabs(next.y - home.y) > v.screen.y * 0.15f) {
      // Lifted and put down again in the middle before it runs into the buttons.
      in_.feedTouch(kLookFinger, engine::TouchPhase::Ended, lookAt_);
      looking_ = false;
      return;
    }
    if (next != lookAt_) in_.feedTouch(kLookFinger, engine::TouchPhase::Moved, next);
    lookAt_ = next;
  }

  void walk(const BotIntent& i, const BotView& v) {
    // The stick takes a finger that lands in the bottom-left quarter off the HUD's pictures.
    const Vector2 home{v.screen.x * 0.32f, v.screen.y * 0.3f};
    const bool want = std::fabs(i.move.x) > 0.05f || std::fabs(i.move.y) > 0.05f;
    if (!want) {
      if (walking_) in_.feedTouch(kWalkFinger, engine::TouchPhase::Ended, walkAt_);
      walking_ = false;
      return;
    }
    const Vector2 at = home + Vector2{i.move.x, i.move.y} * (v.screen.x * 0.15f);
    if (!walking_) {
      walkAt_ = home;
      in_.feedTouch(kWalkFinger, engine::TouchPhase::Began, home);
      walking_ = true;
      return;
    }
    if (at != walkAt_) in_.feedTouch(kWalkFinger, engine::TouchPhase::Moved, at);
    walkAt_ = at;
  }

  engine::World& world_;
  Input& in_;
  bool tapping_ = false, looking_ = false, walking_ = false, attacking_ = false;
  float aimCooldown_ = 0;
  Vector2 tapAt_, lookAt_, walkAt_, attackAt_;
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
