// The camera rig's creation, initialisation, frame step (offsets and field of view), Reset,
// camera travel between views, orbit input, sensitivities, view animation flags and head
// bobbing. Placement after the frame is in CameraControllerViews.cpp.
#include "camera/CameraController.h"

#include <cmath>

#include "character/Controller.h"
#include "character/FixedTouchField.h"
#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::mathf::lerp;

namespace {

// Lets a list of optional widgets be written in one go: an empty reference becomes a null node,
// which the loop skips.
template <class T>
engine::Node* nodeOf(const engine::Ref<T>& r) {
  return r ? &r->node() : nullptr;
}

}  // namespace

// ---- creation and initialisation ----

void CameraController::onCreate() {
  // Taken from the rig's own node. It can be null, which is why later uses test it.
  Camera = node().get<engine::Camera>();
  if (!Controller) {
    // Without its character the rig has nothing to follow: it says so once and stays still.
    life_.inert = true;
    engine::Log::error("Disconnect between camera and controller");
    engine::Log::debuggerPause();
    return;
  }
  // The pivot that the camera hangs under. InitializeParameters makes the same test, so whichever
  // runs first creates it and the other reuses it.
  if (!MainCamera) MainCamera = world().createNode("Camera <-> " + Helper::CorrectName(Controller->node().name));
}

// Builds the rig around the Controller and opens the gate for onFrame. Helper nodes are created
// only when missing, so another call reuses them, but offsets, orbit angles and the normal field
// of view are taken afresh.
void CameraController::InitializeParameters() {
  if (life_.inert || !Controller) return;
  Scripts::Controller& c = *Controller;
  if (!MainCamera) MainCamera = world().createNode("Camera <-> " + Helper::CorrectName(c.node().name));
  auto& offset = CameraOffset;

  // 1. The overlay camera for layer 8, and the normal field of view.
  if (!layerCamera) {
    layerCamera = Helper::NewCamera("LayerCamera", &node(), "CameraController");
    layerCamera->node().setActive(false);
  }
  // This is the value that SetFieldOfView returns to after aiming, so it has to be read while the
  // camera is not zoomed in.
  if (Camera) normDepth = Camera->fieldOfView;
  // 2.
  if (Scripts::UIManager* ui = c.UIManager.get()) {
    for (engine::Node* n : {nodeOf(ui->CharacterUI.aimPlaceholder), nodeOf(ui->leftFillImageComponent),
                            nodeOf(ui->rightFillImageComponent)})
      if (n) n->setActive(false);
  }

  // 3. The unobstructed-position marker, and the camera under the pivot. Its real placement
  // follows in the first update.
  if (!preOcclededCamera) preOcclededCamera = world().createNode("preOclCamera", MainCamera.get());
  // As a child of the pivot, its local position is simply the camera offset, which Reset fills in
  // for third person.
  preOcclededCamera->transform().setLocalPosition(Vector3::zero());
  // Parented first, then placed: the position and rotation set next are world values, so the
  // pivot's own placement does not shift them.
  node().setParent(MainCamera.get());
  transform().setPosition(Vector3::zero());
  transform().setRotation(Quaternion::identity());

  // 4. The upper-body bone and the aim point.
  body = c.BodyObjects.TopBody;
  if (!BodyLookAt) BodyLookAt = world().createNode("BodyLookAt");

  // 5.
  const Vector3 forward = c.transform().forward();
  // The character's facing on the ground plane, x and z, serves as the last stick direction until
  // a stick gives one.
  LastGamepadAxis = {forward.x, forward.z};
  const Vector3 pivotAngles = MainCamera->transform().localEulerAngles();
  targetDirection = {pivotAngles.x, pivotAngles.y};

  // 6. Always-aim mode keeps the aiming offsets as its normal ones.
  if (c.CameraParameters.alwaysTPAimMode) {
    // Has to come before the copies below. With both sets equal, SetOffsets then eases towards the
    // same sideways and height offsets whether aiming or not.
    offset.normCameraOffsetX = offset.aimCameraOffsetX;
    offset.normCameraOffsetY = offset.aimCameraOffsetY;
  }
  // The working values start on their targets, so the first frames do not ease in from somewhere
  // else.
  offset.tpCameraOffsetX = offset.normCameraOffsetX;
  offset.tpCameraOffsetY = offset.normCameraOffsetY;
  offset.Distance = offset.normDistance;

  // 7.
  engine::Node* head = c.BodyObjects.Head.get();
  // Without a head bone the character's own position is used.
  _position = head ? head->transform().position() : c.transform().position();

  // 8. The first-person anchor rides on the head.
  if (CameraPosition) {
    if (head) {
      // The parent changes before the local values are written, so that these are measured from
      // the head bone.
      CameraPosition->setParent(head);
      CameraPosition->transform().setLocalPosition(offset.cameraObjPos);
      CameraPosition->transform().setLocalEulerAngles(offset.cameraObjRot);
    }
  } else {
    engine::Log::error("<color=red>Missing component</color>: [Camera position]");
    engine::Log::debuggerPause();
  }

  // 9. First person does not see its own head; the aim camera never sees the character.
  if (c.TypeOfCamera == CameraType::FirstPerson) HeadOnCameras(false);
  if (AimCamera) {
    Helper::CameraExtensions::LayerCullingHide(*AimCamera, "Character");
    // The aim camera starts inactive, after its culling has been set.
    AimCamera->node().setActive(false);
  }

  // 10.
  SetAnimVariables();
  // Marks the camera as arrived in its view, the same state MoveCameraToTargetPosition reaches at
  // the end of a journey.
  setCameraType = true;

  // 11. The orbit starts behind the character, as it stands.
  if (c.TypeOfCamera == CameraType::FirstPerson) {
    mouseX = mouseY = 0;
  } else {
    // The turn about y becomes mouseX and the tilt about x becomes mouseY, the same pairing
    // GetMouseAxis adds to.
    const Vector3 local = c.transform().localEulerAngles();
    mouseX = local.y;
    mouseY = local.x;
    if (c.TypeOfCamera == CameraType::TopDown) BodyLookAt->transform().setPosition(c.transform().position());
  }
  // 12.
  if (c.UIManager && c.UIManager->CharacterUI.aimPlaceholder)
    c.UIManager->CharacterUI.aimPlaceholder->color = engine::Color{1, 1, 1, 0};

  // The held weapon replaces these when the inventory hands one over; until then the
  // character's own values make first person bob.
  if (currentCurve.keys.empty()) InitializeHeadBobbingValues(nullptr);

  // onFrame does nothing before this is set. Reset follows because it needs the offsets, the view
  // type and the marker prepared above.
  life_.initialized = true;
  // 13.
  Reset();
}

// ---- B: every frame ----

void CameraController::onFrame() {
  // Covers the rig without a character too: InitializeParameters leaves early for it, so the flag
  // stays false.
  if (!life_.initialized || !Controller) return;
  Scripts::Controller& c = *Controller;
  const float dt = world().time().frameDelta;

  // 1.
  if (!c.ActiveCharacter && AimCamera) AimCamera->setEnabled(false);
  // 2.
  if (c.projectSettings) InputHelper::CheckGamepad(useGamepad, *c.projectSettings);
  // 3.
  ControlCrosshair();

  // 4, 5. Aiming in a third person that emulates top-down leaves the offsets alone.
  if (!(isCameraAimEnabled && EmulatingTopDown())) {
    SetOffsets(dt);
    // In the adjustment scene Reset runs every frame, so offsets changed there show at once
    // instead of only while the distance moves.
    if (c.AdjustmentScene) Reset();
  }

  // 6.
  if (layerCamera && Camera) layerCamera->fieldOfView = Camera->fieldOfView;
  if (cameraDebug) Reset();
  // Taken after the possible Resets above, so it matches the offset this frame settled on.
  desiredOffsetX = currentOffsetX;

  // 7, 8.
  if (!Camera) return;
  // The adjustment scene uses a fixed pace of 15 and changes the field of view only in third
  // person; elsewhere the weapon sets the pace.
  if (!c.AdjustmentScene) {
    SetFieldOfView(dt);
  } else if (c.TypeOfCamera == CameraType::ThirdPerson) {
    Camera->fieldOfView =
        lerp(Camera->fieldOfView, isCameraAimEnabled ? c.CameraParameters.tpAimDepth : normDepth, dt * 15);
  }
}

// Eases the working offsets and the distance towards the aiming or the normal set. Each call
// covers a share of what is left, so the movement starts fast and slows down: at 60 frames a
// second, dt * 5 is about 0.083 of the gap.
void CameraController::SetOffsets(float dt) {
  auto& o = CameraOffset;
  float targetDistance;
  if (isCameraAimEnabled) {
    // Within 0.1 of the target the value is left where it is. The way back below uses a finer
    // 0.01, so the normal view is met more closely.
    if (std::fabs(o.tpCameraOffsetX - o.aimCameraOffsetX) > 0.1f) o.tpCameraOffsetX = lerp(o.tpCameraOffsetX, o.aimCameraOffsetX, dt * 5);
    if (std::fabs(o.tpCameraOffsetY - o.aimCameraOffsetY) > 0.1f) o.tpCameraOffsetY = lerp(o.tpCameraOffsetY, o.aimCameraOffsetY, dt * 5);
    targetDistance = o.aimDistance;
  } else {
    if (std::fabs(o.tpCameraOffsetX - o.normCameraOffsetX) > 0.01f)
      o.tpCameraOffsetX = lerp(o.tpCameraOffsetX, o.normCameraOffsetX, dt * 5);
    if (std::fabs(o.tpCameraOffsetY - o.normCameraOffsetY) > 0.01f)
      o.tpCameraOffsetY = lerp(o.tpCameraOffsetY, o.normCameraOffsetY, dt * 5);
    targetDistance = o.normDistance;
  }
  // At 60 frames a second dt * 10 is about 0.167, so a gap of 2 shrinks to about 1.67 in one
  // frame. Reset then copies distance and offsets into the current values; once the gap is 0.1 or
  // less, neither step runs.
  if (std::fabs(o.Distance - targetDistance) > 0.1f) {
    o.Distance = lerp(o.Distance, targetDistance, dt * 10);
    Reset();
  }
}

// Zooms towards the field of view the present view and aim state call for, and switches the aim
// textures along with it.
void CameraController::SetFieldOfView(float dt) {
  Scripts::Controller& c = *Controller;
  const auto& p = c.CameraParameters;
  // The held weapon's aiming speed sets the pace; bare hands use 10.
  const WeaponController* weapon = c.inventoryManager ? c.inventoryManager->WeaponController.get() : nullptr;
  const float speed = weapon ? weapon->aimingSpeed * 10 : 10;
  // Counted before the early returns, so the time goes on in every view.
  enableAimTextureTimeout += dt;
  // Aiming from above changes neither the zoom nor the aim textures.
  if (isCameraAimEnabled && c.TypeOfCamera == CameraType::TopDown) return;
  if (isCameraAimEnabled && c.TypeOfCamera == CameraType::FirstPerson) {
    // With an aimingSpeed of 1 the speed is 10: at 60 frames a second a change from 60 to 42
    // degrees begins with a step of 3.
    Camera->fieldOfView = lerp(Camera->fieldOfView, p.fpAimDepth, speed * dt);
    EnableAimTextures(dt, speed);
    return;
  }
  const bool tp = c.TypeOfCamera == CameraType::ThirdPerson;
  // The normal view is the fallback. Third person takes the aiming depth while aiming or in
  // always-aim mode, but an aim that emulates top-down keeps the normal one.
  float target = normDepth;
  if (tp && isCameraAimEnabled) target = EmulatingTopDown() ? normDepth : p.tpAimDepth;
  else if (tp && c.isAlwaysTpAimEnabled) target = p.tpAimDepth;
  Camera->fieldOfView = lerp(Camera->fieldOfView, target, speed * dt);
  // Reached by every case except top-down and first-person aiming, so aim textures also go when
  // the player stops aiming in first person.
  DisableAimTextures();
}

// ---- D ----

void CameraController::Reset() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  const auto& o = CameraOffset;
  switch (c.TypeOfCamera) {
    case CameraType::TopDown:
      HeadOnCameras(true);
      // Top-down uses its X sensitivity for both axes and does not go through SetSensitivity.
      currentSensitivityX = currentSensitivityY = c.CameraParameters.tdXMouseSensitivity;
      break;
    case CameraType::FirstPerson:
      SetSensitivity();
      // The head is not touched here: InitializeParameters and the end of a camera journey hide it
      // for first person.
      break;
    case CameraType::ThirdPerson:
      SetSensitivity();
      HeadOnCameras(true);
      // A third person that emulates top-down keeps its distance and offsets as they are.
      if (!c.emulateTDModeLikeTP) {
        // Current and desired values are set together, so no difference is left between them to be
        // eased out.
        currentDistance = desiredDistance = o.Distance;
        currentOffsetX = desiredOffsetX = o.tpCameraOffsetX;
        currentOffsetY = o.tpCameraOffsetY;
        if (preOcclededCamera)
          preOcclededCamera->transform().setLocalPosition({o.tpCameraOffsetX, o.tpCameraOffsetY, o.Distance});
      }
      break;
  }
}

// Picks the sensitivities for the aim state at the moment of the call, so it has to run again when
// aiming starts or stops. Anything but third person takes the first-person values, which is why
// Reset handles top-down itself.
void CameraController::SetSensitivity() {
  if (!Controller) return;
  const Scripts::Controller& c = *Controller;
  const auto& p = c.CameraParameters;
  if (c.TypeOfCamera == CameraType::ThirdPerson) {
    const bool aim = isCameraAimEnabled || c.isAlwaysTpAimEnabled;
    currentSensitivityX = aim ? p.tpAimXMouseSensitivity : p.tpXMouseSensitivity;
    currentSensitivityY = aim ? p.tpAimYMouseSensitivity : p.tpYMouseSensitivity;
    return;
  }
  if (!isCameraAimEnabled) {
    currentSensitivityX = p.fpXMouseSensitivity;
    currentSensitivityY = p.fpYMouseSensitivity;
    return;
  }
  // Looking through a full-screen aim texture turns ten times slower.
  const WeaponController* weapon = c.inventoryManager ? c.inventoryManager->WeaponController.get() : nullptr;
  // For example, an aiming sensitivity of 5 becomes 0.5 behind the texture.
  const float divider = weapon && weapon->useAimTexture ? 10.0f : 1.0f;
  currentSensitivityX = p.fpAimXMouseSensitivity / divider;
  currentSensitivityY = p.fpAimYMouseSensitivity / divider;
}

// Matches the animator to the view: a flag for the view, layer weights, and currentAnimatorLayer,
// which has to name the layer that was given full weight.
void CameraController::SetAnimVariables() {
  if (!Controller || !Controller->anim) return;
  Scripts::Controller& c = *Controller;
  engine::AnimController& anim = *c.anim;
  const bool holdsWeapon = c.inventoryManager && c.inventoryManager->hasAnyWeapon;
  if (c.TypeOfCamera == CameraType::FirstPerson) {
    anim.setBool("FPS", true);
    // Layers 2 and 3 are silenced so that layer 1 alone shapes the first-person pose.
    anim.setLayerWeight(2, 0);
    anim.setLayerWeight(3, 0);
    anim.setLayerWeight(1, 1);
    c.currentAnimatorLayer = 1;
    return;
  }
  anim.setBool(c.TypeOfCamera == CameraType::ThirdPerson ? "TPS" : "TDS", true);
  // Without a weapon the weights and currentAnimatorLayer stay as they were.
  if (holdsWeapon) {
    anim.setLayerWeight(2, 1);
    anim.setLayerWeight(1, 0);
    c.currentAnimatorLayer = 2;
  }
}

// ---- E ----

void CameraController::MoveCameraToTargetPosition(const Vector3& position, const Quaternion& rotation,
                                                  bool includeRotation) {
  // Makes one step of the journey between views, so it has to be called every frame until
  // setCameraType turns true on arrival.
  if (!Controller || !MainCamera) return;
  Scripts::Controller& c = *Controller;
  const float dt = world().time().frameDelta;
  const float switchSpeed = c.CameraParameters.switchCameraSpeed;
  float a = 2;
  if (!(c.TypeOfCamera == CameraType::TopDown || EmulatingTopDown() || c.PreviousTypeOfCamera == CameraType::TopDown)) {
    const bool walking = c.anim && c.anim->getBool("Move");
    // A moving character takes the target along, so the camera speeds up: factor 1 standing, 2
    // walking, 4 sprinting or jumping. With a switchCameraSpeed of 6 at 60 frames a second, that
    // is 0.1, 0.2 or 0.4 a step. Journeys to or from top-down keep 2.
    a = !walking ? 1.0f : (c.isSprint || c.isJump) ? 4.0f : 2.0f;
  }
  engine::Transform& t = transform();
  // moveTowards stops at the target, so a long frame cannot overshoot it.
  const Vector3 next = Vector3::moveTowards(t.position(), position, a * switchSpeed * dt);
  if (!Helper::ReachedPositionAndRotation(next, position, 0.1f)) {
    t.setPosition(next);
    if (includeRotation) t.setRotation(Quaternion::rotateTowards(t.rotation(), rotation, switchSpeed * dt));
    return;
  }
  // Within 0.1 the camera jumps the rest of the way; otherwise a target that keeps moving could
  // hold the journey open.
  t.setPosition(position);
  setCameraType = true;
  if (includeRotation) {
    // The camera is detached first, so that placing the pivot does not drag it along, and is hung
    // under the pivot again afterwards.
    node().setParent(nullptr);
    MainCamera->transform().setPositionAndRotation(position, rotation);
  }
  node().setParent(MainCamera.get());
  // The head is hidden only on arrival, so the character looks whole while the camera is still
  // outside it.
  if (c.TypeOfCamera == CameraType::FirstPerson) HeadOnCameras(false);
}

// ---- F ----

void CameraController::GetMouseAxis() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  // When paused or inactive, the angles keep their last values and no device is read here.
  if (c.isPause || cameraPause || !c.ActiveCharacter) return;
  const auto& p = c.CameraParameters;
  const ProjectSettings* settings = c.projectSettings.get();
  // Entries 2 and 3 invert the look axes for gamepad and mouse; the touch paths do not use them.
  // Without settings nothing is inverted.
  const bool invertX = settings && settings->invertAxes[2], invertY = settings && settings->invertAxes[3];
  const bool topDown = c.TypeOfCamera == CameraType::TopDown;
  // While the level is stopped (its start, pause, win and loss panels, the inventory screen) the
  // pointer and sticks are for the panels: the devices are still read, so nothing jumps when
  // play resumes, but the view does not turn.
  const bool stopped = world().time().timeScale == 0;

  if (OnPhoneOrMobileDebug()) {
    Scripts::UIManager* ui = c.UIManager.get();
    if (topDown && p.lockCamera) {
      // The locked view aims with the HUD's camera stick, on the right half.
      if (ui) {
        // The call needs this output, but only the stick direction is used here.
        bool pushed = false;
        InputHelper::CheckMobileJoystick(ui->CameraStick(), touchId, MobileTouchjPointA, MobileTouchjPointB,
                                         mobileCameraStickDirection, pushed, c);
      }
      GamePadAxis = stopped ? Vector2::zero() : mobileCameraStickDirection;
    } else {
      // Without a UI a null pointer is passed, so the touch look is told of no stick.
      const InputHelper::MobileStick stick = ui ? ui->CameraStick() : InputHelper::MobileStick{};
      InputHelper::CheckTouchCamera(touchId, touchLook_, c, ui ? &stick : nullptr);
      // The delta is doubled and scaled: a touch move of 3 with a sensitivity of 0.5 adds 3 to the
      // angle at the end of this method.
      TPmouseDelta = stopped ? Vector2::zero()
                             : Vector2{touchLook_.x * 2 * currentSensitivityX, touchLook_.y * 2 * currentSensitivityY};
    }
  } else {
    Vector2 stick;
    if (stopped) {
      // Neither the mouse nor the stick turns the view.
    } else if (GamepadLookDeflected(stick)) {
      // A deflected gamepad stick takes the frame and the mouse is not read. Full deflection at
      // sensitivity 4 gives an axis of 4, and half of it, 2, goes into mouseX.
      GamePadAxis = {stick.x * currentSensitivityX, stick.y * currentSensitivityY};
      if (invertX) GamePadAxis.x = -GamePadAxis.x;
      if (invertY) GamePadAxis.y = -GamePadAxis.y;
      mouseX += GamePadAxis.x * 0.5f;
      // Subtracted, so a positive Y lowers mouseY. Top-down turns only about the vertical, so it
      // skips the tilt.
      if (!topDown) mouseY -= GamePadAxis.y * 0.5f;
    } else {
      const engine::Input& in = world().input();
      const Vector2 d = in.mousePresent() ? in.mouseDelta() : Vector2::zero();
      // The division brings mouse counts down to angles: a move of 10 at sensitivity 4 adds 2.
      mouseX += (invertX ? -d.x : d.x) * currentSensitivityX / 20;
      if (!topDown) mouseY -= (invertY ? -d.y : d.y) * currentSensitivityY / 20;
    }
    // Off the phone the on-screen camera stick has no use. Only parts that are still active are
    // switched off, so later frames cause no further changes.
    if (Scripts::UIManager* ui = c.UIManager.get()) {
      for (engine::Node* part : {ui->cameraStick.get(), ui->cameraStickOutline.get()})
        if (part && part->activeSelf()) part->setActive(false);
    }
  }
  mouseX += TPmouseDelta.x;
  if (!topDown) mouseY -= TPmouseDelta.y;
  // The limits are named after the X axis because mouseY is the tilt about it. They are applied in
  // every view, after all sources have been added.
  mouseY = Helper::ClampAngle(mouseY, p.tpXLimitMin, p.tpXLimitMax);
}

// ---- H: head bobbing ----

void CameraController::InitializeHeadBobbingValues(const CharacterHelper::BobbingValues* weaponValues) {
  // A weapon's own values win unless it asks for the common ones. With neither a weapon nor a
  // Controller, the present values stay.
  if (weaponValues && !weaponValues->useCommonParameters)
    currentBobbingValues = *weaponValues;
  else if (Controller)
    currentBobbingValues = Controller->CameraParameters.bobbingValues;
  SetBoobingValues(currentBobbingValues.bobbingAmplitude, currentBobbingValues.bobbingDuration);
  // The curves have just been rebuilt, so both are set to the new idle one. Being equal, they let
  // HeadBobbing play on instead of easing between old and new.
  currentCurve = newCurve = fpIdleCurve;
}

// Builds four swings from one amplitude and duration. With amplitude 3 and duration 2, idle goes
// -1, 1, -1 at times 0, 2, 4; walking -3, 3, -3 at 0, 1, 2; running -4.5, 4.5, -4.5 at 0, 0.5, 1;
// crouching -1.5, 1.5, -1.5 at 0, 1, 2. First and last values match, so a repeat does not jump.
void CameraController::SetBoobingValues(float amplitude, float duration) {
  const float a = amplitude, d = duration;
  fpIdleCurve = engine::Curve({{0, -a / 3}, {d, a / 3}, {2 * d, -a / 3}});
  fpWalkCurve = engine::Curve({{0, -a}, {d / 2, a}, {d, -a}});
  fpRunCurve = engine::Curve({{0, -1.5f * a}, {d / 4, 1.5f * a}, {d / 2, -1.5f * a}});
  fpCrouchCurve = engine::Curve({{0, -a / 2}, {d / 2, a / 2}, {d, -a / 2}});
}

namespace {

// Exact comparison of floats works here because currentCurve is set by copying one of the same
// curves, not by computing it again.
bool sameKeys(const engine::Curve& a, const engine::Curve& b) {
  if (a.keys.size() != b.keys.size()) return false;
  for (size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i].time != b.keys[i].time || a.keys[i].value != b.keys[i].value) return false;
  return true;
}

}  // namespace

// Turns the camera by the bobbing value on top of the head anchor's angles. bobbingTime is wrapped
// and set here but not advanced. The guard asks for two keys because the next-to-last one is read
// below.
void CameraController::HeadBobbing(float dt) {
  if (!Controller || !CameraPosition || currentCurve.keys.size() < 2 || newCurve.keys.empty()) return;
  Scripts::Controller& c = *Controller;
  const auto& keys = currentCurve.keys;

  // 1. A new curve is chosen once the current one is past its next-to-last key.
  if (bobbingTime > keys[keys.size() - 2].time) {
    // Movement is judged by the animator's own axes, and values up to 0.3 still count as standing.
    const bool moving = c.anim && (std::fabs(c.anim->getFloat("Horizontal")) > 0.3f ||
                                   std::fabs(c.anim->getFloat("Vertical")) > 0.3f);
    // Crouching is tested before sprinting, so it wins when both flags are set.
    if (!moving) newCurve = fpIdleCurve;
    else if (c.isCrouch) newCurve = fpCrouchCurve;
    else if (c.isSprint) newCurve = fpRunCurve;
    else newCurve = fpWalkCurve;
  }

  const float aimDivider = isCameraAimEnabled ? 1.5f : 1.0f;
  auto apply = [&](float value) {
    // The angles are read afresh from the anchor on each call, so the swing does not add up from
    // frame to frame. Roll is set to zero before the chosen axis is changed.
    const Vector3 anchor = CameraPosition->transform().eulerAngles();
    Vector3 angles{anchor.x, anchor.y, 0};
    angles[static_cast<int>(currentBobbingValues.bobbingRotationAxis)] -= value;
    transform().setEulerAngles(angles);
  };

  // The flag matters as well as the keys: once a change has begun it is eased to its end, even if
  // the chosen curve turns back into the current one.
  if (sameKeys(newCurve, currentCurve) && canUseNewBobbingCurve) {
    // 2. Playing on: the curve repeats from its first key.
    if (bobbingTime > currentCurve.keys.back().time) bobbingTime = currentCurve.keys.front().time;
    bobbingValue = currentCurve.evaluate(bobbingTime) / aimDivider;
    apply(bobbingValue);
    return;
  }
  // 3. Changing curve: ease into the new curve's middle key, then play it from there.
  const engine::Keyframe middle = newCurve.keys[newCurve.keys.size() / 2];
  // For these three-key curves the middle key is the peak, for example 3 for a walk of amplitude
  // 3.
  const float b = newCurve.evaluate(middle.time);
  bobbingValue = lerp(bobbingValue, b, dt * 10);
  apply(bobbingValue / aimDivider);
  canUseNewBobbingCurve = false;
  // Easing only closes in on the peak, so being within 0.01 counts as there. Time is set to the
  // middle key, so playing starts from the value just reached.
  if (std::fabs(bobbingValue - b) < 0.01f) {
    canUseNewBobbingCurve = true;
    currentCurve = newCurve;
    bobbingTime = middle.time;
  }
}

// ---- small helpers ----

void CameraController::HeadOnCameras(bool show) {
  // All three cameras change together, so the head does not show in one and vanish in another. Any
  // of them may be missing.
  for (engine::Camera* cam : {Camera.get(), AimCamera.get(), layerCamera.get()}) {
    if (!cam) continue;
    if (show) Helper::CameraExtensions::LayerCullingShow(*cam, "Head");
    else Helper::CameraExtensions::LayerCullingHide(*cam, "Head");
  }
}

// True on a phone, or elsewhere when the project settings ask for mobile controls, so the touch
// paths can be tried without one.
bool CameraController::OnPhoneOrMobileDebug() const {
  if (world().platform() == engine::Platform::Phone) return true;
  return Controller && Controller->projectSettings && Controller->projectSettings->mobileDebug;
}

// Each axis has a dead zone of 0.1, so a stick resting slightly off centre does not take over from
// the mouse. The stick value is written even when the answer is false, so callers should use it
// only on true.
bool CameraController::GamepadLookDeflected(Vector2& stick) const {
  if (!Controller || !Controller->projectSettings || !world().input().padConnected()) return false;
  stick = Controller->projectSettings->GamepadStick(ProjectSettings::kStickCamera).ReadValue();
  return std::fabs(stick.x) > 0.1f || std::fabs(stick.y) > 0.1f;
}

// The flag counts only in third person; in other views it has no effect here, even if it is set.
bool CameraController::EmulatingTopDown() const {
  return Controller && Controller->TypeOfCamera == CameraType::ThirdPerson && Controller->emulateTDModeLikeTP;
}

// ---- description ----

BR_DESCRIBE(CameraController) {
  using C = CameraController;
  // Each entry ties a name to a member. The name is separate text, so renaming the member in C++
  // does not change it, and whoever looks a field up by name depends on the spelling given here.
  // The internal touchLook_ and life_ are not listed.
  d.field("CameraOffset", &C::CameraOffset);
  d.field("Controller", &C::Controller);
  d.field("Mouse_Fixed", &C::Mouse_Fixed);
  d.field("CameraPosition", &C::CameraPosition);
  d.field("layerCamera", &C::layerCamera);
  d.field("CrosshairOffsetX", &C::CrosshairOffsetX);
  d.field("CrosshairOffsetY", &C::CrosshairOffsetY);
  d.field("maxMouseAbsolute", &C::maxMouseAbsolute);
  d.field("minMouseAbsolute", &C::minMouseAbsolute);
  d.field("cameraMovementDistance", &C::cameraMovementDistance);
  d.field("cameraDistanse", &C::cameraDistanse);
  d.field("isCameraAimEnabled", &C::isCameraAimEnabled);
  d.field("isDeepAimEnabled", &C::isDeepAimEnabled);
  d.field("cameraDebug", &C::cameraDebug);
  d.field("setCameraType", &C::setCameraType);
  d.field("canUseCursorInPause", &C::canUseCursorInPause);
  d.field("cameraPause", &C::cameraPause);
  d.field("cameraOcclusion", &C::cameraOcclusion);
  d.field("Camera", &C::Camera);
  d.field("AimCamera", &C::AimCamera);
  d.field("targetDirection", &C::targetDirection);
  d.field("_mouseAbsolute", &C::_mouseAbsolute);
  d.field("_smoothMouse", &C::_smoothMouse);
  d.field("desiredCameraPosition", &C::desiredCameraPosition);
  d.field("desiredBodyLookAtPosition", &C::desiredBodyLookAtPosition);
  d.field("_position", &C::_position);
  d.field("bodyLookAtPosition", &C::bodyLookAtPosition);
  d.field("mouseDelta", &C::mouseDelta);
  d.field("TPmouseDelta", &C::TPmouseDelta);
  d.field("currentCrosshairPositions", &C::currentCrosshairPositions);
  d.field("GamePadAxis", &C::GamePadAxis);
  d.field("LastGamepadAxis", &C::LastGamepadAxis);
  d.field("desiredRotation", &C::desiredRotation);
  d.field("preOcclededCamera", &C::preOcclededCamera);
  d.field("MainCamera", &C::MainCamera);
  d.field("BodyLookAt", &C::BodyLookAt);
  d.field("body", &C::body);
  d.field("currentSensitivityX", &C::currentSensitivityX);
  d.field("currentSensitivityY", &C::currentSensitivityY);
  d.field("mouseX", &C::mouseX);
  d.field("mouseY", &C::mouseY);
  d.field("velX", &C::velX);
  d.field("velY", &C::velY);
  d.field("velZ", &C::velZ);
  d.field("normDepth", &C::normDepth);
  d.field("currentDistance", &C::currentDistance);
  d.field("currentOffsetX", &C::currentOffsetX);
  d.field("currentOffsetY", &C::currentOffsetY);
  d.field("desiredDistance", &C::desiredDistance);
  d.field("desiredOffsetX", &C::desiredOffsetX);
  d.field("floorHeight", &C::floorHeight);
  d.field("bobbingTime", &C::bobbingTime);
  d.field("bobbingValue", &C::bobbingValue);
  d.field("enableAimTextureTimeout", &C::enableAimTextureTimeout);
  d.field("crosshairMultiplier", &C::crosshairMultiplier);
  d.field("mobileCameraStickDirection", &C::mobileCameraStickDirection);
  d.field("MobileTouchjPointA", &C::MobileTouchjPointA);
  d.field("MobileTouchjPointB", &C::MobileTouchjPointB);
  d.field("cursorImageHasChanged", &C::cursorImageHasChanged);
  d.field("useGamepad", &C::useGamepad);
  d.field("canUseNewBobbingCurve", &C::canUseNewBobbingCurve);
  d.field("currentCurve", &C::currentCurve);
  d.field("newCurve", &C::newCurve);
  d.field("fpIdleCurve", &C::fpIdleCurve);
  d.field("fpWalkCurve", &C::fpWalkCurve);
  d.field("fpRunCurve", &C::fpRunCurve);
  d.field("fpCrouchCurve", &C::fpCrouchCurve);
  d.field("currentBobbingValues", &C::currentBobbingValues);
  d.field("touchId", &C::touchId);
  // Methods are registered by name in the same way. HeadBobbing and MoveCameraToTargetPosition,
  // which take arguments, are not among them.
  d.method("InitializeParameters", &C::InitializeParameters);
  d.method("Reset", &C::Reset);
  d.method("GetMouseAxis", &C::GetMouseAxis);
  d.method("SetSensitivity", &C::SetSensitivity);
  d.method("SetAnimVariables", &C::SetAnimVariables);
  d.method("Aim", &C::Aim);
  d.method("DeepAim", &C::DeepAim);
  d.method("ReloadParameters", &C::ReloadParameters);
}

}  // namespace Brantwell::QFX::Scripts
