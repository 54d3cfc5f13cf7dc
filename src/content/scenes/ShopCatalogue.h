#pragma once
// The five shop weapons, in shop order: what the shop shows and charges, and the weapon
// template the game scene hands out for it (shop weapon n goes to inventory slot n).
namespace content {

struct ShopWeapon {
  const char* displayName;
  const char* templateName;
  int price;
};

inline constexpr ShopWeapon kShopWeapons[5] = {
    {"冲锋枪", "SMG", 800},
    {"霰弹枪", "Shotgun", 1500},
    {"突击步枪", "AssaultRifle", 2500},
    {"狙击枪", "SniperRifle", 4000},
    {"火箭筒", "RocketLauncher", 6000},
};

// Always given: the starting weapon into slot 0 and the grenade into slot 7.
inline constexpr const char* kStartingWeapon = "Pistol";
inline constexpr const char* kGrenade = "HandGrenade";

}  // namespace content
