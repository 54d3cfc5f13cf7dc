// The HUD's own operations: off-screen markers, the inventory screen's pictures and counters,
// the UI scale, the scope's side bars and the frame-rate label.
#include <algorithm>
#include <cmath>
#include <cstdio>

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

namespace Brantwell::QFX::Scripts::UIHelper {

using engine::Vector2;
using engine::Vector3;
using WeaponsHelper::CrosshairType;
using WeaponsHelper::TypeOfAttack;

namespace {

// Ignores an unset reference and compares the node's own flag first, so repeated refreshes do not
// set a state that is already there.
template <class T>
void setShown(const engine::Ref<T>& r, bool on) {
  if (r && r->node().activeSelf() != on) r->node().setActive(on);
}

void setInteractable(const engine::Ref<engine::Button>& b, bool on) {
  if (b) b->interactable = on;
}

void setText(const engine::Ref<engine::Text>& t, const std::string& text) {
  if (t) t->text = text;
}

// Whole numbers as the HUD shows amounts: rounded, no decimals.
std::string whole(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
  return text;
}

// Null when the slot's index points at nothing, as in an empty slot. The pointer leads into the
// slot's own list, so it must not be kept once that list changes.
const CharacterHelper::Weapon* currentEntry(const CharacterHelper::InventorySlot& slot) {
  const int i = slot.currentWeaponInSlot;
  if (i < 0 || i >= static_cast<int>(slot.weaponSlotInGame.size())) return nullptr;
  return &slot.weaponSlotInGame[static_cast<size_t>(i)];
}

// Null passes through from a missing entry or weapon object, so callers test only the final
// result.
const WeaponController* controllerOf(const CharacterHelper::Weapon* entry) {
  return entry && entry->weapon ? entry->weapon->get<WeaponController>() : nullptr;
}

}  // namespace

// ---- off-screen markers ----

void GetScreenTarget(Vector3& screenPosition, float& angle, const Vector3& screenCentre, const Vector3& screenBounds) {
  Vector3 p = screenPosition - screenCentre;
  // Behind the camera the projection comes out reversed, so the offset is turned round before the
  // angle is taken; otherwise the marker would point the opposite way.
  if (p.z < 0) p = -p;
  angle = std::atan2(p.y, p.x);
  // Scaled along its own line until it meets the nearer border. (Going through the slope would
  // divide by tan(±90°) for a point straight above or below, and land on whichever edge the
  // rounding of that infinity picked.)
  const float sx = p.x != 0 ? screenBounds.x / std::fabs(p.x) : INFINITY;
  const float sy = p.y != 0 ? screenBounds.y / std::fabs(p.y) : INFINITY;
  // The smaller factor is the border met first. With centre (960, 540), bounds (900, 500) and a
  // point at (2760, 840), the offset is (1800, 300), the factors are 0.5 and about 1.67, and the
  // result is (1860, 690). A point inside the border gets a factor above 1 and is pushed outward.
  const float s = std::fmin(sx, sy);
  // The factor is infinite only when the point lies exactly on the centre; the result is then the
  // centre itself, not a NaN from zero times infinity.
  const Vector2 onBorder = std::isfinite(s) ? Vector2{p.x * s, p.y * s} : Vector2{0, 0};
  screenPosition = Vector3{onBorder.x, onBorder.y, 0} + screenCentre;
}

// ---- the inventory screen ----

void CharacterUI::NotActiveAmmoKits() {
  setInteractable(Inventory.AmmoButton, false);
  setInteractable(Inventory.UpAmmoButton, false);
  setInteractable(Inventory.DownAmmoButton, false);
  setText(Inventory.AmmoKitsCount, "0");
  setShown(Inventory.CurrentAmmoValue, false);
  // The picture is hidden through its opacity while its node stays active, so showing it again
  // means restoring the colour, as the "ammo" branch of ShowImage does.
  if (Inventory.AmmoImage) Inventory.AmmoImage->color.a = 0;
}

// The type is compared exactly; any other word changes nothing. Each branch rewrites its part from
// the manager's current data, so call it again after that data changes.
void CharacterUI::ShowImage(std::string_view type, const InventoryManager& manager) {
  auto& inv = Inventory;
  if (type == "weapon") {
    // Bounded by both the screen's places and the manager's slots, so further slots are not drawn
    // and further places are left alone.
    for (size_t i = 0; i < Inventory::kSlots && i < manager.slots.size(); ++i) {
      const auto& slot = manager.slots[i];
      const auto& button = inv.WeaponsButtons[i];
      const auto& image = inv.WeaponImagePlaceholder[i];
      const auto& ammo = inv.WeaponAmmoText[i];
      if (slot.weaponSlotInGame.empty()) {
        if (button) {
          button->interactable = false;
          if (UIManager* ui = manager.Controller ? manager.Controller->UIManager.get() : nullptr)
            Helper::ChangeButtonColor(*ui, static_cast<int>(i), "norm");
        }
        // Only the opacity goes to zero and the old texture stays; a weapon placed here later sets
        // the colour back to white along with its own picture.
        if (image) image->color.a = 0;
        setShown(ammo, false);
        continue;
      }
      setInteractable(button, true);
      const CharacterHelper::Weapon* entry = currentEntry(slot);
      // Fists have no ammunition, so the text becomes a blank. Without a fist icon both the
      // picture and the text stay as they were.
      if (entry && entry->fistAttack) {
        if (image && manager.FistIcon) {
          image->texture = manager.FistIcon;
          image->color = engine::Color::white();
          setText(ammo, " ");
        }
        continue;
      }
      const WeaponController* weapon = controllerOf(entry);
      // With no controller to read from, the slot keeps its earlier picture and text.
      if (!weapon) continue;
      if (weapon->weaponImage && button && image) {
        image->texture = weapon->weaponImage;
        image->color = engine::Color::white();
      }
      // The attack is checked before current() is read. Melee shows the weapon's name, a grenade
      // only its count such as "3", and other attacks loaded and carried rounds such as "7/30".
      if (ammo && weapon->hasAttack()) {
        setShown(ammo, true);
        const auto& a = weapon->current();
        if (a.AttackType == TypeOfAttack::Melee) ammo->text = weapon->node().name;
        else if (a.AttackType == TypeOfAttack::Grenade) ammo->text = whole(a.curAmmo);
        else ammo->text = whole(a.curAmmo) + "/" + whole(a.inventoryAmmo);
      }
    }
  } else if (type == "health") {
    const auto& kits = manager.HealthKits;
    const bool any = !kits.empty();
    setInteractable(inv.HealthButton, any);
    setInteractable(inv.UpHealthButton, any);
    setInteractable(inv.DownHealthButton, any);
    // The selected index can lie past the end once kits are used up: 5 with three kits becomes 2
    // and reads "3/3". An empty list must skip the clamp, whose upper limit would be -1, below its
    // lower one.
    const int current = any ? std::clamp(manager.currentHealthKit, 0, static_cast<int>(kits.size()) - 1) : 0;
    setText(inv.HealthKitsCount,
            any ? std::to_string(current + 1) + "/" + std::to_string(kits.size()) : std::string("0"));
    setShown(inv.CurrentHealthValue, any);
    // The kit is read only when there is one; with an empty list index 0 would be out of range.
    setText(inv.CurrentHealthValue, any ? "+ " + std::to_string(kits[static_cast<size_t>(current)].AddedValue) : " ");
    if (inv.HealthImage) {
      inv.HealthImage->color.a = any ? 1.0f : 0.0f;
      if (any) inv.HealthImage->texture = kits[static_cast<size_t>(current)].Image;
    }
  } else if (type == "ammo") {
    const CharacterHelper::Weapon* entry = nullptr;
    if (manager.currentSlot >= 0 && manager.currentSlot < static_cast<int>(manager.slots.size()))
      entry = currentEntry(manager.slots[static_cast<size_t>(manager.currentSlot)]);
    const WeaponController* weapon = entry && !entry->fistAttack ? controllerOf(entry) : nullptr;
    // The order matters: a non-null weapon implies a non-null entry, so entry may be read after
    // it, and hasAttack comes before current. Melee attacks use no ammunition and so get no kit
    // picker.
    const bool usable = weapon && !entry->WeaponAmmoKits.empty() && weapon->hasAttack() &&
                        weapon->current().AttackType != TypeOfAttack::Melee;
    if (!usable) {
      NotActiveAmmoKits();
      return;
    }
    const auto& kits = entry->WeaponAmmoKits;
    // The early return above guarantees at least one kit, so the clamp's range is valid and the
    // index always hits a kit.
    const int current = std::clamp(manager.currentAmmoKit, 0, static_cast<int>(kits.size()) - 1);
    setInteractable(inv.AmmoButton, true);
    setInteractable(inv.UpAmmoButton, true);
    setInteractable(inv.DownAmmoButton, true);
    setText(inv.AmmoKitsCount, std::to_string(current + 1) + "/" + std::to_string(kits.size()));
    setShown(inv.CurrentAmmoValue, true);
    setText(inv.CurrentAmmoValue, "+ " + std::to_string(kits[static_cast<size_t>(current)].AddedValue));
    if (inv.AmmoImage) {
      // White also restores the opacity that NotActiveAmmoKits may have set to zero.
      inv.AmmoImage->color = engine::Color::white();
      inv.AmmoImage->texture = kits[static_cast<size_t>(current)].Image;
    }
  }
}

// ---- scale, scope bars, frame rate ----

float GetScale(int width, int height, Vector2 referenceResolution, float match) {
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes; the
  // scale is then a neutral 1.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return 1;
  // A weighted product of the two ratios: match 0 uses only the width, 1 only the height. For 3840
  // by 1080 against 1920 by 1080 with match 0.5 the ratios are 2 and 1, giving about 1.41.
  return std::pow(static_cast<float>(width) / referenceResolution.x, 1 - match) *
         std::pow(static_cast<float>(height) / referenceResolution.y, match);
}

void CreateScopeFill(std::string_view name, engine::Node* parent, engine::UiRect*& rect, engine::Image*& image) {
  // Cleared before the parent is tested, so without a parent the caller gets two nulls rather than
  // its old pointers.
  rect = nullptr;
  image = nullptr;
  if (!parent) return;
  engine::World& w = parent->world();
  engine::Node* bar = w.createNode(std::string(name), parent);
  bar->layer = 5;
  bar->transform().setLocalScale({1, 1, 1});
  rect = &engine::uiRectOf(*bar);
  image = bar->add<engine::Image>();
  // Dark, and clear until the scope fades them in; they never take the pointer.
  image->color = engine::Color{0, 0, 0, 0};
  image->raycastTarget = false;
}

std::string FrameRateText(float currentFrameRate, int targetFrameRate) {
  // For a target of 60 the cap is 57, so a measured 58.9 reads "57 fps". Below the cap the
  // decimals are cut, not rounded: 43.8 reads "43 fps".
  const float shown = std::fmin(currentFrameRate, static_cast<float>(targetFrameRate - 3));
  // A target of 0 puts the cap at -3 and so yields the empty text; every target below 3 ends here
  // too.
  if (shown < 0) return {};
  return std::to_string(static_cast<int>(shown)) + " fps";
}

}  // namespace Brantwell::QFX::Scripts::UIHelper
