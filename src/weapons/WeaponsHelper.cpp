// The weapons' static operations: clip choice, the weapon on its character, weapon copies for
// the inventory, the aim point of a shot, flying bullets and tracers.
#include "weapons/WeaponsHelper.h"

#include <algorithm>
#include <cmath>

#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "inventory/InventoryManager.h"
#include "weapons/CameraRig.h"
#include "weapons/Described.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponPhysics.h"

namespace Brantwell::QFX::Scripts::WeaponsHelper {

using CharacterHelper::CameraType;
using engine::Node;
using engine::Quaternion;
using engine::Vector3;

// The kept fields are set aside, the whole object is assigned, and they are put back. A field
// added later is therefore copied by default; one that must stay needs saving and restoring here.
void WeaponInfo::Clone(const WeaponInfo& o) {
  // Everything but the editor's save bookkeeping.
  const std::string saveTime = SaveTime, saveDate = SaveDate;
  const bool hasTime = HasTime;
  const float a = timeInHand_FPS, b = timeBeforeCreating_FPS, c = timeInHand_TPS, d = timeBeforeCreating_TPS;
  *this = o;
  SaveTime = saveTime;
  SaveDate = saveDate;
  HasTime = hasTime;
  timeInHand_FPS = a;
  timeBeforeCreating_FPS = b;
  timeInHand_TPS = c;
  timeBeforeCreating_TPS = d;
}

// ---- clips ----

int GetRandomIndex(const std::vector<engine::ClipRef>& animations, int& lastAttackAnimationIndex) {
  const int count = static_cast<int>(animations.size());
  // With no clips the caller gets -1, which must not be used as an index, and the remembered index
  // stays as it was.
  if (count == 0) return -1;
  int index = engine::World::current().random().range(0, count);
  // Avoids playing the same clip twice in a row by stepping to the next one and wrapping at the
  // end: with 3 clips and a last index of 2, drawing 2 again gives 0. A single clip has no other
  // choice and repeats.
  if (index == lastAttackAnimationIndex) index = index + 1 < count ? index + 1 : 0;
  lastAttackAnimationIndex = index;
  return index;
}

bool HasAnimationCollidersEvent(const engine::ClipRef& animationClip) {
  return animationClip && animationClip->hasEvent("MeleeColliders");
}

float ClipLength(const engine::ClipRef& clip) { return clip ? clip->length() : 0.0f; }

// ---- the weapon on its character ----

bool CanAim(bool isMultiplayerWeapon, const Controller& controller) {
  // A multiplayer weapon skips the checks below, which depend on the character's camera and pause
  // state.
  if (isMultiplayerWeapon) return true;
  if (controller.TypeOfCamera == CameraType::TopDown || controller.isPause) return false;
  return !CameraRig(&controller).occlusion();
}

void MinigunBarrelRotation(WeaponController& w) {
  if (!w.hasAttack()) return;
  const Attack& a = w.current();
  if (a.AttackType != TypeOfAttack::Minigun || !a.Barrel || w.ownerPaused()) return;
  auto& t = a.Barrel->transform();
  Vector3 e = t.localEulerAngles();
  // The axis setting serves as the index of the angle to turn. The speed is an angle per call,
  // since no frame time enters here, so the spin depends on how often this is called.
  e[static_cast<int>(a.barrelRotationAxes)] += w.BarrelRotationSpeed;
  t.setLocalEulerAngles(e);
}

// The first slot with the tag decides. When none matches, the index keeps the value the caller
// passed in, so it must hold a usable one beforehand.
void SetHandsSettingsSlot(int& settingsSlotIndex, int tag, int cameraType, const WeaponController& w) {
  for (const IKSlot& slot : w.IkSlots) {
    if (slot.currentTag != tag) continue;
    switch (static_cast<CameraType>(cameraType)) {
      case CameraType::FirstPerson: settingsSlotIndex = slot.fpsSettingsSlot; break;
      case CameraType::ThirdPerson: settingsSlotIndex = slot.tpsSettingsSlot; break;
      case CameraType::TopDown: settingsSlotIndex = slot.tdsSettingsSlot; break;
    }
    return;
  }
}

void ReplaceRunAnimation(Controller& controller, const engine::ClipRef& animation, float speedMultiplier,
                         bool resetAnimationSpeed, float aimAnimationMultiplier) {
  // The clip goes into the character's override table first, and then the whole table is applied,
  // so the other overrides stay in force. Without a newController the entry is still kept in the
  // table.
  controller.ClipOverrides["_WeaponRun"] = animation;
  if (controller.newController) controller.newController->applyOverrides(controller.ClipOverrides);
  engine::AnimController* anim = controller.anim;
  if (!anim) return;
  if (anim->hasParameter("RunAnimationMultiplier")) anim->setFloat("RunAnimationMultiplier", speedMultiplier);
  if (resetAnimationSpeed) {
    if (anim->hasParameter("AimAnimationSpeed")) anim->setFloat("AimAnimationSpeed", aimAnimationMultiplier);
    // A multiplier of zero also sends layer 1 back to the start of "Idle". Layer and state are
    // checked first because not every animator has them.
    if (aimAnimationMultiplier == 0 && anim->layerCount() > 1 && anim->hasState(1, "Idle")) anim->play("Idle", 1, 0);
  }
}

void PlaceWeapon(const WeaponInfo& weaponInfo, Node& target) {
  auto& t = target.transform();
  // A size of zero means that none was set, and the target keeps its scale instead of shrinking to
  // nothing. Position and rotation have no such exception: zeros are written like other values.
  if (weaponInfo.WeaponSize != Vector3::zero()) t.setLocalScale(weaponInfo.WeaponSize);
  t.setLocalPosition(weaponInfo.WeaponPosition);
  t.setLocalEulerAngles(weaponInfo.WeaponRotation);
}

// ---- inventory ----

Node* InstantiateWeapon(Node& weapon, int index, InventoryManager& manager, Controller* controller) {
  // Checked before anything is created, so a bad index leaves the inventory unchanged. The test
  // for negative values must come before the cast to size_t further down, which would turn them
  // into huge indices.
  if (index < 0 || index >= static_cast<int>(manager.slots.size()))
    throw std::out_of_range("inventory slot " + std::to_string(index) + " is out of range");
  engine::World& world = manager.world();
  Node* copy;
  {
    // The copy starts put away: only the weapon the inventory takes is active.
    engine::World::BuildScope scope(world);
    copy = world.instantiate(weapon, &manager.node());
    copy->setActive(false);
    // A weapon in the inventory must not offer itself for picking up again.
    if (auto* pickup = copy->getByTypeName("PickupItem")) world.destroy(pickup);
  }
  // Code that looks a weapon up by name finds the copy under the template's name.
  copy->name = weapon.name;
  auto& slot = manager.slots[static_cast<size_t>(index)];
  // Selects the first weapon of the slot again, while the new one is added at the back of the
  // list.
  slot.currentWeaponInSlot = 0;
  slot.weaponSlotInGame.push_back({copy, false, {}});
  manager.hasAnyWeapon = true;
  ++manager.allWeaponsCount;
  // Comes last: it ties the copy to its owner, fills its ammunition and moves it from the manager
  // to the character when there is one.
  SetWeaponController(*copy, weapon, manager, controller);
  return copy;
}

void SetWeaponController(Node& instance, Node& original, InventoryManager& manager, Controller* controller) {
  auto* w = instance.get<WeaponController>();
  if (!w) return;
  w->OriginalScript = original.get<WeaponController>();
  w->Controller = controller;
  w->WeaponManager = &manager;
  // A fresh weapon starts with a full magazine, 30 rounds for a maxAmmo of 30, whatever is in
  // reserve. Grenades have all of theirs ready at once, so an inventoryAmmo of 3 gives 3.
  for (Attack& a : w->Attacks) a.curAmmo = a.AttackType == TypeOfAttack::Grenade ? a.inventoryAmmo : a.maxAmmo;
  Node* owner = controller ? &controller->node() : &manager.node();
  if (instance.parent() != owner) instance.setParent(owner, false);
  // Enabled after the links and ammunition are in place, so the weapon does not start working half
  // set up.
  w->setEnabled(true);
}

// ---- the aim point ----

namespace {

float r(engine::Random& random, float a) { return random.range(-a, a); }

// Resets the whole result first, so that nothing left in it can be taken for a hit; the point is
// then the one field with meaning.
void miss(engine::RaycastHit& hit, const Vector3& point) {
  hit = engine::RaycastHit{};
  hit.point = point;
}

}  // namespace

// Finds what a shot is aimed at by one of three rules, tried in order: along the barrel, through
// the camera, or top-down. Without an attack or a spawn point it returns false. In the first two
// rules a miss still returns true, with isHit false and a made-up point 100 units ahead; the
// top-down rule returns the result of its ray directly.
bool UpdateAttackDirection(WeaponController& w, engine::RaycastHit& raycastHit, bool& isHit) {
  isHit = true;
  if (!w.hasAttack()) return false;
  Attack& a = w.current();
  Node* S = a.AttackSpawnPoint;
  if (!S) return false;
  engine::World& world = w.world();
  auto& random = world.random();
  const float sx = w.currentBulletsScatter.x, sy = w.currentBulletsScatter.y;
  const int mask = Helper::MultiplayerLayerMask(w.isMultiplayerWeapon);
  Controller* c = w.Controller;
  Node* cameraNode = c ? c->thisCamera.get() : nullptr;
  const auto& st = S->transform();
  const CameraType view = w.view();
  const bool emulatedTopDown = c && c->emulateTDModeLikeTP;
  const bool alwaysAim = c && c->isAlwaysTpAimEnabled;
  const CameraRig rig(c);

  auto cast = [&](const Vector3& origin, const Vector3& direction) {
    // Each ray leaves its direction in the weapon, so attackDirection matches the last cast even
    // when nothing was hit.
    w.attackDirection = direction;
    return WeaponPhysics::Raycast(world, origin, direction, raycastHit, 10000, mask);
  };

  // 1. along the barrel
  bool barrel = w.DetectObject || rig.occlusion() || !cameraNode;
  if (!barrel) {
    // Third person without aiming fires along the barrel. The animator's angle is asked for when
    // this rule has not already settled the matter.
    if (view == CameraType::ThirdPerson && !w.isAimEnabled && !alwaysAim) {
      barrel = true;
    } else if (engine::AnimController* anim = c ? c->anim.get() : nullptr) {
      // A camera tilted steeply up or down also hands over to the barrel: angles of 75 and -75 do
      // so, while 45 stays with the camera.
      barrel = anim->hasParameter("CameraAngle") && std::fabs(anim->getFloat("CameraAngle")) >= 60;
    }
  }
  if (barrel) {
    // The ray starts at the camera but runs in the barrel's direction; without a camera it starts
    // at the spawn point.
    const Vector3 origin = cameraNode ? cameraNode->transform().position() : st.position();
    if (!cast(origin, st.forward())) {
      isHit = false;
      miss(raycastHit, st.position() + st.forward() * 100 + Vector3{r(random, sx), r(random, sy), 0});
    }
    return true;
  }

  // 2. where the camera looks
  const auto& ct = cameraNode->transform();
  if ((view == CameraType::FirstPerson || (view == CameraType::ThirdPerson && (w.isAimEnabled || alwaysAim))) &&
      !emulatedTopDown) {
    // Scatter is added sideways to a forward length of 1 in the camera's own axes, so a scatter of
    // 0.05 turns the ray by at most about 2.9 degrees along that axis.
    if (!cast(ct.position(), ct.transformDirection({r(random, sx), r(random, sy), 1}))) {
      isHit = false;
      miss(raycastHit, st.position() + ct.forward() * 100 + Vector3{r(random, sx), r(random, sy), 0});
    }
    return true;
  }

  // 3. top-down
  const auto& p = c->CameraParameters;
  constexpr float shootingAngleCorrection = 0;
  Node* lookAt = rig.bodyLookAt();
  Vector3 direction;
  if (!p.lockCamera || !lookAt) {
    Node* temp = w.tempCamera;
    // Pitched straight down with the camera's own heading, so that the up direction lies level and
    // points the way the camera faces. The helper camera, when present, is moved to this pose and
    // gives the same direction.
    Quaternion rot = Quaternion::euler(90 - shootingAngleCorrection, ct.eulerAngles().y, ct.eulerAngles().z);
    if (temp) {
      temp->transform().setPositionAndRotation(ct.position(), rot);
      direction = temp->transform().transformDirection({0, 1, 0});
    } else {
      direction = rot * Vector3{0, 1, 0};
    }
    direction += Vector3{r(random, sx), r(random, sy), r(random, sy)} * 2;
  } else if (!p.lookAtCursor) {
    Vector3 target = lookAt->transform().position();
    // The aim point is brought to the height of the muzzle, so before scatter the shot runs level.
    target.y = st.position().y;
    const Vector3 d = target - st.position();
    // Level and at right angles to the shot: for d = (4, 0, 6) it is (6, 0, -4) before
    // normalising. With the correction at 0 the turn around it changes nothing.
    const Vector3 axis = Vector3{d.z, 0, -d.x}.normalized();
    direction = Quaternion::angleAxis(-shootingAngleCorrection, axis) * d +
                Vector3{r(random, sx), r(random, sy), 2 * r(random, sy)} * 10;
  } else if (!c->bodyLimit) {
    const Vector3 d = lookAt->transform().position() - st.position();
    // d keeps its full length while the scatter does not grow with it, so the same scatter turns a
    // shot at a near target more than one at a far target.
    direction = d + Vector3{r(random, sx), r(random, sy), 2 * r(random, sy)} * 10;
    // Stored without scatter and relative to the character, for use while bodyLimit is set.
    w.lastAttackDirection = c->transform().inverseTransformDirection(d);
  } else {
    // While bodyLimit is set the last free direction is used again, turned with the character's
    // present facing. The scatter is added fresh to each shot and does not build up.
    direction = c->transform().transformDirection(w.lastAttackDirection) +
                Vector3{r(random, sx), r(random, sy), 2 * r(random, sy)} * 10;
  }
  return cast(st.position(), direction);
}

// ---- flying bullets and tracers ----

namespace {

// Without projectile flight in the build a launched object has nowhere to go; it is removed
// rather than left hanging in the air.
bool flightOrRemove(ProjectileSetup& p, Node& n) {
  if (p.present()) return true;
  // Static, so the warning appears once per run and not for each shot.
  static bool warned = false;
  if (!warned) {
    warned = true;
    engine::Log::warning("(Weapon) no projectile flight in this build: launched objects are removed.");
  }
  // After a false result the caller must leave the node alone, as both callers do by returning.
  n.world().destroy(&n);
  return false;
}

}  // namespace

// Needs a weapon with a current attack, since this is not checked here. The bullet gets its flight
// data by field name through ProjectileSetup, after it has been made active.
void InstantiateBullet(WeaponController& w, const Vector3& startPoint, const Vector3& targetPoint) {
  const Attack& a = w.current();
  if (!a.bulletPrefab) return;
  engine::World& world = w.world();
  Node* bullet = world.instantiate(*a.bulletPrefab, startPoint,
                                   Quaternion::lookRotation((targetPoint - startPoint).normalized()));
  bullet->setHiddenInHierarchy(true);
  bullet->setActive(true);
  ProjectileSetup p(*bullet);
  if (!flightOrRemove(p, *bullet)) return;
  p.set("startPosition", startPoint);
  p.set("isBullet", true);
  // The goal lies well past the aimed point on the same line: a start at z 0 and a target at z 5
  // give a goal at z 55.
  p.set("TargetPoint", targetPoint + (targetPoint - startPoint) * 10);
  if (w.Controller) p.ref("directionObject", w.Controller->thisCamera.get());
  p.set("Speed", a.flightSpeed);
  p.set("damage", static_cast<float>(a.weapon_damage));
  if (w.Controller) p.ref("characterOwner", w.Controller.get());
}

// The prefab decides the kind of tracer: one with a TrailRenderer is sent flying to the target,
// and one with a LineRenderer is drawn at once between the two points.
void CreateTrail(const Vector3& startPoint, const Vector3& targetPoint, Node& trailPrefab) {
  engine::World& world = trailPrefab.world();
  const Vector3 d = targetPoint - startPoint;
  // Two equal points have no direction to look along, so the prefab is then placed unrotated.
  const Quaternion look = d.sqrMagnitude() > 0 ? Quaternion::lookRotation(d.normalized()) : Quaternion::identity();
  Node* trail = world.instantiate(trailPrefab, startPoint, look);
  trail->setHiddenInHierarchy(true);
  trail->setActive(true);
  if (trail->get<engine::TrailRenderer>()) {
    ProjectileSetup p(*trail);
    if (!flightOrRemove(p, *trail)) return;
    p.set("isTracer", true);
    p.set("TargetPoint", targetPoint);
    p.set("Speed", 200.0f);
  } else if (auto* line = trail->get<engine::LineRenderer>()) {
    // Both points are world positions, while the node itself is moved and turned to the start; in
    // local space the line would be shifted and rotated a second time.
    line->useWorldSpace = true;
    line->setPositions({targetPoint, startPoint});
  }
}

}  // namespace Brantwell::QFX::Scripts::WeaponsHelper
