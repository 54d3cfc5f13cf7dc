/*
 * Polls the inventory each frame and copies its ammunition text and weapon picture into two
 * widgets, either of which may be unset.
 */
#include "content/scenes/WeaponHud.h"

#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "weapons/WeaponController.h"

namespace content {

void WeaponHud::onFrame() {
  // While the inventory is open the readout keeps its last values.
  if (!inventory || inventory->inventoryIsOpened) return;
  Brantwell::QFX::Scripts::WeaponController* w = inventory->WeaponController;
  // A null weapon counts as bare hands, so the tests of hands below also guard every use of w.
  const bool hands = !w || inventory->handsOnly();
  if (ammo) {
    ammo->text = inventory->AmmoText();
    const bool loaded = !hands && w->hasAttack() && w->current().curAmmo > 0;
    ammo->color = loaded || hands ? engine::Color::white() : engine::Color{1, 0.2f, 0.2f, 1};
  }
  if (picture) {
    std::shared_ptr<engine::Texture> shown = hands ? fist : w->weaponImage;
    if (picture->texture != shown) picture->texture = shown;
  }
}

BR_DESCRIBE(WeaponHud) {
  d.field("inventory", &WeaponHud::inventory);
  d.field("picture", &WeaponHud::picture);
  d.field("ammo", &WeaponHud::ammo);
}

}  // namespace content
