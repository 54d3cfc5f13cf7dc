#pragma once
// The level's weapon readout until the framework's HUD takes over: the held weapon's picture
// and its ammunition as the inventory words it (loaded/reserve, a grenade count, a melee
// weapon's name), white while loaded and red when empty; the fist for bare hands.
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class RawImage;
class Text;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {
class InventoryManager;
}

namespace content {

class WeaponHud : public engine::Component {
  BR_COMPONENT(WeaponHud)
 public:
  engine::Ref<Brantwell::QFX::Scripts::InventoryManager> inventory;
  engine::Ref<engine::RawImage> picture;
  engine::Ref<engine::Text> ammo;
  std::shared_ptr<engine::Texture> fist;

  void onFrame() override;
};

}  // namespace content
