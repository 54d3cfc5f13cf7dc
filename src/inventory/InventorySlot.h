#pragma once
// The inventory's slot records. They belong with the character's data model; they live here
// until that lands, so the level manager can fill the slots already.
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/TypeInfo.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

// One entry held in a slot: a weapon object, or bare hands.
struct Weapon {
  engine::Ref<engine::Node> weapon;
  bool fistAttack = false;
};

struct InventorySlot {
  int currentWeaponInSlot = 0;
  std::vector<Weapon> weaponSlotInGame;
};

}  // namespace Brantwell::QFX::Scripts::CharacterHelper

namespace engine {
template <>
struct FieldTraits<Brantwell::QFX::Scripts::CharacterHelper::Weapon> {
  using W = Brantwell::QFX::Scripts::CharacterHelper::Weapon;
  static constexpr bool supported = true;
  static std::string format(const W& w) { return w.fistAttack ? std::string("hands") : nodePathOrNone(w.weapon.object()); }
  static bool parse(W&, std::string_view) { return false; }
  static void visitRefs(W& w, const std::function<void(RefBase&)>& f) { f(w.weapon); }
  static Object* target(const W& w) { return w.weapon.object(); }
};
template <>
struct FieldTraits<Brantwell::QFX::Scripts::CharacterHelper::InventorySlot> {
  using S = Brantwell::QFX::Scripts::CharacterHelper::InventorySlot;
  static constexpr bool supported = true;
  static std::string format(const S& s) {
    return "{" + std::to_string(s.currentWeaponInSlot) + " " +
           FieldTraits<std::vector<Brantwell::QFX::Scripts::CharacterHelper::Weapon>>::format(s.weaponSlotInGame) + "}";
  }
  static bool parse(S&, std::string_view) { return false; }
  static void visitRefs(S& s, const std::function<void(RefBase&)>& f) {
    for (auto& w : s.weaponSlotInGame) f(w.weapon);
  }
  static Object* target(const S&) { return nullptr; }
};
}  // namespace engine
