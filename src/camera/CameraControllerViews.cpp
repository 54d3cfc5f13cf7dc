// The camera rig after the frame: third person with wall avoidance, top-down free and locked,
// first person with its look, pitch limits and bobbing.
#include <algorithm>
#include <cmath>
#include <span>

#include "camera/CameraController.h"
#include "ui/UIManager.h"
#include "character/Controller.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "inventory/InventoryManager.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Quaternion;
using engine::RaycastHit;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;
using engine::mathf::smoothDamp;

namespace {

// The camera keeps clear of walls, not of invisible volumes (stealth grass, damage zones,
// the noise sphere): its queries pass through triggers.
constexpr engine::QueryTriggers kSolidOnly = engine::QueryTriggers::Ignore;

Vector3 headOf(const Controller& c) {
  if (const engine::Node* head = c.BodyObjects.Head.get()) return head->transform().position();
  return c.transform().position() + Vector3::up() * 1.7f;
}

Vector3 hipsOf(const Controller& c) {
  if (const engine::Node* hips = c.BodyObjects.Hips.get()) return hips->transform().position();
  return c.transform().position() + Vector3::up();
}

// What the sphere at the unobstructed position may touch without pulling the camera in.
int occlusionMask() {
  static const Helper::NamedLayers ignored{"Grass", "Character", "Enemy", "Head", "Noise Collider", "Smoke"};
  return ~ignored.mask();
}

}  // namespace

// ---- C: after the frame ----

void CameraController::onAfterFrame() {
  if (!life_.initialized || !Controller || !MainCamera) return;
  Scripts::Controller& c = *Controller;
  const float dt = world().time().frameDelta;

  // 1. (A scoped weapon aimed in first person slows the clock to half, with weapons.)
  bobbingTime += dt;

  // 2.
  if (c.TypeOfCamera == CameraType::FirstPerson) {
    if (CameraPosition) FPCameraUpdate(dt);
    return;
  }

  // 3.
  const bool topDownPaths = c.TypeOfCamera == CameraType::TopDown || EmulatingTopDown();
  if (setCameraType && !(c.TypeOfCamera == CameraType::TopDown && c.CameraParameters.lockCamera)) GetMouseAxis();
  // The head does not move while the rig places itself: one walk down the bones serves the
  // occlusion test and the placement.
  const Vector3 head = topDownPaths ? Vector3::zero() : headOf(c);
  if (topDownPaths) {
    TDCalculatePositions();
  } else {
    TPCheckIfCameraOccluded(head);
    // A fixed share per frame: with desiredOffsetX reset to currentOffsetX every frame, the
    // sideways offset moves by at most 0.06 a frame.
    currentDistance = engine::mathf::lerp(currentDistance, desiredDistance, 0.6f);
    currentOffsetX = engine::mathf::lerp(currentOffsetX, desiredOffsetX, 0.6f);
    TPCalculatePositions();
  }
  if (world().time().timeScale > 0) {
    if (topDownPaths) TDCameraUpdate(dt);
    else TPCameraUpdate(dt, head);
    life_.placed = true;
    if (body) c.BodyLookAt(BodyLookAt.get());
    c.CharacterRotation();
  } else if (!life_.placed && setCameraType) {
    // A level that starts with game time stopped (its start panel up) still shows the
    // character from where the camera belongs, not from wherever the camera was made.
    _position = desiredCameraPosition;
    velX = velY = velZ = 0;
    if (topDownPaths) TDCameraUpdate(0);
    else TPCameraUpdate(0, head);
    life_.placed = true;
  }
}

float CameraController::FloorHeight() const {
  const Scripts::Controller& c = *Controller;
  RaycastHit hit;
  if (world().service<engine::PhysicsWorld>().raycast(hipsOf(c), Vector3::down(), hit, 100, Helper::LayerMask()))
    return hit.point.y;
  return c.transform().position().y;
}

// ---- G1: third person ----

void CameraController::TPCheckIfCameraOccluded(const Vector3& head) {
  if (!Camera || !preOcclededCamera) return;
  auto& physics = world().service<engine::PhysicsWorld>();
  const Transform& cam = transform();
  // The camera's place and facing from one walk up its parents.
  Vector3 at;
  Quaternion facing;
  cam.worldPose(at, facing);
  const Vector3 right = facing * Vector3::right();
  const float tpOffsetX = CameraOffset.tpCameraOffsetX, distance = CameraOffset.Distance;

  const float d1 = CharacterHelper::CheckCameraPoints(head, at, disabledObjects_, cam, *Camera);
  // That first look brought the physics world up to date, and the looks below change nothing:
  // each is made only when its answer can still move the camera (in the open, out at the full
  // distance and offset, none of them can).
  if (d1 > -1) {
    // Something stands between the head and the camera: pull in, and in from the side when
    // there is a wall beside the camera.
    desiredDistance = std::min(desiredDistance + 0.2f, 4.5f);
    if (desiredOffsetX > 0.3f && physics.raycast(at - right * 2, right, 5, engine::layermask::kAll, kSolidOnly))
      desiredOffsetX = std::max(desiredOffsetX - 0.1f, 0.3f);
    return;
  }

  // Out at the full distance and (within the margin below) the full offset, every answer of
  // the sphere ends the same: no step to take, and no occlusion.
  if (desiredDistance == distance && desiredOffsetX >= tpOffsetX && std::fabs(desiredOffsetX - tpOffsetX) < 0.2f) {
    cameraOcclusion = false;
    return;
  }
  const Vector3 clear = preOcclededCamera->transform().position();
  const int touching =
      physics.overlapSphereNonAlloc(clear, 0.5f, std::span<engine::Collider*>(_occlusionCollisers), occlusionMask(),
                                    kSolidOnly);
  if (touching > 0) {
    // The unobstructed position is inside something: stay pulled in.
    cameraOcclusion = true;
  } else {
    if (desiredOffsetX < tpOffsetX) {
      const bool wallBeside = physics.raycast(at - right * 3, right, 6, engine::layermask::kAll, kSolidOnly) ||
                              physics.raycast(at + right * 3, -right, 6, engine::layermask::kAll, kSolidOnly);
      if (!wallBeside) desiredOffsetX = std::min(desiredOffsetX + 0.1f, tpOffsetX);
    }
    // Out at the full distance already, the step out below ends where it starts.
    if (desiredDistance != distance &&
        CharacterHelper::CheckCameraPoints(head, clear, disabledObjects_, cam, *Camera) <= -1) {
      desiredDistance += 0.01f;
      if (desiredDistance > distance) desiredDistance = distance;
    }
  }
  if (std::fabs(desiredOffsetX - tpOffsetX) < 0.2f && std::fabs(desiredDistance - distance) < 0.2f)
    cameraOcclusion = false;
}

void CameraController::TPCalculatePositions() {
  const Scripts::Controller& c = *Controller;
  floorHeight = FloorHeight();
  const auto [camera, lookAt] =
      CharacterHelper::CalculatePositions(mouseY, mouseX, cameraMovementDistance, 5, c, floorHeight, c.isJump);
  desiredCameraPosition = camera;
  desiredBodyLookAtPosition = lookAt;
}

void CameraController::TPCameraUpdate(float dt, const Vector3& head) {
  Scripts::Controller& c = *Controller;
  const auto& p = c.CameraParameters;
  _position.x = smoothDamp(_position.x, desiredCameraPosition.x, velX, p.tpSmoothX, dt);
  _position.y = smoothDamp(_position.y, desiredCameraPosition.y, velY, p.tpSmoothY, dt);
  _position.z = smoothDamp(_position.z, desiredCameraPosition.z, velZ, p.tpSmoothX, dt);

  Transform& pivot = MainCamera->transform();
  Transform& cam = transform();
  const Vector3 at = c.transform().position();
  const Vector3 local{currentOffsetX, currentOffsetY, currentDistance};
  if (setCameraType) {
    // The camera dips one degree below the pivot's line to the head.
    static const Quaternion kTilt = Quaternion::euler(-1, 0, 0);
    pivot.setPosition(_position);
    cam.setLocalRotation(kTilt);
    cam.setLocalPosition(local);
    if (c.CameraFollowCharacter || c.headHeight == -1 || c.isJump || c.isCrouch)
      pivot.lookAt(head);
    else
      pivot.lookAt(Vector3{at.x, floorHeight + c.headHeight, at.z});
  } else {
    // Travelling into third person.
    const bool fromTopDown = c.PreviousTypeOfCamera == CameraType::TopDown;
    if (fromTopDown) mouseY = 0;
    node().setParent(nullptr);
    pivot.setPosition(_position);
    MoveCameraToTargetPosition(pivot.transformPoint(local), Quaternion::identity(), false);
    pivot.lookAt(head);
    cam.lookAt(head);
    const Vector3 ce = cam.eulerAngles(), pe = pivot.eulerAngles();
    cam.setEulerAngles(Vector3{fromTopDown ? ce.x : pe.x, pe.y, ce.z} + Vector3{-1, 0, 0});
  }

  // The aim point lies ahead of the character, mirrored from the camera through the head,
  // with a 5-degree yaw bias.
  if (!BodyLookAt) return;
  bodyLookAtPosition = desiredBodyLookAtPosition;
  // Two turns about the head: a half turn about world right gives the height, a turn of 185
  // degrees about world up the ground position. The marker turns by both, as if turned in
  // place; the turns are made once, not per frame.
  static const Quaternion kFlip = Quaternion::angleAxis(180, Vector3::right());
  static const Quaternion kAcross = Quaternion::angleAxis(185, Vector3::up());
  static const Quaternion kBoth = kAcross * kFlip;
  Transform& look = BodyLookAt->transform();
  const Vector3 fromHead = bodyLookAtPosition - head;
  Vector3 aim = head + kAcross * fromHead;
  aim.y = head.y + (kFlip * fromHead).y;
  look.setPositionAndRotation(aim, kBoth * look.rotation());
}

// ---- G2: top-down (and third person emulating it) ----

void CameraController::TDCalculatePositions() {
  const Scripts::Controller& c = *Controller;
  floorHeight = FloorHeight();
  desiredCameraPosition = CharacterHelper::CalculatePosition(mouseX, 10, c, CameraOffset.TopDownAngle - 10,
                                                             floorHeight, "camera");
}

void CameraController::TDCameraUpdate(float dt) {
  Scripts::Controller& c = *Controller;
  const auto& p = c.CameraParameters;
  const auto& o = CameraOffset;
  const bool locked = p.lockCamera;
  Transform& pivot = MainCamera->transform();
  Transform& cam = transform();

  cam.setLocalEulerAngles(Vector3::zero());
  if (locked) {
    cam.setLocalEulerAngles({o.tdLockCameraAngle, 0, 0});
    pivot.setEulerAngles(Vector3::zero());
  }
  _position.x = smoothDamp(_position.x, desiredCameraPosition.x, velX, p.tdSmoothX, dt);
  _position.y = smoothDamp(_position.y, desiredCameraPosition.y, velY, p.tdSmoothX, dt);
  _position.z = smoothDamp(_position.z, desiredCameraPosition.z, velZ, p.tdSmoothX, dt);

  const Vector3 at = c.transform().position();
  const Vector3 lookPoint{at.x, floorHeight + c.headHeight, at.z};
  const Vector3 above{at.x, floorHeight + 10, at.z};
  const Vector3 freeLocal{o.tdCameraOffsetX, o.tdCameraOffsetY, o.TD_Distance};
  const Vector3 lockedLocal{o.tdLockCameraOffsetX, o.TDLockCameraDistance, o.tdLockCameraOffsetY};
  if (setCameraType) {
    if (!locked) {
      pivot.setPosition(_position);
      cam.setLocalPosition(freeLocal);
      pivot.lookAt(lookPoint);
    } else {
      pivot.setPosition(above);
      cam.setLocalPosition(lockedLocal);
    }
  } else {
    node().setParent(nullptr);
    if (!locked) {
      pivot.setPosition(_position);
      MoveCameraToTargetPosition(pivot.transformPoint(freeLocal), Quaternion::identity(), false);
      pivot.lookAt(lookPoint);
      cam.setEulerAngles(pivot.eulerAngles());
    } else {
      pivot.setPosition(above);
      MoveCameraToTargetPosition(pivot.transformPoint(lockedLocal), Quaternion::identity(), false);
      cam.setEulerAngles({o.tdLockCameraAngle, 0, 0});
      pivot.setEulerAngles(Vector3::zero());
    }
  }

  if (!BodyLookAt) return;
  Transform& look = BodyLookAt->transform();
  const Vector3 hips = hipsOf(c);
  if (!locked) {
    const Vector3 pivotAt = pivot.position();
    look.setPosition({pivotAt.x, hips.y, pivotAt.z});
    look.rotateAround(headOf(c), Vector3::up(), 180);
    bodyLookAtPosition = _position;
    return;
  }

  // Locked: the character aims at a point chosen by the stick, a touch or the cursor.
  const float h = c.defaultHeight > 0 ? c.defaultHeight : hips.y - at.y;
  if (c.isPause || cameraPause) return;
  if (useGamepad || OnPhoneOrMobileDebug()) {
    GetMouseAxis();
    const Vector2 a = (GamePadAxis * 100).normalized();
    // Any push sets the direction; a released stick keeps the last one.
    if (a.magnitude() > 0.9f) LastGamepadAxis = a;
    look.setPosition(Vector3{at.x, floorHeight + h, at.z} + Vector3{LastGamepadAxis.x, 0, LastGamepadAxis.y} * 5);
    return;
  }
  if (!Camera) return;
  auto& physics = world().service<engine::PhysicsWorld>();
  RaycastHit hit;
  if (physics.raycast(cam.position(), cam.forward(), hit, 100, Helper::LayerMask()))
    cameraDistanse = hit.distance - h;
  else
    cameraDistanse = Vector3::distance(hips, cam.position());
  Vector2 mouse = world().input().mousePosition();
  if (const auto& cursor = p.CursorImage) {
    // The cursor image hangs from its hotspot: aim at its middle.
    mouse.x += cursor->height() / 2.0f;
    mouse.y -= cursor->width() / 2.0f;
  }
  Vector3 point = Camera->screenToWorldPoint({mouse.x, mouse.y, cameraDistanse});
  if (p.lookAtCursor) {
    // (Melee weapons and bare hands keep the plane point, with weapons and the inventory.)
    if (physics.raycast(Camera->screenPointToRay({mouse.x, mouse.y, 0}), hit, 1000, Helper::LayerMask())) {
      // A character under the cursor is aimed at by its feet's height, like the ground.
      const Transform* hitTransform = hit.transform();
      const engine::Node* root = hitTransform ? &hitTransform->root()->node() : nullptr;
      const bool isCharacter = root && root->get<Scripts::Controller>();
      point = {hit.point.x, isCharacter ? root->transform().position().y : hit.point.y, hit.point.z};
    }
  }
  const float speed = (std::fabs(point.y - look.position().y) > 1 ? 5.0f : 100.0f) * p.tdXMouseSensitivity * dt;
  look.setPosition(Vector3::moveTowards(look.position(), point, speed));
}

// ---- G3: first person ----

Vector2 CameraController::FPLookStep() {
  if (OnPhoneOrMobileDebug()) {
    Scripts::UIManager* ui = Controller->UIManager.get();
    const InputHelper::MobileStick stick = ui ? ui->CameraStick() : InputHelper::MobileStick{};
    InputHelper::CheckTouchCamera(touchId, touchLook_, *Controller, ui ? &stick : nullptr);
    return touchLook_ * 5;
  }
  Vector2 stick;
  if (GamepadLookDeflected(stick)) {
    const float s = AimCamera ? 4.0f : 2.0f;
    return {2 * stick.x / s, 2 * stick.y / s};
  }
  const engine::Input& in = world().input();
  // No device, no step: the camera never keeps turning on a stale step.
  return in.mousePresent() ? in.mouseDelta() / 10 : Vector2::zero();
}

void CameraController::FPCameraUpdate(float dt) {
  Scripts::Controller& c = *Controller;
  const auto& p = c.CameraParameters;
  Transform& pivot = MainCamera->transform();

  // 1. Kept for going back to the orbit views.
  mouseY = 0;
  if (p.alwaysTPAimMode && body) {
    const float pitch = body->transform().localEulerAngles().x;
    mouseY = pitch > 180 ? pitch - 360 : pitch;
  }
  mouseX = pivot.eulerAngles().y;
  const Quaternion q0 = Quaternion::euler(targetDirection.x, targetDirection.y, 0);

  // 2. The look step.
  if (!(c.isPause || cameraPause || !c.ActiveCharacter)) {
    const ProjectSettings* settings = c.projectSettings.get();
    Vector2 step = FPLookStep();
    // A stopped level's pointer is for its panels (see GetMouseAxis).
    if (world().time().timeScale == 0) step = Vector2::zero();
    step = {step.x * currentSensitivityX / 10 * p.fpXSmooth, step.y * currentSensitivityY / 10 * p.fpYSmooth};
    if (settings && settings->invertAxes[2]) step.x = -step.x;
    if (settings && settings->invertAxes[3]) step.y = -step.y;
    mouseDelta = step;
    _smoothMouse.x = engine::mathf::lerp(_smoothMouse.x, step.x, 1 / p.fpXSmooth);
    _smoothMouse.y = engine::mathf::lerp(_smoothMouse.y, step.y, 1 / p.fpYSmooth);
    _mouseAbsolute += _smoothMouse;
  }

  // 3. Pitch stays within the limits; yaw turns freely.
  _mouseAbsolute.y = engine::mathf::clamp(_mouseAbsolute.y, minMouseAbsolute, maxMouseAbsolute);

  // 4.
  desiredRotation = Quaternion::angleAxis(_mouseAbsolute.x, Vector3::up()) *
                    Quaternion::angleAxis(-_mouseAbsolute.y, q0 * Vector3::right()) * q0;

  engine::Node* spine = body.get();
  const Transform& anchor = CameraPosition->transform();
  // 5. Travelling into first person: the camera flies to the anchor.
  if (!setCameraType) {
    // A deep aim keeps looking where the third-person view did: the look angles make up the
    // difference from the upper body's own aim.
    _mouseAbsolute = isDeepAimEnabled ? Vector2{engine::mathf::deltaAngle(targetDirection.y, deepAimLook_.y),
                                                engine::mathf::deltaAngle(deepAimLook_.x, targetDirection.x)}
                                      : Vector2::zero();
    if (c.isCrouch) _mouseAbsolute.x = -17;
    if (spine) spine->transform().setRotation(desiredRotation);
    c.TopBodyOffset();
    c.CharacterRotation();
    const Vector3 e = anchor.eulerAngles();
    MoveCameraToTargetPosition(anchor.position(), Quaternion::euler(e.x, e.y, 0) * desiredRotation, true);
    return;
  }

  // 6. The view turns the upper body with it.
  pivot.setRotation(desiredRotation);
  if (spine) spine->transform().setRotation(pivot.rotation());
  c.TopBodyOffset();
  c.CharacterRotation();

  // 7.
  const bool holdsWeapon = c.inventoryManager && c.inventoryManager->hasAnyWeapon;
  if (c.AdjustmentScene && !holdsWeapon) {
    pivot.setPosition(anchor.position());
    return;
  }
  // 8, 9.
  if (c.node().activeInHierarchy()) HeadBobbing(dt);
  pivot.setPosition(anchor.position());
}

}  // namespace Brantwell::QFX::Scripts
