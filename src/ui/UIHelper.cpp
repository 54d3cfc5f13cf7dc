/*
 * Turns the state of the HUD and of the inventory screen into what is visible, and holds a few
 * operations shared with the character and its camera. Every element is an optional reference, so
 * the functions pass it through small helpers that reduce it to a node or to null, and null is
 * skipped. Visibility lives in the nodes' own active flags, and nothing here remembers what was
 * shown before. The crosshair has two separate sides: which pieces are on follows from the
 * crosshair type, while their positions are eased a little per call, so that function has to run
 * every frame.
 */
#include "ui/UIHelper.h"

#include <cmath>

#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponsHelper.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"

namespace Brantwell::QFX::Scripts::UIHelper {

BR_DESCRIBE_RECORD(Inventory) {
  d.field("MainObject", &Self::MainObject);
  d.field("WeaponsButtons", &Self::WeaponsButtons);
  d.field("WeaponAmmoText", &Self::WeaponAmmoText);
  d.field("WeaponImagePlaceholder", &Self::WeaponImagePlaceholder);
  d.field("UpWeaponButton", &Self::UpWeaponButton);
  d.field("DownWeaponButton", &Self::DownWeaponButton);
  d.field("UpHealthButton", &Self::UpHealthButton);
  d.field("DownHealthButton", &Self::DownHealthButton);
  d.field("UpAmmoButton", &Self::UpAmmoButton);
  d.field("DownAmmoButton", &Self::DownAmmoButton);
  d.field("AmmoButton", &Self::AmmoButton);
  d.field("HealthButton", &Self::HealthButton);
  d.field("WeaponsCount", &Self::WeaponsCount);
  d.field("AmmoKitsCount", &Self::AmmoKitsCount);
  d.field("CurrentAmmoValue", &Self::CurrentAmmoValue);
  d.field("HealthKitsCount", &Self::HealthKitsCount);
  d.field("CurrentHealthValue", &Self::CurrentHealthValue);
  d.field("HealthImage", &Self::HealthImage);
  d.field("AmmoImage", &Self::AmmoImage);
  d.field("normButtonsColors", &Self::normButtonsColors);
  d.field("normButtonsSprites", &Self::normButtonsSprites);
}

BR_DESCRIBE_RECORD(CharacterUI) {
  d.field("MainObject", &Self::MainObject);
  d.field("WeaponAmmo", &Self::WeaponAmmo);
  d.field("Health", &Self::Health);
  d.field("infoTooltip", &Self::infoTooltip);
  d.field("hitMarkers", &Self::hitMarkers);
  d.field("WeaponAmmoImagePlaceholder", &Self::WeaponAmmoImagePlaceholder);
  d.field("PickupImage", &Self::PickupImage);
  d.field("bloodSplatter", &Self::bloodSplatter);
  d.field("mapPlaceholder", &Self::mapPlaceholder);
  d.field("mapMask", &Self::mapMask);
  d.field("aimPlaceholder", &Self::aimPlaceholder);
  d.field("crosshairMainObject", &Self::crosshairMainObject);
  d.field("HealthBar", &Self::HealthBar);
  d.field("flashPlaceholder", &Self::flashPlaceholder);
  d.field("topCrosshairPart", &Self::topCrosshairPart);
  d.field("bottomCrosshairPart", &Self::bottomCrosshairPart);
  d.field("leftCrosshairPart", &Self::leftCrosshairPart);
  d.field("rightCrosshairPart", &Self::rightCrosshairPart);
  d.field("middleCrosshairPart", &Self::middleCrosshairPart);
  d.field("attackImage", &Self::attackImage);
  d.field("currentMiniMapType", &Self::currentMiniMapType);
  d.field("lastMiniMapType", &Self::lastMiniMapType);
  d.field("Inventory", &Self::Inventory);
  d.field("circleRadius", &Self::circleRadius);
  d.field("hitIndicatorsBorder", &Self::hitIndicatorsBorder);
}

namespace {

// Reduces an optional widget to its node, or to null when the reference is unset, so callers can
// hand the result on without testing it.
template <class T>
engine::Node* nodeOf(const engine::Ref<T>& r) {
  return r ? &r->node() : nullptr;
}

// Not the mirror image of hide: this goes through the parents too, while hide clears only the
// node's own flag. Parents opened here therefore stay on after the element is hidden again.
void show(engine::Node* n) {
  if (n) Helper::EnableAllParents(n);
}

void hide(engine::Node* n) {
  if (n) n->setActive(false);
}

}  // namespace

// Sets each node's own flag directly instead of using show, which would also switch on the parents
// and so open the inventory screen itself.
void Inventory::ActivateAll() {
  auto on = [](engine::Node* n) {
    if (n) n->setActive(true);
  };
  for (size_t i = 0; i < kSlots; ++i) {
    on(nodeOf(WeaponsButtons[i]));
    on(nodeOf(WeaponAmmoText[i]));
    on(nodeOf(WeaponImagePlaceholder[i]));
  }
  for (const auto* b : {&UpWeaponButton, &DownWeaponButton, &UpHealthButton, &DownHealthButton, &UpAmmoButton,
                        &DownAmmoButton, &AmmoButton, &HealthButton})
    on(nodeOf(*b));
  for (const auto* t : {&WeaponsCount, &AmmoKitsCount, &CurrentAmmoValue, &HealthKitsCount, &CurrentHealthValue})
    on(nodeOf(*t));
  on(nodeOf(HealthImage));
  on(nodeOf(AmmoImage));
}

// The tooltip, the pickup picture and the blood overlay, which DisableAll hides, are not brought
// back here. Without a map the map elements are left as they are, not hidden.
void CharacterUI::ActivateAll(bool isMapUsed) {
  show(MainObject.get());
  show(nodeOf(WeaponAmmo));
  show(nodeOf(attackImage));
  show(nodeOf(WeaponAmmoImagePlaceholder));
  show(nodeOf(Health));
  show(nodeOf(HealthBar));
  if (isMapUsed) {
    show(nodeOf(mapMask));
    show(nodeOf(mapPlaceholder));
  }
}

void CharacterUI::DisableAll() {
  hide(MainObject.get());
  hide(nodeOf(WeaponAmmo));
  hide(nodeOf(attackImage));
  hide(nodeOf(WeaponAmmoImagePlaceholder));
  hide(nodeOf(infoTooltip));
  hide(nodeOf(Health));
  hide(nodeOf(HealthBar));
  hide(nodeOf(PickupImage));
  hide(nodeOf(mapMask));
  hide(Inventory.MainObject.get());
  hide(nodeOf(bloodSplatter));
}

void CharacterUI::DisableAllCrosshairParts() {
  hide(nodeOf(rightCrosshairPart));
  hide(nodeOf(leftCrosshairPart));
  hide(nodeOf(topCrosshairPart));
  hide(nodeOf(bottomCrosshairPart));
}

void CharacterUI::ManageCrosshairParts(WeaponsHelper::CrosshairType type) {
  using T = WeaponsHelper::CrosshairType;
  // For any other type nothing is touched, so the pieces keep the state they had before the call.
  if (type != T::OnePart && type != T::TwoParts && type != T::FourParts) return;
  // The middle piece depends on its sprite alone, whichever of the three types is asked for.
  if (middleCrosshairPart) {
    const bool hasSprite = middleCrosshairPart->sprite != nullptr;
    if (middleCrosshairPart->node().activeSelf() != hasSprite) middleCrosshairPart->node().setActive(hasSprite);
  }
  // OnePart gives false and false, TwoParts true and false, FourParts true and true, so going from
  // four parts to two also switches the upper and lower pieces off.
  const bool sides = type != T::OnePart, upDown = type == T::FourParts;
  auto set = [](const engine::Ref<engine::Image>& part, bool on) {
    if (part && part->node().activeSelf() != on) part->node().setActive(on);
  };
  set(rightCrosshairPart, sides);
  set(leftCrosshairPart, sides);
  set(topCrosshairPart, upDown);
  set(bottomCrosshairPart, upDown);
}

// Without an inventory, a weapon or an attack the positions stay where they were, so the pieces do
// not jump while nothing is held.
void CalculateCrosshairPartsPositions(const Controller& controller, float crosshairMultiplier,
                                      std::array<engine::Vector2, 5>& positions) {
  const WeaponController* weapon =
      controller.inventoryManager ? controller.inventoryManager->WeaponController.get() : nullptr;
  if (!weapon || !weapon->hasAttack()) return;
  const auto& targets = weapon->current().crosshairPartsPositions;
  // A multiplier of 1.05 is taken as 1, so tiny changes do not make the crosshair tremble; 1.5 is
  // used as it is.
  const float m = std::fabs(crosshairMultiplier - 1) <= 0.1f ? 1.0f : crosshairMultiplier;
  // The share of the remaining distance covered in this call. With a frame of 0.02 s it is 0.1, so
  // a piece at 10 with its target at 20 moves to 11, and the steps shrink as it gets closer.
  const float t = controller.world().time().frameDelta * 5;
  // Entry 0 is left untouched, and the loop stops at the shorter of the two lists.
  for (size_t i = 1; i < positions.size() && i < targets.size(); ++i) {
    positions[i].x = engine::mathf::lerp(positions[i].x, targets[i].x * m, t);
    positions[i].y = engine::mathf::lerp(positions[i].y, targets[i].y * m, t);
  }
}

// Settings may be null; then the platform alone decides.
bool IsMobile(const engine::World& world, const ProjectSettings* projectSettings) {
  return world.platform() == engine::Platform::Phone || (projectSettings && projectSettings->mobileDebug);
}

void SetFillColor(engine::Image* image, float alpha) {
  if (image) image->color.a = alpha;
}

}  // namespace Brantwell::QFX::Scripts::UIHelper
