// Throwing the held hand grenade, and the dotted path shown before a throw. Both take their
// start velocity from one place, so the path drawn is the path flown.
#include <array>
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Texture.h"
#include "weapons/FlyingProjectile.h"
#include "weapons/ProjectileHelper.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Node;
using engine::Vector3;
using WeaponsHelper::TypeOfAttack;

namespace WeaponsHelper {

// Gives the vertical pull as a signed number, with zero meaning straight flight. The aimed
// top-down throw and the previewed path both read it, so a change here moves both together. Just
// the y part of the world's gravity counts; a sideways part would be ignored.
float GrenadeGravity(const WeaponController& w) {
  if (!w.hasAttack()) return 0;
  const Attack& a = w.current();
  // Launcher shells fly straight whatever the attack says; hand grenades fall when told to.
  if (a.AttackType == TypeOfAttack::GrenadeLauncher || !a.applyGravity) return 0;
  return w.world().service<engine::PhysicsWorld>().gravity().y;
}

// Picks a direction from the camera mode and scales it by flightSpeed, except for the locked
// top-down camera, where the velocity is solved from a target and a flight time. startPoint
// matters in that one case alone. Without an attack the result is zero, and without a character
// the weapon's own forward is used.
Vector3 GrenadeStartVelocity(WeaponController& w, const Vector3& startPoint) {
  if (!w.hasAttack()) return Vector3::zero();
  const float speed = w.current().flightSpeed;
  Controller* owner = w.Controller;
  if (!owner) return w.transform().forward() * speed;
  Node* camera = owner->thisCamera;
  const CameraType view = owner->TypeOfCamera;
  // A third-person camera that emulates top-down takes the same throw rules as a real top-down
  // one.
  const bool topDownMode = view == CameraType::TopDown || (view == CameraType::ThirdPerson && owner->emulateTDModeLikeTP);

  if (topDownMode) {
    if (owner->CameraParameters.lockCamera) {
      // Thrown onto the aim point, landing in 10 / speed seconds.
      Node* lookAt = owner->CameraController ? owner->CameraController->BodyLookAt.get() : nullptr;
      // Without a look-at node the target is the character's own position, so the grenade comes
      // down where the character stands.
      Vector3 target = lookAt ? lookAt->transform().position() : owner->transform().position();
      // With lookAtCursor the node's position is taken as it is. Otherwise the target is dropped
      // onto the ground straight below the node, and where the ray finds nothing the character's
      // own height stands in for the ground.
      if (lookAt && !owner->CameraParameters.lookAtCursor) {
        engine::RaycastHit ground;
        if (w.world().service<engine::PhysicsWorld>().raycast(target, Vector3::down(), ground, 10000, Helper::LayerMask()))
          target = ground.point;
        else
          target.y = owner->transform().position().y;
      }
      // The flight time depends on speed and not on distance: a flightSpeed of 20 lands in 0.5
      // seconds and one of 5 in 2 seconds, near or far. A farther target therefore gets a faster
      // throw. The division needs a flightSpeed other than zero.
      return ProjectileHelper::ComputeVelocityToHitTargetAtTime(startPoint, target, GrenadeGravity(w), 10 / speed);
    }
    // A camera that looks down has its up direction pointing along the ground, so up, not forward,
    // is the way ahead on screen.
    return camera ? camera->transform().up() * speed : Vector3::zero();
  }
  if (view == CameraType::FirstPerson) return camera ? camera->transform().forward() * speed : Vector3::zero();
  // In third person the camera steers the throw when the character moves in all directions or
  // aims; otherwise, or when there is no camera, the throw follows the character's facing.
  const bool byCamera = owner->movementType == CharacterHelper::MovementType::AllDirections || w.isAimEnabled;
  if (byCamera && camera) return camera->transform().forward() * speed;
  return owner->transform().forward() * speed;
}

// Meant to be called once per frame, also while disabled: each call moves the fade by one frame's
// share, and the renderer is switched off by a later disabled call, once the line has faded.
void ShowGrenadeTrajectory(bool enable, const Vector3& startPoint, engine::LineRenderer* lineRenderer,
                           Controller* controller, WeaponController* weaponController, engine::Transform& characterTransform) {
  if (!lineRenderer) return;
  const float dt = lineRenderer->world().time().frameDelta;
  // A reference, so the fade's progress lives in the renderer itself and the next call goes on
  // from the alpha this one leaves.
  auto& colors = lineRenderer->colors;

  if (!enable || !weaponController) {
    // Each frame covers a share of the way that remains: with a frame of 0.02 the share is 0.14,
    // so an alpha of 1 becomes 0.86 and then about 0.74.
    colors.start.a = engine::mathf::lerp(colors.start.a, 0.0f, dt * 7);
    colors.end.a = engine::mathf::lerp(colors.end.a, 0.0f, dt * 7);
    // The fade only ever halves its way to zero; below what shows, it is zero.
    if (colors.end.a <= 0.01f) {
      colors.start.a = colors.end.a = 0;
      if (lineRenderer->enabled()) lineRenderer->setEnabled(false);
    }
    return;
  }

  if (!lineRenderer->enabled()) lineRenderer->setEnabled(true);
  colors.start.a = engine::mathf::lerp(colors.start.a, 1.0f, dt * 5);
  colors.end.a = engine::mathf::lerp(colors.end.a, 1.0f, dt * 5);

  // Worked out anew on each call, so the path follows the aim. It matches the throw when
  // startPoint is the weapon's position, which is what LaunchGrenade passes.
  const Vector3 velocity = GrenadeStartVelocity(*weaponController, startPoint);
  const float g = GrenadeGravity(*weaponController);
  constexpr int kPoints = 50;
  // Fifty points at this step reach from time 0 to 49 * 0.05 = 2.45 seconds of flight.
  constexpr float kStep = 0.05f;
  if (lineRenderer->positionCount() != kPoints) lineRenderer->setPositionCount(kPoints);
  lineRenderer->useWorldSpace = true;
  auto& physics = lineRenderer->world().service<engine::PhysicsWorld>();
  // One entry is enough, because the test asks whether anything is touched and not what.
  std::array<engine::Collider*, 1> touching;
  for (int i = 0; i < kPoints; ++i) {
    const Vector3 p = ProjectileHelper::ComputePositionAtTimeAhead(startPoint, velocity, g, static_cast<float>(i) * kStep);
    lineRenderer->setPosition(i, p);
    if (physics.overlapSphereNonAlloc(p, 0.1f, touching, Helper::LayerMask()) > 0) {
      // Gathers the unused points at the contact, so a touch at point 12 puts points 13 to 49
      // there too. Otherwise they would keep positions from an earlier frame and the line would
      // run on past the obstacle.
      for (int k = i + 1; k < kPoints; ++k) lineRenderer->setPosition(k, p);
      break;
    }
  }
  (void)controller;
  (void)characterTransform;
}

}  // namespace WeaponsHelper

// Copies the held node, turns the copy into a projectile and puts the held one away with one
// grenade less. The copy stays inactive until it is fully set up and detached.
void WeaponController::LaunchGrenade() {
  if (!hasAttack() || current().AttackType != TypeOfAttack::Grenade) return;
  // The throw's clip event and the fly routine may both ask: one grenade leaves the hand.
  if (!node().activeInHierarchy() || !(current().curAmmo > 0)) return;
  // A fly routine still waiting would ask for this same throw again.
  stopRoutine(flyRoutine_);
  flyRoutine_ = 0;
  auto& a = current();
  Node* parent = node().parent();

  // 1. the grenade in the hand becomes the one in the air
  Node* thrown = nullptr;
  FlyingProjectile* p = nullptr;
  {
    engine::World::BuildScope scope(world());
    thrown = world().instantiate(node(), parent);
    thrown->setActive(false);
    // Copy and original share a parent here, so equal local values put the copy exactly where the
    // held grenade is.
    thrown->transform().setLocalPosition(transform().localPosition());
    thrown->transform().setLocalRotation(transform().localRotation());
    // The copy brings its own weapon script along. It is disabled before it is destroyed, so it is
    // off whenever the removal takes effect.
    if (auto* copy = thrown->get<WeaponController>()) {
      copy->setEnabled(false);
      world().destroy(copy);
    }
    if (auto* line = thrown->get<engine::LineRenderer>()) {
      line->setEnabled(false);
      world().destroy(line);
    }
    p = thrown->add<FlyingProjectile>();
    // This is the character's position, or the weapon's without a character, while the velocity
    // below is computed from the weapon's position in both cases.
    p->startPosition = Controller ? Controller->transform().position() : transform().position();
    p->isGrenade = true;
    p->isMultiplayerWeapon = isMultiplayerWeapon;
    p->WeaponImage = weaponImage;
    p->FlashExplosion = a.flashExplosion;
    p->ApplyForce = a.applyForce;
    p->stickOnObject = a.StickToObject;
    p->applyGravity = a.applyGravity;

    // 2.
    p->m_CurrentVelocity = WeaponsHelper::GrenadeStartVelocity(*this, transform().position());

    // 3.
    p->setEnabled(true);
    p->ExplodeWhenTouchGround = a.ExplodeWhenTouchGround;
    p->Speed = a.flightSpeed;
    p->GrenadeExplosionTime = a.GrenadeExplosionTime;
    p->damage = static_cast<float>(a.weapon_damage);
    if (Controller) p->characterOwner = Controller.get();
    if (a.Explosion) p->explosion = a.Explosion.get();

    // Out of the hand it is a solid thing of the world: it bounces, and the character's layer
    // (drawn and ignored as the character) is no longer its own.
    if (auto* ball = thrown->get<engine::SphereCollider>()) ball->isTrigger = false;
    if (auto* box = thrown->get<engine::BoxCollider>()) box->isTrigger = false;
    Helper::ChangeLayersRecursively(thrown, "Default");
  }

  // 4.
  thrown->setParent(nullptr);
  // Activated after it has left the hand and all fields are set, so nothing that runs on
  // activation meets a half-built projectile.
  thrown->setActive(true);
  // The sound is played by the copy, because the held node is switched off a few lines below.
  if (a.AttackAudio)
    if (auto* source = thrown->get<engine::AudioSource>()) source->playOneShot(a.AttackAudio);
  if (!a.ExplodeWhenTouchGround) p->GrenadeFlying();

  // 5.
  a.curAmmo -= 1;
  // This also makes a second request for the same throw end at the activity check above, even when
  // more grenades are left.
  node().setActive(false);
  canDrawGrenadesPath = false;
}

}  // namespace Brantwell::QFX::Scripts
