// The camera rig's aiming: the aim toggle, the deep (scope) aim that borrows first person, the
// reload of the view after a movement-mode change, the aim textures, and the mouse cursor and
// the HUD's crosshair.
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "engine/ui/Canvas.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Vector2;
using engine::Vector3;

namespace {

template <class T>
void setActive(const engine::Ref<T>& r, bool on) {
  if (r && r->node().activeSelf() != on) r->node().setActive(on);
}

}  // namespace

// ---- G: aiming ----

void CameraController::Aim() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  enableAimTextureTimeout = 0;
  switch (c.TypeOfCamera) {
    case CameraType::ThirdPerson:
      isCameraAimEnabled = !isCameraAimEnabled;
      if (c.anim) c.anim->setBool("Aim", isCameraAimEnabled);
      break;
    case CameraType::FirstPerson:
      if (isCameraAimEnabled) {
        if (c.anim) c.anim->setBool("Aim", false);
        isCameraAimEnabled = false;
        // Putting a deep aim away goes back to third person.
        if (isDeepAimEnabled) startRoutine(DeepAimDelay());
      } else {
        if (c.anim) c.anim->setBool("Aim", true);
        isCameraAimEnabled = true;
      }
      break;
    case CameraType::TopDown:
      return;
  }
  Reset();
}

void CameraController::DeepAim() { startRoutine(DeepAimDelay()); }

engine::Routine CameraController::DeepAimDelay() {
  const bool entering = !isDeepAimEnabled;
  co_await engine::NextFrame{};
  if (!Controller) co_return;
  Scripts::Controller& c = *Controller;
  const bool paused = c.isPause && !c.AdjustmentScene;
  if (entering) {
    if (c.TypeOfCamera != CameraType::ThirdPerson) co_return;
    if (!isCameraAimEnabled) Aim();
    if (!paused) {
      c.changeCameraTypeTimeout = 0;
      CharacterHelper::SwitchCamera(CameraType::ThirdPerson, CameraType::FirstPerson, c);
    }
    isDeepAimEnabled = true;
    SetSensitivity();
  } else {
    if (c.TypeOfCamera != CameraType::FirstPerson) co_return;
    if (isCameraAimEnabled) Aim();
    if (!paused) {
      c.changeCameraTypeTimeout = 0;
      CharacterHelper::SwitchCamera(CameraType::FirstPerson, CameraType::ThirdPerson, c);
    }
    isDeepAimEnabled = false;
  }
}

void CameraController::ReloadParameters() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  if (isCameraAimEnabled) Aim();
  if (c.TypeOfCamera == CameraType::FirstPerson) {
    mouseX = mouseY = 0;
    if (body) body->transform().setLocalEulerAngles(Vector3::zero());
  } else {
    const Vector3 local = c.transform().localEulerAngles();
    mouseX = local.y;
    mouseY = local.x;
  }
  CharacterHelper::ChangeCameraType(c.TypeOfCamera, c.TypeOfCamera, c);
}

// ---- H: aim textures and scopes ----

void CameraController::EnableAimTextures(float) {
  // (A weapon that aims through a full-screen texture brings it up here, once weapons are held.)
}

void CameraController::DisableAimTextures() {
  // (A weapon with an aim texture fades it out here, and a scoped one keeps the aim camera
  // drawing into its lens, once weapons are held.) Without a scope the aim camera rests.
  if (AimCamera) {
    AimCamera->targetTexture = nullptr;
    if (AimCamera->node().activeSelf()) AimCamera->node().setActive(false);
  }
}

// ---- I: cursor and crosshair ----

void CameraController::ControlCrosshair() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  Scripts::UIManager* ui = c.UIManager.get();
  if (!ui || !c.ActiveCharacter || c.AdjustmentScene) return;
  auto& hud = ui->CharacterUI;
  auto& display = world().service<engine::DisplaySettings>();
  const auto& p = c.CameraParameters;
  const bool mobileDebug = c.projectSettings && c.projectSettings->mobileDebug;
  const bool phone = world().platform() == engine::Platform::Phone;
  const bool lockedTopDown = c.TypeOfCamera == CameraType::TopDown && p.lockCamera;
  const bool mouseOnComputer = !useGamepad && !phone && !mobileDebug;
  const bool paused = c.isPause || cameraPause;
  // The level's own panels (start, pause, win, loss) stop game time and need the pointer.
  const bool gameStopped = world().time().timeScale == 0;
  const bool alive = c.health > 0;
  // (The inventory screen's state is read from the inventory once it has one.)
  const bool inventoryOpen = false;

  // 1. Cursor visibility.
  bool cursor;
  if (lockedTopDown && mouseOnComputer) cursor = true;
  else if (paused && canUseCursorInPause && !useGamepad && !ui->useGamepad) cursor = true;
  else if (gameStopped && !useGamepad && !ui->useGamepad) cursor = true;
  else if (mobileDebug && !lockedTopDown) cursor = true;
  else cursor = (inventoryOpen || !alive) && !ui->useGamepad;
  if (display.cursorVisible() != cursor) display.setCursorVisible(cursor);

  // 2. Cursor image: the locked top-down view aims with it.
  if (lockedTopDown && !paused && !gameStopped && !inventoryOpen && alive) {
    if (p.CursorImage && !cursorImageHasChanged) {
      display.setCursorImage(std::dynamic_pointer_cast<engine::Texture2D>(p.CursorImage), {0, 0});
      cursorImageHasChanged = true;
    }
  } else if (cursorImageHasChanged) {
    display.setCursorImage(nullptr);
    cursorImageHasChanged = false;
  }

  // 3.
  engine::UiRect* crosshair = hud.crosshairMainObject.get();
  if (!crosshair) return;
  engine::Button* pickUpButton = ui->UiButton(Scripts::UIManager::kPickUp);
  if (paused || gameStopped || inventoryOpen || c.isRemoteCharacter) {
    // 3.1
    setActive(hud.crosshairMainObject, false);
    setActive(hud.PickupImage, false);
    if (pickUpButton) pickUpButton->node().setActive(false);
    if ((paused || gameStopped || inventoryOpen || mobileDebug) && display.cursorLockMode() != engine::CursorLockMode::None)
      display.setCursorLockMode(engine::CursorLockMode::None);
    return;
  }

  // 3.2 Shown only for a weapon in hand, in each view's own aiming state. (Bare hands, a fist
  // attack and an empty slot show none; the inventory tells which once it holds weapons.)
  const bool weaponEntry = false;
  bool byView = false;
  switch (c.TypeOfCamera) {
    case CameraType::ThirdPerson: byView = (isCameraAimEnabled || c.isAlwaysTpAimEnabled) && !cameraOcclusion; break;
    case CameraType::FirstPerson: byView = !isCameraAimEnabled; break;
    case CameraType::TopDown: byView = true; break;
  }
  const bool pickUpOffered = c.inventoryManager && c.inventoryManager->enablePickUpTooltip;
  const bool shown = !c.inCar && !pickUpOffered && alive && !(lockedTopDown && mouseOnComputer) && weaponEntry && byView;
  setActive(hud.crosshairMainObject, shown);

  // 3.3 Spread.
  if (c.anim) {
    if (c.anim->getBool("Attack")) crosshairMultiplier = 1.5f;
    else if (std::fabs(c.anim->getFloat("Horizontal")) > 0.3f || std::fabs(c.anim->getFloat("Vertical")) > 0.3f)
      crosshairMultiplier = 2;
    else crosshairMultiplier = 1;
  }

  // 3.5 Without a weapon only the middle dot could show, and it does not.
  setActive(hud.middleCrosshairPart, false);
  hud.DisableAllCrosshairParts();

  // 3.6 Where the crosshair sits, and the cursor's lock.
  const bool topDownPaths = c.TypeOfCamera == CameraType::TopDown || EmulatingTopDown();
  Vector2 anchored{0, 0};
  if (topDownPaths && p.lockCamera) {
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Confined)
      display.setCursorLockMode(engine::CursorLockMode::Confined);
    if ((useGamepad || phone || mobileDebug) && BodyLookAt && Camera) {
      const Vector3 screen = Camera->worldToScreenPoint(BodyLookAt->transform().position());
      const Vector2 size = display.screenSize();
      const float scale = crosshair->canvas() ? crosshair->canvas()->scaleFactor() : 1.0f;
      anchored = Vector2{screen.x - size.x / 2, screen.y - size.y / 2} / (scale > 0 ? scale : 1.0f);
    } else {
      anchored = crosshair->anchoredPosition;
    }
  } else if (topDownPaths) {
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Locked)
      display.setCursorLockMode(engine::CursorLockMode::Locked);
    anchored = {CrosshairOffsetX, CrosshairOffsetY};
  } else {
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Locked)
      display.setCursorLockMode(engine::CursorLockMode::Locked);
  }
  const Vector2 centre{0.5f, 0.5f};
  if (crosshair->anchorMin != centre || crosshair->anchorMax != centre || !(crosshair->anchoredPosition == anchored)) {
    crosshair->setAnchors(centre, centre);
    crosshair->anchoredPosition = anchored;
    // Re-activated so its layout is worked out again.
    if (crosshair->node().activeSelf()) {
      crosshair->node().setActive(false);
      crosshair->node().setActive(true);
    }
  }

  // 3.7 The pick-up indicator.
  if (phone || mobileDebug) {
    if (pickUpButton) pickUpButton->node().setActive(pickUpOffered);
  } else {
    setActive(hud.PickupImage, pickUpOffered);
  }
}

}  // namespace Brantwell::QFX::Scripts
