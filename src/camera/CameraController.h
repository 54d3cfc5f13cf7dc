#pragma once
// The character's camera rig: a pivot ("Camera <-> <name>") that orbits the character in third
// person and top-down and carries the camera object; an unobstructed-position marker
// ("preOclCamera") for wall avoidance; an aim point ("BodyLookAt") that the upper body turns
// toward; and in first person an anchor under the head bone (CameraPosition) with head bobbing.
// The component sits on the camera object, which the scene places under the character.
//
// One header; CameraController.cpp holds creation, initialisation, the frame step, Reset, camera
// travel, orbit input and bobbing; CameraControllerViews.cpp places the camera in each view
// after the frame (it makes the physics queries).
#include <array>
#include <vector>

#include "character/CharacterHelper.h"
#include "engine/core/Component.h"
#include "engine/render/Curve.h"

namespace engine {
class Camera;
class Collider;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;
class FixedTouchField;
class WeaponController;

class CameraController : public engine::Component {
  BR_COMPONENT(CameraController)
 public:
  // ---- fields, in declaration order ----
  CharacterHelper::CameraOffset CameraOffset;
  engine::Ref<Scripts::Controller> Controller;
  // The game's touch-drag look field.
  engine::Ref<FixedTouchField> Mouse_Fixed;
  // First-person anchor; moved under the head bone at initialisation.
  engine::Ref<engine::Node> CameraPosition;
  // Overlay camera for layer 8, made at initialisation and kept inactive.
  engine::Ref<engine::Camera> layerCamera;
  // Crosshair position in top-down.
  float CrosshairOffsetX = 0, CrosshairOffsetY = 300;
  // First-person pitch limits (the character sets them from its own limits and middle angle).
  float maxMouseAbsolute = 0, minMouseAbsolute = 0;
  // Third-person orbit radius of the pivot (the character moves it between 5 and 7).
  float cameraMovementDistance = 5;
  // Locked top-down: distance from the camera to the aim plane.
  float cameraDistanse = 0;
  bool isCameraAimEnabled = false, isDeepAimEnabled = false;
  // Re-applies the offsets every frame, for tuning them live.
  bool cameraDebug = false;
  // The camera has arrived in the current view (false while it travels after a view change).
  bool setCameraType = false;
  bool canUseCursorInPause = false;
  // Look input paused while the inventory screen is open.
  bool cameraPause = false;
  // The third-person camera is pulled in by an obstacle.
  bool cameraOcclusion = false;
  engine::Ref<engine::Camera> Camera, AimCamera;
  // First-person base orientation (pitch, yaw).
  engine::Vector2 targetDirection;
  engine::Vector2 _mouseAbsolute, _smoothMouse;
  engine::Vector3 desiredCameraPosition, desiredBodyLookAtPosition, _position, bodyLookAtPosition;
  // First-person and third-person (touch) look steps.
  engine::Vector2 mouseDelta, TPmouseDelta;
  std::array<engine::Vector2, 5> currentCrosshairPositions{};
  // Right-stick look step; the locked top-down aim direction.
  engine::Vector2 GamePadAxis, LastGamepadAxis;
  engine::Quaternion desiredRotation;
  engine::Ref<engine::Node> preOcclededCamera, MainCamera, BodyLookAt, body;
  float currentSensitivityX = 0, currentSensitivityY = 0;
  // Third-person and top-down orbit yaw and pitch, degrees.
  float mouseX = 0, mouseY = 0;
  // Smoothing velocities of the pivot.
  float velX = 0, velY = 0, velZ = 0;
  // Normal field of view (the camera's own, taken at initialisation).
  float normDepth = 60;
  // Third-person camera local z and x, y in use, and their wall-avoidance targets.
  float currentDistance = 0, currentOffsetX = 0, currentOffsetY = 0, desiredDistance = 0, desiredOffsetX = 0;
  // Ground height under the hips.
  float floorHeight = 0;
  float bobbingTime = 0, bobbingValue = 0;
  float enableAimTextureTimeout = 0;
  float crosshairMultiplier = 1;
  engine::Vector2 mobileCameraStickDirection, MobileTouchjPointA, MobileTouchjPointB;
  bool cursorImageHasChanged = false, useGamepad = false, canUseNewBobbingCurve = false;
  // Head-bobbing curves: the one playing, the one chosen next, and one per posture.
  engine::Curve currentCurve, newCurve, fpIdleCurve, fpWalkCurve, fpRunCurve, fpCrouchCurve;
  CharacterHelper::BobbingValues currentBobbingValues;
  // Look finger, -1 none.
  int touchId = -1;
  // Two-entry buffer of the occlusion sphere test, so the test never allocates.
  std::array<engine::Collider*, 2> _occlusionCollisers{};

  // ---- operations ----
  // Once per character start: builds the rig's objects and puts the camera in the view.
  void InitializeParameters();
  // Takes the offsets, distances and sensitivities of the current view afresh.
  void Reset();
  // The bobbing values of the weapon (nullptr, or one that defers to the character's, takes
  // the character's own), and the curves built from them.
  void InitializeHeadBobbingValues(const CharacterHelper::BobbingValues* weaponValues);
  void SetBoobingValues(float amplitude, float duration);
  // One step of the camera's travel into a new view; on arrival the view counts as set.
  void MoveCameraToTargetPosition(const engine::Vector3& position, const engine::Quaternion& rotation,
                                  bool includeRotation);
  // Orbit input of third person and top-down: gamepad, mouse or touch.
  void GetMouseAxis();
  // Look sensitivity of the current view and aim state.
  void SetSensitivity();
  // Which view's animations play, and which upper-body layer carries the weapon.
  void SetAnimVariables();
  // Aiming on and off: third person toggles, first person leaves deep aim too; top-down keeps
  // its own aiming.
  void Aim();
  // A scope aim from third person: switches to first person for it (and back when it ends).
  void DeepAim();
  // After a movement-mode change: the view applied afresh, with the aim put away.
  void ReloadParameters();
  // The mouse cursor and the HUD's crosshair, every frame.
  void ControlCrosshair();
  // Puts the aim texture and the scope away when not aiming.
  void DisableAimTextures();

  void onCreate() override;
  void onFrame() override;
  void onAfterFrame() override;

 private:
  // After-frame placement per view.
  // Both take the head's world position, which stays put while the rig places itself.
  void TPCheckIfCameraOccluded(const engine::Vector3& head);
  void TPCalculatePositions();
  void TPCameraUpdate(float dt, const engine::Vector3& head);
  void TDCalculatePositions();
  void TDCameraUpdate(float dt);
  void FPCameraUpdate(float dt);
  void HeadBobbing(float dt);
  // The look step of first person from the device in use.
  engine::Vector2 FPLookStep();
  // y of the ground under the hips, or the character's own y.
  float FloorHeight() const;
  void SetOffsets(float dt);
  void SetFieldOfView(float dt);
  // Shows or hides the layer "Head" on the main, aim and overlay cameras.
  void HeadOnCameras(bool show);
  bool OnPhoneOrMobileDebug() const;
  bool GamepadLookDeflected(engine::Vector2& stick) const;
  // Third person run as a free top-down view.
  bool EmulatingTopDown() const;
  engine::Routine DeepAimDelay();
  // Brings the aim texture up while aiming in first person; the aim camera closes in at the
  // main camera's pace.
  void EnableAimTextures(float dt, float speed);
  // Red on an opponent the view rests on, green on a teammate in reach, else white.
  engine::Color TargetColour(const WeaponController& weapon) const;

  // Where the rig is in its life. A copy (a character copied from a template) starts afresh:
  // its own character initialises it.
  struct Life {
    // The rig stays still until its character has initialised it.
    bool initialized = false;
    // The rig has no character: said once at creation, and nothing else runs.
    bool inert = false;
    // The orbit views have placed the camera at least once.
    bool placed = false;
    Life() = default;
    Life(const Life&) {}
    Life& operator=(const Life&) { return *this; }
  } life_;
  // Where the third-person camera looked (pitch, yaw) when a deep aim began: the scope comes up
  // on the same spot, whatever pose the upper body aims with.
  engine::Vector2 deepAimLook_;
  // This frame's touch-look movement as the touch reader left it: the look steps are scaled
  // from it afresh each frame, so a finger held still never compounds an old step.
  engine::Vector2 touchLook_;
  // Objects whose renderers the near-plane test re-enables (nothing adds to it in this game).
  std::vector<engine::Ref<engine::Node>> disabledObjects_;
};

}  // namespace Brantwell::QFX::Scripts
