#include "inventory/InventoryManager.h"

#include "character/Controller.h"

#include <stdexcept>
#include <string>

namespace Brantwell::QFX::Scripts {

void InventoryManager::AddWeapon(engine::Node& weapon, int index) { InstantiateWeapon(weapon, index); }

void InventoryManager::InstantiateWeapon(engine::Node& weapon, int index) {
  if (index < 0 || index >= static_cast<int>(slots.size()))
    throw std::out_of_range("inventory slot " + std::to_string(index) + " is out of range");
  // The copy rides with the character and keeps the template's name, so code that looks a
  // weapon up by name finds it.
  engine::Node* copy = world().instantiate(weapon, &node());
  copy->name = weapon.name;
  auto& slot = slots[static_cast<size_t>(index)];
  slot.currentWeaponInSlot = 0;
  slot.weaponSlotInGame.push_back({copy, false, {}});
  hasAnyWeapon = true;
  ++allWeaponsCount;
}

BR_DESCRIBE(InventoryManager) {
  d.field("slots", &InventoryManager::slots);
  d.field("allWeaponsCount", &InventoryManager::allWeaponsCount);
  d.field("hasAnyWeapon", &InventoryManager::hasAnyWeapon);
  d.field("Controller", &InventoryManager::Controller);
  d.field("enablePickUpTooltip", &InventoryManager::enablePickUpTooltip);
}

}  // namespace Brantwell::QFX::Scripts
