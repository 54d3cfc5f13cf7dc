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
#include "character/PhysicsQueries.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Vector2;
using engine::Vector3;

namespace {

// Skips a null ref and a node already in the wanted state, so the frame-by-frame callers below can
// repeat a request without toggling the node again. It compares the node's own flag, so a node
// under an inactive parent still counts as active here.
template <class T>
void setActive(const engine::Ref<T>& r, bool on) {
  if (r && r->node().activeSelf() != on) r->node().setActive(on);
}

// Null both without an inventory and with nothing in hand, so callers need one test for the two
// cases.
WeaponController* heldWeapon(const Controller& c) {
  return c.inventoryManager ? c.inventoryManager->WeaponController.get() : nullptr;
}

// The inventory's current entry is a weapon object (not bare fists, not an empty slot).
bool holdsWeaponEntry(const Controller& c) {
  // Both indexes are range-checked before use: the slot in the inventory first, then the weapon
  // within that slot. A negative index or an empty list therefore reads as "no weapon" and the
  // lookups stay in bounds.
  const InventoryManager* inv = c.inventoryManager.get();
  if (!inv || inv->currentSlot < 0 || inv->currentSlot >= static_cast<int>(inv->slots.size())) return false;
  const auto& slot = inv->slots[static_cast<size_t>(inv->currentSlot)];
  const int i = slot.currentWeaponInSlot;
  if (i < 0 || i >= static_cast<int>(slot.weaponSlotInGame.size())) return false;
  const auto& entry = slot.weaponSlotInGame[static_cast<size_t>(i)];
  return entry.weapon && !entry.fistAttack;
}

// The list holds pointers to the refs, so the first dereference gives a ref that may be empty and
// the second gives the image.
void setPartsColour(UIHelper::CharacterUI& hud, const engine::Color& colour) {
  for (const auto* part : {&hud.topCrosshairPart, &hud.rightCrosshairPart, &hud.leftCrosshairPart,
                           &hud.bottomCrosshairPart, &hud.middleCrosshairPart})
    if (*part) (*part)->color = colour;
}

void setOutline(const engine::Ref<engine::Image>& part, bool on) {
  if (!part) return;
  if (auto* outline = part->node().get<engine::Outline>()) outline->setEnabled(on);
}

}  // namespace

// ---- G: aiming ----

void CameraController::Aim() {
  // A toggle: callers that want a definite state test isCameraAimEnabled first. Third and first
  // person finish with Reset, because offsets and sensitivities depend on the aim state; top-down
  // leaves before it.
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  // EnableAimTextures waits until this exceeds 0.1, so a change of aim holds the full-screen
  // picture back again.
  enableAimTextureTimeout = 0;
  switch (c.TypeOfCamera) {
    case CameraType::ThirdPerson:
      isCameraAimEnabled = !isCameraAimEnabled;
      if (c.anim) c.anim->setBool("Aim", isCameraAimEnabled);
      break;
    case CameraType::FirstPerson:
      // The flag is cleared before the routine starts. DeepAimDelay tests it and would otherwise
      // call back into Aim to put the same aim away.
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

// Runs in both directions. The direction is read before the one-frame wait, while the view is
// checked after it, so a request whose starting view has gone by then is dropped.
engine::Routine CameraController::DeepAimDelay() {
  const bool entering = !isDeepAimEnabled;
  co_await engine::NextFrame{};
  // The ref is tested after the wait because the character may have gone during that frame.
  if (!Controller) co_return;
  Scripts::Controller& c = *Controller;
  // A pause holds back the view switch but not the flags; in the adjustment scene the switch goes
  // ahead even when paused.
  const bool paused = c.isPause && !c.AdjustmentScene;
  if (entering) {
    if (c.TypeOfCamera != CameraType::ThirdPerson) co_return;
    // Must come before the switch, so that Aim takes its third-person branch. The test matters
    // because calling Aim with the aim already on would turn it off.
    if (!isCameraAimEnabled) Aim();
    // Read while the camera still has its third-person pose; after the switch these angles would
    // no longer be the spot the player was looking at.
    const Vector3 look = transform().eulerAngles();
    deepAimLook_ = {look.x, look.y};
    if (!paused) {
      c.changeCameraTypeTimeout = 0;
      CharacterHelper::SwitchCamera(CameraType::ThirdPerson, CameraType::FirstPerson, c);
    }
    isDeepAimEnabled = true;
    // Called after the flag is set, since the sensitivity depends on the aim state.
    SetSensitivity();
  } else {
    if (c.TypeOfCamera != CameraType::FirstPerson) co_return;
    // When Aim itself started this routine the flag is already false, and a second call would
    // switch the first-person aim back on.
    if (isCameraAimEnabled) Aim();
    if (!paused) {
      c.changeCameraTypeTimeout = 0;
      CharacterHelper::SwitchCamera(CameraType::FirstPerson, CameraType::ThirdPerson, c);
    }
    isDeepAimEnabled = false;
  }
}

// Puts the aim away first, then reseeds the look angles, then applies the view, so the view starts
// from the new angles. In first person, putting away a deep aim also starts the return to third
// person.
void CameraController::ReloadParameters() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  if (isCameraAimEnabled) Aim();
  if (c.TypeOfCamera == CameraType::FirstPerson) {
    mouseX = mouseY = 0;
    if (body) body->transform().setLocalEulerAngles(Vector3::zero());
  } else {
    // Yaw comes from y and pitch from x: local angles of (10, 90, 0) give mouseX 90 and mouseY 10,
    // so the orbit starts from the character's own facing.
    const Vector3 local = c.transform().localEulerAngles();
    mouseX = local.y;
    mouseY = local.x;
  }
  // The same view is passed as both old and new, which applies it again without changing it.
  CharacterHelper::ChangeCameraType(c.TypeOfCamera, c.TypeOfCamera, c);
}

// ---- H: aim textures and scopes ----

void CameraController::EnableAimTextures(float dt, float speed) {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  WeaponController* weapon = heldWeapon(c);
  // Written as a negated "greater than", so a timeout of exactly 0.1 still waits.
  if (!weapon || !weapon->useAimTexture || !(enableAimTextureTimeout > 0.1f)) return;
  if (AimCamera) {
    // Without a target texture the aim camera draws to the screen; a scope may have left its lens
    // texture here.
    AimCamera->targetTexture = nullptr;
    if (!AimCamera->node().activeSelf()) AimCamera->node().setActive(true);
    AimCamera->fieldOfView = engine::mathf::lerp(AimCamera->fieldOfView, weapon->aimTextureDepth, speed * dt);
  }
  Scripts::UIManager* ui = c.UIManager.get();
  if (!ui || !ui->CharacterUI.aimPlaceholder) return;
  engine::Image* lens = ui->CharacterUI.aimPlaceholder.get();
  setActive(ui->CharacterUI.aimPlaceholder, true);
  setActive(ui->leftFillImageComponent, true);
  setActive(ui->rightFillImageComponent, true);
  // The lens's alpha drives all three images, keeping them in step. With dt 0.02 the step is 0.2,
  // so from 0 it goes 0.2, 0.36, 0.488, 0.59, and the HUD steps aside on the fourth frame.
  const float alpha = engine::mathf::lerp(lens->color.a, 1, dt * 10);
  for (engine::Image* image : {lens, ui->leftFillImageComponent.get(), ui->rightFillImageComponent.get()})
    UIHelper::SetFillColor(image, alpha);
  // The picture covers the screen: the HUD steps aside. (So do the minimap's markers, with it.)
  if (alpha > 0.5f) ui->CharacterUI.DisableAll();
}

// Fades the picture out from whatever alpha it had reached, then settles the aim camera for a
// scope or switches it off. Once the lens node is inactive the fade block is skipped, so the HUD
// is no longer re-enabled from here.
void CameraController::DisableAimTextures() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  WeaponController* weapon = heldWeapon(c);
  Scripts::UIManager* ui = c.UIManager.get();
  const float dt = world().time().frameDelta;
  if (weapon && weapon->useAimTexture && ui && ui->CharacterUI.aimPlaceholder &&
      ui->CharacterUI.aimPlaceholder->node().activeSelf()) {
    engine::Image* lens = ui->CharacterUI.aimPlaceholder.get();
    // The mirror of the fade-in: with dt 0.02, alpha goes from 1 through 0.8, 0.64 and 0.512 to
    // 0.41, where the HUD returns.
    const float alpha = engine::mathf::lerp(lens->color.a, 0, dt * 10);
    for (engine::Image* image : {lens, ui->leftFillImageComponent.get(), ui->rightFillImageComponent.get()})
      UIHelper::SetFillColor(image, alpha);
    if (alpha < 0.5f) ui->CharacterUI.ActivateAll(ui->useMinimap);
    // Each step removes a fraction of what is left, so alpha nears zero without reaching it; the
    // cut-off ends the fade.
    if (alpha <= 0.05f) {
      setActive(ui->CharacterUI.aimPlaceholder, false);
      setActive(ui->leftFillImageComponent, false);
      setActive(ui->rightFillImageComponent, false);
    }
  }
  if (!AimCamera) return;
  // The scope's lens shows the aim camera's narrow picture. A scope with no picture to draw
  // into keeps the aim camera off, which would otherwise cover the whole screen.
  const auto& lens = c.inventoryManager ? c.inventoryManager->ScopeScreenTexture : nullptr;
  if (weapon && weapon->useScope && lens) {
    if (!AimCamera->node().activeSelf()) AimCamera->node().setActive(true);
    // A fixed half of the remaining gap per call, whatever the frame time: from 60 towards 20 it
    // gives 40, 30, 25.
    AimCamera->fieldOfView = engine::mathf::lerp(AimCamera->fieldOfView, weapon->scopeDepth, 0.5f);
    AimCamera->targetTexture = lens;
  } else {
    AimCamera->targetTexture = nullptr;
    if (AimCamera->node().activeSelf()) AimCamera->node().setActive(false);
  }
}

// ---- I: cursor and crosshair ----

void CameraController::ControlCrosshair() {
  if (!Controller) return;
  Scripts::Controller& c = *Controller;
  Scripts::UIManager* ui = c.UIManager.get();
  // An inactive character and the adjustment scene leave here, before the cursor is touched.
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
  const bool inventoryOpen = c.inventoryManager && c.inventoryManager->inventoryIsOpened;
  WeaponController* weapon = heldWeapon(c);

  // 1. Cursor visibility.
  bool cursor;
  // The first match wins. A pause without canUseCursorInPause can still show the cursor through a
  // later case, such as stopped game time or an open inventory. The last case also covers a dead
  // character.
  if (lockedTopDown && mouseOnComputer) cursor = true;
  else if (paused && canUseCursorInPause && !useGamepad && !ui->useGamepad) cursor = true;
  else if (gameStopped && !useGamepad && !ui->useGamepad) cursor = true;
  else if (mobileDebug && !lockedTopDown) cursor = true;
  else cursor = (inventoryOpen || !alive) && !ui->useGamepad;
  if (display.cursorVisible() != cursor) display.setCursorVisible(cursor);

  // 2. Cursor image: the locked top-down view aims with it.
  if (lockedTopDown && !paused && !gameStopped && !inventoryOpen && alive) {
    // The flag limits the image change to the moment of entering this state, and tells the branch
    // below that there is a custom image to take back.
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
  // Cursor visibility and image are settled by now; without a crosshair object, the cursor lock
  // and the pick-up indicator are left as they are.
  if (!crosshair) return;
  engine::Button* pickUpButton = ui->UiButton(Scripts::UIManager::kPickUp);
  if (paused || gameStopped || inventoryOpen || c.isRemoteCharacter) {
    // 3.1
    setActive(hud.crosshairMainObject, false);
    setActive(hud.PickupImage, false);
    if (pickUpButton) pickUpButton->node().setActive(false);
    // A remote character hides the crosshair but does not by itself free the cursor, since the
    // lock also serves the local player.
    if ((paused || gameStopped || inventoryOpen || mobileDebug) && display.cursorLockMode() != engine::CursorLockMode::None)
      display.setCursorLockMode(engine::CursorLockMode::None);
    return;
  }

  // 3.2 Shown for a weapon in hand, in each view's own aiming state, unless the weapon cannot
  // shoot straight from here (blocked hands, a reload, a grenade being aimed).
  bool byView = false;
  switch (c.TypeOfCamera) {
    // Third person needs an aim, held or permanent, and a camera not pulled in by an obstacle.
    // First person is the reverse: the crosshair goes while aiming.
    case CameraType::ThirdPerson: byView = (isCameraAimEnabled || c.isAlwaysTpAimEnabled) && !cameraOcclusion; break;
    case CameraType::FirstPerson: byView = !isCameraAimEnabled; break;
    case CameraType::TopDown: byView = true; break;
  }
  const bool pickUpOffered = c.inventoryManager && c.inventoryManager->enablePickUpTooltip;
  // Locked top-down with a mouse hides it because the cursor does the pointing there. A pick-up
  // offer takes its place on screen.
  const bool a = !c.inCar && !pickUpOffered && alive && !(lockedTopDown && mouseOnComputer) && holdsWeaponEntry(c) && byView;
  bool weaponAllows = true;
  if (weapon) {
    using T = WeaponsHelper::TypeOfAttack;
    // A weapon without attacks counts as Bullets, so current() is not called and the grenade rule
    // below cannot apply.
    const T kind = weapon->hasAttack() ? weapon->current().AttackType : T::Bullets;
    if (weapon->DetectObject) weaponAllows = false;
    else if (weapon->isReloadEnabled && c.TypeOfCamera != CameraType::TopDown) weaponAllows = false;
    else if ((kind == T::Grenade || kind == T::GrenadeLauncher) && weapon->isAimEnabled) weaponAllows = false;
  }
  setActive(hud.crosshairMainObject, a && weaponAllows);

  // 3.3 Spread.
  if (c.anim) {
    // Attacking is tested first, so firing on the move gives 1.5 rather than 2. An axis of exactly
    // 0.3 counts as standing still. Without an animator the last multiplier stays.
    if (c.anim->getBool("Attack")) crosshairMultiplier = 1.5f;
    else if (std::fabs(c.anim->getFloat("Horizontal")) > 0.3f || std::fabs(c.anim->getFloat("Vertical")) > 0.3f)
      crosshairMultiplier = 2;
    else crosshairMultiplier = 1;
  }

  // Third person run as a free top-down view shares the top-down crosshair, though the visibility
  // rules above still treat it as third person.
  const bool topDownPaths = c.TypeOfCamera == CameraType::TopDown || EmulatingTopDown();
  if (weapon && weapon->hasAttack()) {
    // 3.4 The pieces spread, take their colour from what the view rests on, and show as the
    // attack's sight asks.
    UIHelper::CalculateCrosshairPartsPositions(c, crosshairMultiplier, currentCrosshairPositions);
    // The numbers are indexes into currentCrosshairPositions; entry 0 is not used here, and the
    // middle piece keeps its place.
    const std::pair<const engine::Ref<engine::Image>*, int> placed[] = {
        {&hud.topCrosshairPart, 1}, {&hud.bottomCrosshairPart, 2}, {&hud.rightCrosshairPart, 3}, {&hud.leftCrosshairPart, 4}};
    for (auto [part, index] : placed)
      if (*part)
        if (auto* rect = (*part)->rect()) rect->anchoredPosition = currentCrosshairPositions[static_cast<size_t>(index)];
    setPartsColour(hud, TargetColour(*weapon));
    if (topDownPaths) {
      hud.DisableAllCrosshairParts();
      setActive(hud.middleCrosshairPart, true);
      setOutline(hud.middleCrosshairPart, false);
    } else {
      // The same middle image serves both kinds of view, so the outline removed for top-down has
      // to be put back.
      setOutline(hud.middleCrosshairPart, true);
      hud.ManageCrosshairParts(weapon->current().sightType);
    }
  } else {
    // 3.5 Bare hands show no crosshair pieces.
    setActive(hud.middleCrosshairPart, false);
    hud.DisableAllCrosshairParts();
  }

  // 3.6 Where the crosshair sits, and the cursor's lock.
  Vector2 anchored{0, 0};
  if (topDownPaths && p.lockCamera) {
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Confined)
      display.setCursorLockMode(engine::CursorLockMode::Confined);
    // With no mouse to follow, the crosshair sits on the projected aim point. Screen pixels are
    // measured from the centre, then divided by the canvas scale: on a 1920x1080 screen at scale
    // 2, point (1260, 740) becomes (150, 100).
    if ((useGamepad || phone || mobileDebug) && BodyLookAt && Camera) {
      const Vector3 screen = Camera->worldToScreenPoint(BodyLookAt->transform().position());
      const Vector2 size = display.screenSize();
      const float scale = crosshair->canvas() ? crosshair->canvas()->scaleFactor() : 1.0f;
      anchored = Vector2{screen.x - size.x / 2, screen.y - size.y / 2} / (scale > 0 ? scale : 1.0f);
    } else {
      // Keeping the present position makes the comparison below see no move.
      anchored = crosshair->anchoredPosition;
    }
  } else if (topDownPaths) {
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Locked)
      display.setCursorLockMode(engine::CursorLockMode::Locked);
    anchored = {CrosshairOffsetX, CrosshairOffsetY};
  } else {
    // The position stays at its initial (0, 0), the screen centre.
    if (!mobileDebug && display.cursorLockMode() != engine::CursorLockMode::Locked)
      display.setCursorLockMode(engine::CursorLockMode::Locked);
  }
  const Vector2 centre{0.5f, 0.5f};
  // Anchors are rewritten only on a difference, which spares a layout pass in frames where nothing
  // moved. A hidden crosshair is not re-activated, so the visibility decided in 3.2 stands.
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

// Casts a ray from the camera along its view and judges the character it meets; white is the
// answer for everything that is neither opponent nor teammate in reach.
engine::Color CameraController::TargetColour(const WeaponController& weapon) const {
  const Scripts::Controller& c = *Controller;
  // Only another live character colours the crosshair: with none in the world, nothing the
  // view rests on can.
  auto* roster = const_cast<engine::World&>(world()).findService<CharacterRoster>();
  if (!roster || !roster->anyBut(&c)) return engine::Color::white();
  engine::RaycastHit hit;
  const engine::Transform& from = transform();
  if (!PhysicsQueries::Raycast(const_cast<engine::World&>(world()), from.position(), from.forward(), hit, 100,
                               Helper::LayerMask()))
    return engine::Color::white();
  // A hit may land on a limb's collider, so the character is looked up on the root of the hit
  // hierarchy.
  const engine::Transform* t = hit.transform();
  const engine::Node* root = t ? &t->root()->node() : nullptr;
  const Scripts::Controller* other = root ? root->get<Scripts::Controller>() : nullptr;
  // Scenery, the rig's own character and the dead all stay white.
  if (!other || other == &c || !(other->health > 0)) return engine::Color::white();
  // (The framework's AI opponents count within the attack's reach, once there are any.)
  const bool sameTeam = other->multiplayerTeam != Teams::Null && other->multiplayerTeam == c.multiplayerTeam;
  if (!sameTeam) return engine::Color::red();
  // Reach matters for teammates only: with an attackDistance of 30, a teammate at 45 is white
  // while an opponent at 45 is red. Opponents are limited by the ray's length of 100.
  const float reach = weapon.hasAttack() ? weapon.current().attackDistance : 0.0f;
  return hit.distance <= reach ? engine::Color::green() : engine::Color::white();
}

}  // namespace Brantwell::QFX::Scripts
