// The on-screen sticks and touch look of phones (and of mobileDebug on a computer).
#include <cmath>

#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"

namespace Brantwell::QFX::Scripts {

namespace {

using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;

// The mouse's stand-in finger number when it drives the movement stick.
constexpr int kMouseFinger = 1;

Vector2 screenSize(engine::World& w) { return w.service<engine::UiSystem>().screenSize(); }
// Integer halves, as the screen's width and height are whole pixels.
float halfWidth(Vector2 screen) { return static_cast<float>(static_cast<int>(screen.x) / 2); }
float halfHeight(Vector2 screen) { return static_cast<float>(static_cast<int>(screen.y) / 2); }

bool deflected(Vector2 d) { return std::fabs(d.x) > 0.1f || std::fabs(d.y) > 0.1f; }

void show(engine::Node* n, bool on) {
  if (n && n->activeSelf() != on) n->setActive(on);
}
Vector2 screenPos(engine::Node& n) { return engine::uiRectOf(n).screenPosition(); }
void place(engine::Node& n, Vector2 p) { engine::uiRectOf(n).setScreenPosition(p); }

bool overUi(engine::World& w, int fingerId) {
  auto* ui = w.findService<engine::UiSystem>();
  return ui && ui->isPointerOverUI(fingerId);
}

// The stick's reach in screen pixels: its range scaled from the 1920-pixel reference width.
float reach(const InputHelper::MobileStick& s, Vector2 screen) { return static_cast<float>(s.moveStickRange) * screen.x / 1920.0f; }

// Step 4: a new finger (or the mouse) takes the stick at p.
void take(const InputHelper::MobileStick& s, int finger, Vector2 p, int& touchId, Vector2& pointA) {
  engine::Node* knob = s.Stick.get();
  engine::Node* ring = s.Outline.get();
  touchId = finger;
  pointA = s.fixedPosition ? screenPos(*ring) : p;
  show(knob, true);
  show(ring, true);
  place(*knob, s.fixedPosition ? p : pointA);
  place(*ring, pointA);
}

// Steps 5 and 6 for the tracked finger at p.
void drive(const InputHelper::MobileStick& s, Vector2 p, Vector2 screen, Vector2 pointA, Vector2& pointB,
           Vector2& direction, Controller& c, bool camera, bool& useJoystick) {
  pointB = p;
  Vector2 d = pointB - pointA;
  const bool pushed = deflected(d);
  if (camera) {
    useJoystick = pushed;
  } else if (pushed) {
    if (engine::AnimController* anim = c.anim.get()) {
      anim->setBool("Move", true);
      anim->setBool("MoveButtonHasPressed", true);
    }
    c.hasMoveButtonPressed = true;
  }
  const float r = reach(s, screen);
  if (float len = d.magnitude(); len > r) d = d * (r / len);
  place(*s.Stick, pointA + d);
  direction = d / r;

  const ProjectSettings* settings = c.projectSettings.get();
  if (settings && settings->runWithJoystick && !c.isCrouch) {
    auto setSprint = [&](bool on) {
      c.isSprint = on;
      if (engine::AnimController* anim = c.anim.get()) anim->setBool("Sprint", on);
      c.changeSprintStateTimeout = 0;
    };
    if (direction.magnitude() > settings->runJoystickRange) setSprint(true);
    else if (c.changeSprintStateTimeout > 0.5f) setSprint(false);
  }
}

// Step 7: the tracked finger lifted, was cancelled or vanished.
void letGo(const InputHelper::MobileStick& s, int& touchId, Vector2& direction, bool& useJoystick) {
  touchId = -1;
  direction = {};
  if (s.moveStickAlwaysVisible) {
    place(*s.Stick, screenPos(*s.Outline));
  } else {
    show(s.Stick.get(), false);
    show(s.Outline.get(), false);
  }
  useJoystick = false;
}

bool usable(const InputHelper::MobileStick& s, Vector2 screen) {
  // A zero-width screen or a stick without reach would divide by zero; such a stick does nothing.
  return s.Stick && s.Outline && screen.x > 0 && s.moveStickRange > 0;
}

void hideCameraStick(const InputHelper::MobileStick* cameraStick) {
  if (!cameraStick) return;
  show(cameraStick->Stick.get(), false);
  show(cameraStick->Outline.get(), false);
}

}  // namespace

void InputHelper::CheckMobileJoystick(const MobileStick& stick, int& touchId, Vector2& a, Vector2& b, Vector2& direction,
                                      Controller& controller) {
  bool unused = false;
  MobileJoystick(stick, touchId, a, b, direction, controller, "controller", unused);
}

void InputHelper::CheckMobileJoystick(const MobileStick& stick, int& touchId, Vector2& a, Vector2& b, Vector2& direction,
                                      bool& useJoystick, Controller& controller) {
  MobileJoystick(stick, touchId, a, b, direction, controller, "camera", useJoystick);
}

void InputHelper::MobileJoystick(const MobileStick& s, int& touchId, Vector2& pointA, Vector2& pointB, Vector2& direction,
                                 Controller& c, std::string_view type, bool& useJoystick) {
  engine::World& w = c.world();
  const Vector2 screen = screenSize(w);
  if (!usable(s, screen)) return;
  if (s.moveStickAlwaysVisible && !c.isPause) {
    show(s.Stick.get(), true);
    show(s.Outline.get(), true);
  }

  // The mouse always acts as the movement stick.
  MouseTouchMovementControl(s, touchId, pointA, pointB, direction, c, "controller", useJoystick);

  const engine::Input& in = w.input();
  const bool mouseHolds = touchId == kMouseFinger && in.mousePresent() && in.mouseButton(0);
  if (in.touchCount() == 0) {
    // A finger the stick still tracks has vanished without an end: let go as if it had lifted.
    if (touchId != -1 && !mouseHolds) letGo(s, touchId, direction, useJoystick);
    if (!s.moveStickAlwaysVisible && (!in.mousePresent() || !in.mouseButton(0))) {
      show(s.Stick.get(), false);
      show(s.Outline.get(), false);
    }
    return;
  }

  const bool camera = type == "camera";
  bool trackedSeen = false;
  for (const Touch& t : in.touches()) {
    if (touchId == -1 && t.phase == TouchPhase::Began) {
      const bool side = camera ? t.position.x > halfWidth(screen) : t.position.x < halfWidth(screen);
      if (side && t.position.y < halfHeight(screen) && !overUi(w, t.fingerId)) take(s, t.fingerId, t.position, touchId, pointA);
    }
    if (t.fingerId != touchId) continue;
    trackedSeen = true;
    drive(s, t.position, screen, pointA, pointB, direction, c, camera, useJoystick);
    // A cancelled touch (the system took the finger) ends the stick like a lifted one.
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) letGo(s, touchId, direction, useJoystick);
  }
  if (touchId != -1 && !trackedSeen && !mouseHolds) letGo(s, touchId, direction, useJoystick);
}

void InputHelper::MouseTouchMovementControl(const MobileStick& s, int& touchId, Vector2& pointA, Vector2& pointB,
                                            Vector2& direction, Controller& c, std::string_view type, bool& useJoystick) {
  engine::World& w = c.world();
  const engine::Input& in = w.input();
  const Vector2 screen = screenSize(w);
  if (!in.mousePresent() || !usable(s, screen)) return;
  const Vector2 p = in.mousePosition();
  if (in.mouseButtonDown(0) && touchId == -1 && p.x < halfWidth(screen) && p.y < halfHeight(screen))
    take(s, kMouseFinger, p, touchId, pointA);
  if (in.mouseButton(0) && touchId == kMouseFinger)
    drive(s, p, screen, pointA, pointB, direction, c, type == "camera", useJoystick);
  // Only the mouse's own hold ends here; a finger on the stick stays.
  if (in.mouseButtonUp(0) && touchId == kMouseFinger) letGo(s, touchId, direction, useJoystick);
}

void InputHelper::MouseTouchCameraControl(Controller& c, Vector2& mouseDelta, const MobileStick* cameraStick) {
  const engine::Input& in = c.world().input();
  if (in.mousePresent()) {
    const Vector2 screen = screenSize(c.world());
    if (in.mouseButton(0))
      mouseDelta = in.mousePosition().x > halfWidth(screen) && c.touchId != kMouseFinger ? in.mouseDelta() / 30.0f : Vector2{};
    else if (in.mouseButtonUp(0))
      mouseDelta = {};
  }
  hideCameraStick(cameraStick);
}

void InputHelper::CheckTouchCamera(int& touchId, Vector2& mouseDelta, Controller& c, const MobileStick* cameraStick) {
  MouseTouchCameraControl(c, mouseDelta, cameraStick);
  const engine::Input& in = c.world().input();
  const float half = halfWidth(screenSize(c.world()));
  bool trackedSeen = false;
  for (const Touch& t : in.touches()) {
    // A touch over an on-screen button turns the camera too.
    if (t.phase == TouchPhase::Began && t.position.x > half && touchId == -1) touchId = t.fingerId;
    if (t.fingerId != touchId) continue;
    trackedSeen = true;
    // Sliding into the left half stops the turning; the finger stays the look finger until lifted.
    mouseDelta = t.position.x > half ? t.deltaPosition / 75.0f : Vector2{};
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      touchId = -1;
      mouseDelta = {};
    }
  }
  // The look finger left the touch list without an end (a lost event): let it go.
  if (touchId != -1 && !trackedSeen) {
    touchId = -1;
    mouseDelta = {};
  }
  hideCameraStick(cameraStick);
}

}  // namespace Brantwell::QFX::Scripts
