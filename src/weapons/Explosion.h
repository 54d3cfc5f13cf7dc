#pragma once
// What a rocket or grenade leaves behind: on its first frame every collider within the radius
// is visited once. The boss's body and the pursuers take the game's fixed amounts per collider
// (the game decides through its callback table), characters and opponents take the full damage
// once per body however many of their colliders are reached, loose bodies are pushed, and other
// projectiles in reach go off too. Damage does not fall off with distance. The object removes
// itself after 5 s, or with its particle system when that removes it.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class Collider;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;

class Explosion : public engine::Component {
  BR_COMPONENT(Explosion)
 public:
  // ---- fields, in declaration order ----
  float radius = 2;
  float force = 100;
  float time = 1;
  float damage = 0;
  // The projectile that went off (it does not set itself off again).
  int instanceId = 0;
  std::string ownerName;
  bool applyForce = false;
  engine::Ref<Controller> characterOwner;
  // The AI opponent that launched it (its controller component).
  engine::Ref<engine::Component> aiOwner;
  // Where the projectile was launched from.
  engine::Vector3 startPosition;
  std::shared_ptr<engine::Texture> weaponImage;
  // Roots already damaged.
  std::vector<int> charactersIds, enemiesIds;
  bool anyDamage = false;

  // Seconds before the object removes itself when no particle system does.
  static constexpr float kLifetime = 5;

  void onFirstFrame() override;

 private:
  void Visit(engine::Collider& collider);
  bool processed_ = false;
};

}  // namespace Brantwell::QFX::Scripts
