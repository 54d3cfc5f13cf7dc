// What a bullet hit does: body parts, projectiles shot in flight, pushes, surface effects,
// ricochets and penetrations.
#include <algorithm>
#include <cmath>

#include "character/Controller.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Effects.h"
#include "engine/render/Material.h"
#include "inventory/InventoryManager.h"
#include "weapons/BodyPartCollider.h"
#include "weapons/Described.h"
#include "weapons/Surface.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts::WeaponsHelper {

using engine::Node;
using engine::Quaternion;
using engine::Vector3;

namespace {

// A projectile in flight that a bullet may set off: not a tracer, not a flying bullet.
bool detonatable(engine::Component& projectile) {
  // Looks the flags up by name in the component's own type data, so it needs no projectile class
  // here. A type without a field of that name passes that check, and one flag reading "true" is
  // enough to rule the projectile out.
  for (const char* f : {"isTracer", "isBullet"}) {
    const engine::FieldInfo* field = projectile.typeInfo().findField(f);
    if (field && field->get(projectile) == "true") return false;
  }
  return true;
}

// The visible part of a follow-up shot: a flying bullet or the attack's tracer.
void visibleShot(WeaponController& w, const Vector3& from, const Vector3& to) {
  // With neither the flying-bullet method nor a trail prefab set, the follow-up shot does its
  // damage and marks unseen.
  const Attack& a = w.current();
  if (a.shootingMethod == ShootingMethod::InstantiateBullet) InstantiateBullet(w, from, to);
  else if (a.bulletTrail) CreateTrail(from, to, *a.bulletTrail);
}

}  // namespace

// Both short overloads start a fresh shot with penetration and ricochet allowed. The follow-up
// shots pass false for both, which is what ends the recursion.
void CheckBulletRaycast(const engine::RaycastHit& raycastHit, WeaponController& weaponController) {
  CheckBulletRaycast(raycastHit.node(), raycastHit.point, raycastHit.normal, weaponController, true, true);
}

// A null collider becomes a null target, and the routine then returns without doing anything.
void CheckBulletRaycast(engine::Collider* collider, const Vector3& point, const Vector3& normal,
                        WeaponController& weaponController) {
  CheckBulletRaycast(collider ? &collider->node() : nullptr, point, normal, weaponController, true, true);
}

// The steps are not exclusive: a struck body part can also be pushed and carry a Surface. Negative
// weapon damage ends the routine after the body part and projectile steps, while zero damage still
// pushes and leaves marks.
void CheckBulletRaycast(Node* target, const Vector3& hitPoint, const Vector3& hitNormal, WeaponController& w,
                        bool isPenetration, bool isRicochet) {
  // 1.
  if (!target || !w.hasAttack()) return;
  engine::World& world = target->world();
  auto& random = world.random();
  const Attack& attack = w.current();

  // 2. a body part
  if (auto* part = target->get<BodyPartCollider>()) {
    // The owner takes the damage through its own entry (the opponents' joins with them); blood
    // is painted here.
    const auto damage = part->DamageFor(attack.weapon_damage);
    // A part without a controller takes no damage, but blood is still painted on it.
    if (Scripts::Controller* victim = part->controller.get()) victim->Damage(damage.damage, damage.attackType, nullptr);
    // Sinks the projector 0.15 behind the struck face: a hit at (0, 1, 0) with normal (0, 0, 1)
    // places it at (0, 1, -0.15).
    const Vector3 at = hitPoint - hitNormal * 0.15f;
    const Vector3 along = hitPoint - hitNormal * 2;
    const Quaternion look = along.sqrMagnitude() > 0 ? Quaternion::lookRotation(along.normalized()) : Quaternion::identity();
    InventoryManager* shooter = w.WeaponManager;
    if (shooter && shooter->bloodProjector) {
      // For a part without a controller the list is empty, and CreateBlood then leaves the
      // projector's own material in place. The static gives the reference something to bind to
      // without copying a list.
      static const std::vector<std::shared_ptr<engine::Texture>> none;
      const auto& holes = part->controller ? part->controller->BloodHoles : none;
      CreateBlood(shooter->bloodProjector->node(), at, look, target, holes);
    }
    // A zero normal has no direction to look along, so the extra effects are skipped. They come
    // from the shooter's controller and get no parent, so they do not follow the body.
    if (w.Controller && hitNormal.sqrMagnitude() > 0)
      InstantiateAdditionalBloodEffects(w.Controller->additionalHitEffects, hitPoint,
                                        Quaternion::lookRotation(hitNormal.normalized()), nullptr);
  }

  // 3. a rocket or grenade shot in flight goes off
  if (engine::Component* projectile = target->getByTypeName(ProjectileSetup::kTypeName))
    if (detonatable(*projectile)) projectile->callMethod("Explosion");

  // 4.
  if (attack.weapon_damage < 0) return;

  // 5. the push
  if (auto* body = target->get<engine::RigidBody>()) body->addForceAtPosition(w.attackDirection * 800, hitPoint);

  // 6. surface effects
  const Surface* surface = target->get<Surface>();
  // Without a surface material there are no marks, and no ricochet or penetration either: the shot
  // ends here.
  if (!surface || !surface->Material) return;
  // Lifts the marks slightly off the face; the random amount keeps overlapping marks from lying in
  // one plane.
  const Vector3 sparkPoint = hitPoint + hitNormal * random.range(0.01f, 0.04f);
  auto& decals = w.bulletHitsDecals;
  // Empty references must go first, because the distance test below dereferences each entry.
  decals.erase(std::remove_if(decals.begin(), decals.end(), [](const engine::Ref<Node>& n) { return !n; }), decals.end());
  // A new mark closer than 0.13 to a recorded one is left out: 0.10 away is crowded, 0.20 away is
  // not. Positions are read afresh each time, so marks on moving objects are compared where they
  // are now.
  const bool crowded = std::any_of(decals.begin(), decals.end(), [&](const engine::Ref<Node>& n) {
    return Vector3::distance(n->transform().position(), sparkPoint) < 0.13f;
  });
  // Crowding holds back only the marks; the ricochet and penetration step below still runs.
  if (!crowded) {
    if (surface->Sparks) {
      // Sparks turn their forward axis along the normal, out of the surface, while the hit mark
      // below turns its backward axis that way and so faces into it.
      Node* sparks = CreateSparks(*surface, sparkPoint, Quaternion::fromToRotation(Vector3::forward(), hitNormal), target);
      if (sparks) decals.emplace_back(sparks);
    }
    if (surface->Hit)
      CreateHitPoint(*surface, sparkPoint, Quaternion::fromToRotation(-Vector3::forward(), hitNormal), target);
  }

  // 7. ricochet or penetration
  const float theta = Vector3::angle(w.attackDirection, -hitNormal);
  // A percentage, and theta is 0 for a head-on hit and nears 90 for a grazing one. With a chance
  // of 30, a hit at 80 degrees ricochets when the draw exceeds 0.7; a draw of 0.5 goes on to
  // penetration instead. At 70 degrees or less no draw is made.
  const float chance = surface->Material->ricochetChance;
  if (theta > 70 && random.range(0.0f, 1.0f) > 1 - chance / 100.0f) {
    if (isRicochet) BulletRicochet(hitPoint, hitNormal, w, *surface);
  } else if (isPenetration) {
    BulletPenetration(*surface, w, hitPoint);
  }
}

void BulletRicochet(const Vector3& hitPoint, const Vector3& hitNormal, WeaponController& w, const Surface& surface) {
  if (!surface.Material || surface.Material->ricochetChance < 1) return;
  // Mirrors the shot about the face: direction (0.96, -0.28, 0) on a floor with normal (0, 1, 0)
  // leaves as (0.96, 0.28, 0).
  const Vector3 direction = Vector3::reflect(w.attackDirection.normalized(), hitNormal);
  auto& physics = w.world().service<engine::PhysicsWorld>();
  engine::RaycastHit hit;
  Vector3 end;
  if (physics.raycast(hitPoint, direction, hit, 10000, Helper::LayerMask())) {
    // The ricochet does full hit work on what it strikes, but may neither bounce again nor pass
    // through.
    CheckBulletRaycast(hit.node(), hit.point, hit.normal, w, false, false);
    end = hit.point;
  } else {
    // Nothing was struck, so the visible shot just needs a far point to head for.
    end = hitPoint + direction * 1000;
  }
  visibleShot(w, hitPoint, end);
}

void BulletPenetration(const Surface& surface, WeaponController& w, const Vector3& hitPoint) {
  if (!surface.Material || surface.Material->penetrationWidth <= 0) return;
  // The deepest wall the shot can pass, measured along its path: a surface width of 0.5 with a
  // multiplier of 2 gives 1.
  const float width = surface.Material->penetrationWidth * w.current().penetrationMultiplier;
  if (width <= 0) return;
  const Vector3 d = w.attackDirection.normalized();
  auto& physics = w.world().service<engine::PhysicsWorld>();
  // From just beyond the far side back towards the entry: the first face met is the exit.
  engine::RaycastHit exit;
  // With width 1 the ray starts 1.1 past the entry and stops 0.1 short of it, so it cannot reach
  // the entry face itself. A wall 0.6 deep is met after 0.5; one 1.5 deep has its far side beyond
  // the start, and without a hit the bullet stops in the wall.
  if (!physics.raycast(hitPoint + d * (1.1f * width), -d, exit, width, Helper::LayerMask())) return;
  const Vector3 exitPoint = exit.point;
  // The exit face gets its own hit, with marks if it has a surface, before the shot carries on
  // from there.
  CheckBulletRaycast(exit.node(), exit.point, exit.normal, w, false, false);
  engine::RaycastHit beyond;
  Vector3 end;
  if (physics.raycast(exitPoint, d, beyond, 10000, Helper::LayerMask())) {
    CheckBulletRaycast(beyond.node(), beyond.point, beyond.normal, w, false, false);
    end = beyond.point;
  } else {
    end = exitPoint + d * 1000;
  }
  visibleShot(w, exitPoint, end);
}

// The caller keeps the returned copy for its spacing test; null means the surface has no sparks.
Node* CreateSparks(const Surface& surface, const Vector3& position, const Quaternion& rotation, Node* parent) {
  if (!surface.Sparks) return nullptr;
  engine::World& world = surface.world();
  Node* copy = world.instantiate(*surface.Sparks, position, rotation);
  if (parent) copy->setParent(parent);
  copy->setHiddenInHierarchy(true);
  copy->setActive(true);
  if (surface.HitAudio) {
    // Reuses a source the prefab brings along and overwrites its settings, so hit sounds carry
    // equally far on different prefabs.
    auto* source = copy->get<engine::AudioSource>();
    if (!source) source = copy->add<engine::AudioSource>();
    source->clip = surface.HitAudio;
    source->spatialBlend = 1;
    source->minDistance = 10;
    source->maxDistance = 100;
    source->playOneShot(surface.HitAudio);
  }
  return copy;
}

// Nothing is returned, so these copies do not count in the caller's spacing test.
void CreateHitPoint(const Surface& surface, const Vector3& position, const Quaternion& rotation, Node* parent) {
  if (!surface.Hit) return;
  Node* copy = surface.world().instantiate(*surface.Hit, position, rotation);
  if (parent) copy->setParent(parent);
  copy->setHiddenInHierarchy(true);
  copy->setActive(true);
}

Node* CreateBlood(const Node& bloodProjector, const Vector3& position, const Quaternion& rotation, Node* parent,
                  const std::vector<std::shared_ptr<engine::Texture>>& bloodHoles) {
  engine::World& world = bloodProjector.world();
  Node* copy = world.instantiate(bloodProjector, position, rotation);
  if (parent) copy->setParent(parent);
  copy->setHiddenInHierarchy(true);
  copy->setActive(true);
  // Empty texture slots are dropped before the draw, so each usable texture has the same chance
  // and none picked is null.
  std::vector<std::shared_ptr<engine::Texture>> present;
  for (const auto& t : bloodHoles)
    if (t) present.push_back(t);
  auto* decal = copy->get<engine::DecalProjector>();
  if (decal && !present.empty()) {
    // Each decal its own material, so one texture choice does not repaint the others.
    auto material = decal->material ? std::make_shared<engine::Material>(*decal->material) : std::make_shared<engine::Material>();
    // The index is valid only because the integer range leaves out its upper bound.
    material->setMainTexture(present[static_cast<size_t>(world.random().range(0, static_cast<int>(present.size())))]);
    decal->material = material;
  }
  return copy;
}

void InstantiateAdditionalBloodEffects(const std::vector<engine::Ref<Node>>& effects, const Vector3& position,
                                       const Quaternion& rotation, Node* parent) {
  std::vector<Node*> present;
  for (const auto& e : effects)
    if (e) present.push_back(e);
  // Must come before the draw, which takes its world from the first effect present.
  if (present.empty()) return;
  Node* chosen = present[static_cast<size_t>(present.front()->world().random().range(0, static_cast<int>(present.size())))];
  Node* copy = chosen->world().instantiate(*chosen, position, rotation);
  if (parent) copy->setParent(parent);
  copy->setActive(true);
}

}  // namespace Brantwell::QFX::Scripts::WeaponsHelper
