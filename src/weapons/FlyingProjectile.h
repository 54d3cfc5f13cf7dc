#pragma once
// Whatever a weapon sends through the air: visible bullets, tracers, rockets, launcher shells
// and thrown hand grenades. Rockets and bullets fly straight (a line cast between physics steps
// catches what they pass, however fast), tracers run to their end point, grenades arc under
// gravity until they touch something and then fall and roll as bodies. A rocket or grenade ends
// in one explosion, never more: contacts, fuse, chain reactions and shots in flight all meet the
// same once-only detonation.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {
class RigidBody;
class Texture;
}  // namespace engine

namespace Brantwell::QFX::Scripts {

class Controller;

class FlyingProjectile : public engine::Component {
  BR_COMPONENT(FlyingProjectile)
 public:
  // ---- fields, in declaration order ----
  float Speed = 10;
  engine::Ref<Controller> characterOwner;
  // The AI opponent that launched it (its controller component).
  engine::Ref<engine::Component> aiOwner;
  engine::Ref<engine::Node> explosion;
  // The owner's camera at launch; its pose is kept in permanentFlyingDirection.
  engine::Ref<engine::Node> directionObject;
  engine::Ref<engine::Node> permanentFlyingDirection;
  // Zero: fly straight ahead.
  engine::Vector3 TargetPoint;
  engine::Vector3 startPosition;
  engine::Vector3 m_CurrentVelocity{1, 0, 0};
  int ownerId = 0;
  float damage = 10;
  float GrenadeExplosionTime = 0;
  int layerMask = 0;
  std::string ownerName;
  bool applyGravity = false, ExplodeWhenTouchGround = false, isTracer = false, isRocket = false, isBullet = false,
       isGrenade = false, stickOnObject = false, ApplyForce = false, FlashExplosion = false,
       isMultiplayerWeapon = false;
  engine::Vector3 lastObjPosition;
  std::shared_ptr<engine::Texture> WeaponImage;
  float timeout = 0;
  float lifetimeout = 0;
  bool isTopDown = false, touchGround = false;
  engine::Vector3 direction;
  engine::Ref<engine::RigidBody> rigidBody;

  // Seconds of flight after which a rocket goes off and a bullet is gone.
  static constexpr float kLifetime = 10;
  // A grenade passes through its thrower for this long.
  static constexpr float kOwnerGrace = 1;

  // ---- operations ----
  // Goes off now (once: later calls do nothing).
  void Explosion();
  // A flying bullet hit something: the owner's hit routine, then the bullet is gone.
  void BulletDamage(const engine::RaycastHit& hit, const engine::Vector3& direction);
  // Blinds the character whose collider is on obj.
  void FlashEffect(engine::Node& obj);
  // Starts the fuse: the grenade goes off GrenadeExplosionTime seconds from now.
  void GrenadeFlying();
  bool exploded() const { return exploded_; }

  void onFirstFrame() override;
  void onFrame() override;
  void onFixedStep() override;
  void onContactEnter(const engine::Contact& contact) override;
  void onDestroy() override;

 private:
  engine::Routine Fuse();
  void FlyStraight(float dt);
  void FlyTracer(float dt);
  void FlyGrenade(float dt);
  void Flash();
  // Removes the projectile with the hidden node that kept its launch direction.
  void Remove();
  bool ownsRoot(const engine::Node& root) const;

  bool exploded_ = false, removed_ = false;
  float spin_ = 0;
  engine::RoutineId fuse_ = 0;
};

}  // namespace Brantwell::QFX::Scripts
