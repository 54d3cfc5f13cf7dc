#pragma once
// The character's inventory: eight slots of weapon entries. So far it offers the entry point the
// level manager fills it through; switching, kits and pickups come with the inventory's own work.
#include <vector>

#include "engine/core/World.h"
#include "character/CharacterHelper.h"

namespace Brantwell::QFX::Scripts {

class Controller;

class InventoryManager : public engine::Component {
  BR_COMPONENT(InventoryManager)
 public:
  static constexpr int kSlotCount = 8;

  std::vector<CharacterHelper::InventorySlot> slots = std::vector<CharacterHelper::InventorySlot>(kSlotCount);
  int allWeaponsCount = 0;
  bool hasAnyWeapon = false;
  // The character this inventory belongs to; set when the character is created.
  engine::Ref<Scripts::Controller> Controller;
  // An item is in reach and offered this frame (the gamepad's pick-up button then serves it).
  bool enablePickUpTooltip = false;

  // Adds a copy of the weapon template to slot index (0 to 7); any other index is a fault.
  void AddWeapon(engine::Node& weapon, int index);

 private:
  void InstantiateWeapon(engine::Node& weapon, int index);
};

}  // namespace Brantwell::QFX::Scripts
