#include "character/CharacterHelper.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

using engine::Vector3;

int CheckWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int i) {
  // Callers step indices past either end of a slot; those answers are "nothing usable".
  if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size())) return -1;
  const auto& held = slots[static_cast<size_t>(currentSlot)].weaponSlotInGame;
  if (i < 0 || i >= static_cast<int>(held.size())) return -1;
  const Weapon& entry = held[static_cast<size_t>(i)];
  // A thrown weapon without grenades left is skipped once weapons carry their attacks; any other
  // weapon can always be held.
  if (entry.weapon) return i;
  return entry.fistAttack ? i : -1;
}

int FindWeapon(const std::vector<InventorySlot>& slots, int currentSlot, int currentWeaponIndex, bool plus) {
  if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size())) return -1;
  const int last = static_cast<int>(slots[static_cast<size_t>(currentSlot)].weaponSlotInGame.size()) - 1;
  if (plus) {
    for (int i = currentWeaponIndex < 0 ? 0 : currentWeaponIndex; i <= last; ++i)
      if (CheckWeapon(slots, currentSlot, i) != -1) return i;
  } else {
    for (int i = currentWeaponIndex > last ? last : currentWeaponIndex; i >= 0; --i)
      if (CheckWeapon(slots, currentSlot, i) != -1) return i;
  }
  return -1;
}

void SetMeleeCollider(engine::Collider* collider, Controller*, float, const std::string&) {
  if (collider) collider->setEnabled(false);
}

Vector3 GetRandomPointInRectangleZone(const engine::Node& spawnZone) {
  const Vector3 position = spawnZone.transform().position();
  const Vector3 scale = spawnZone.transform().localScale();
  engine::World& world = spawnZone.world();
  Vector3 point{world.random().range(position.x - scale.x / 2, position.x + scale.x / 2), position.y,
                world.random().range(position.z - scale.z / 2, position.z + scale.z / 2)};
  // Triggers are not ground: a spawn point on a trigger volume would float in the air.
  engine::RaycastHit hit;
  if (world.service<engine::PhysicsWorld>().raycast(point + Vector3::up(), Vector3::down(), hit,
                                                     engine::PhysicsWorld::kInfinity, engine::layermask::kDefaultQuery,
                                                     engine::QueryTriggers::Ignore))
    point.y = hit.point.y;
  return point;
}

}  // namespace Brantwell::QFX::Scripts::CharacterHelper
