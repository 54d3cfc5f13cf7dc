// What the inventory shows on the UI manager: the HUD's ammunition line and pictures, the
// crosshair pieces of the held attack, the inventory screen's slot looks and pictures, and the
// phone's buttons whenever what may be pressed changes. Without a UI manager all of it is skipped.
#include <memory>
#include <string>

#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Control.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "ui/UIHelper.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using WeaponsHelper::TypeOfAttack;

namespace {

std::shared_ptr<engine::Sprite> spriteOf(const std::shared_ptr<engine::Texture>& texture) {
  auto pixels = std::dynamic_pointer_cast<engine::Texture2D>(texture);
  return pixels ? engine::Sprite::create(pixels) : nullptr;
}

}  // namespace

UIManager* InventoryManager::ui() const { return Controller ? Controller->UIManager.get() : nullptr; }

void InventoryManager::RefreshButtons() {
  if (Controller) UIHelper::ManageUIButtons(*Controller, *this, ui(), Controller->CharacterSync.object() != nullptr);
}

void InventoryManager::ShowScreenImage(const char* type) {
  if (UIManager* u = ui()) u->CharacterUI.ShowImage(type, *this);
}

void InventoryManager::SlotLook(int slot, const char* type) {
  if (UIManager* u = ui()) Helper::ChangeButtonColor(*u, slot, type);
}

void InventoryManager::KitLooks() {
  UIManager* u = ui();
  if (!u) return;
  auto& inv = u->CharacterUI.Inventory;
  Helper::ChangeButtonColor(inv.HealthButton.get(), inv.normButtonsColors[8], inv.normButtonsSprites[8]);
  Helper::ChangeButtonColor(inv.AmmoButton.get(), inv.normButtonsColors[9], inv.normButtonsSprites[9]);
}

void InventoryManager::ShowAimTexture(const Scripts::WeaponController& weapon) {
  UIManager* u = ui();
  if (!u || !u->CharacterUI.aimPlaceholder) return;
  engine::Image& placeholder = *u->CharacterUI.aimPlaceholder;
  // A weapon without a picture of its own keeps the HUD's: a blank square would hide the view.
  if (auto sprite = spriteOf(weapon.aimCrosshairTexture)) placeholder.sprite = std::move(sprite);
  // The bars keep the opacity they fade with; only their colour is the weapon's.
  for (engine::Image* bar : {u->leftFillImageComponent.get(), u->rightFillImageComponent.get()})
    if (bar) bar->color = engine::Color{weapon.fillColor.r, weapon.fillColor.g, weapon.fillColor.b, bar->color.a};
}

void InventoryManager::ShowScreen(bool shown) {
  UIManager* u = ui();
  engine::Node* screen = u ? u->CharacterUI.Inventory.MainObject.get() : nullptr;
  if (!screen) return;
  if (shown) Helper::EnableAllParents(screen);
  else screen->setActive(false);
}

void InventoryManager::ScreenArrows() {
  UIManager* u = ui();
  if (!u || currentSlot < 0 || currentSlot >= kSlotCount) return;
  auto& inv = u->CharacterUI.Inventory;
  const auto& slot = slots[static_cast<size_t>(currentSlot)];
  const bool several = slot.weaponSlotInGame.size() > 1;
  for (auto* arrow : {&inv.UpWeaponButton, &inv.DownWeaponButton})
    if (*arrow && (*arrow)->node().activeSelf() != several) (*arrow)->node().setActive(several);
  if (engine::Text* count = inv.WeaponsCount.get()) {
    if (count->node().activeSelf() != several) count->node().setActive(several);
    count->text = std::to_string(slot.currentWeaponInSlot + 1) + "/" + std::to_string(slot.weaponSlotInGame.size());
  }
}

// ---- the HUD line and pictures, every frame while the screen is closed ----

void InventoryManager::UpdateHud() {
  UIManager* u = ui();
  if (!u || inventoryIsOpened) return;
  auto& hud = u->CharacterUI;
  const Scripts::WeaponController* w = WeaponController;
  const bool weapon = w && !handsOnly() && w->hasAttack();
  // 8.
  if (engine::Text* ammo = hud.WeaponAmmo.get()) {
    const std::string text = AmmoText();
    if (ammo->text != text) ammo->text = text;
    if (weapon) ammo->color = w->current().curAmmo > 0 ? engine::Color::white() : engine::Color::red();
  }
  // 9.
  engine::RawImage* picture = hud.WeaponAmmoImagePlaceholder.get();
  engine::RawImage* mode = hud.attackImage.get();
  if (weapon) {
    if (picture && w->weaponImage && picture->texture != w->weaponImage) {
      picture->texture = w->weaponImage;
      picture->color = engine::Color::white();
    }
    if (mode) {
      const auto& icon = w->current().attackImage;
      if (icon) {
        if (mode->texture != icon) mode->texture = icon;
        mode->color = engine::Color::white();
        if (!mode->node().activeSelf()) mode->node().setActive(true);
      } else if (mode->node().activeSelf()) {
        mode->node().setActive(false);
      }
    }
  } else if (picture && FistIcon && !w && picture->texture != FistIcon) {
    picture->texture = FistIcon;
    picture->color = engine::Color::white();
  }
}

// ---- the crosshair pieces of the held attack ----

void InventoryManager::SetCrosshair() {
  UIManager* u = ui();
  if (!u || !Controller || Controller->AdjustmentScene || !WeaponController || !WeaponController->hasAttack()) return;
  auto& hud = u->CharacterUI;
  const auto& a = WeaponController->current();
  const engine::Vector2 size{a.CrosshairSize, a.CrosshairSize};
  // An attack without a picture for a piece keeps the HUD's own piece, at its own size.
  auto piece = [&](engine::Image* part, const std::shared_ptr<engine::Texture>& texture) {
    auto sprite = spriteOf(texture);
    if (!part || !sprite) return;
    engine::uiRectOf(part->node()).sizeDelta = size;
    part->sprite = sprite;
  };
  piece(hud.topCrosshairPart.get(), a.UpPart);
  piece(hud.bottomCrosshairPart.get(), a.DownPart);
  piece(hud.leftCrosshairPart.get(), a.LeftPart);
  piece(hud.rightCrosshairPart.get(), a.RightPart);
  if (engine::Image* middle = hud.middleCrosshairPart.get()) {
    if (auto* outline = middle->node().get<engine::Outline>()) outline->setEnabled(true);
    const CameraType view = Controller->TypeOfCamera;
    if (view == CameraType::TopDown || (view == CameraType::ThirdPerson && Controller->emulateTDModeLikeTP)) {
      engine::uiRectOf(middle->node()).sizeDelta = {70, 70};
      if (auto cursor = spriteOf(Controller->CameraParameters.CursorImage)) middle->sprite = cursor;
    } else if (auto dot = spriteOf(a.MiddlePart)) {
      engine::uiRectOf(middle->node()).sizeDelta = size;
      middle->sprite = dot;
    }
  }
}

}  // namespace Brantwell::QFX::Scripts
