// Attack dispatch and the attack kinds: bullets (single, automatic, pellets, minigun), rockets
// and launched grenades, melee, fire and thrown grenades; changing attack and fire mode.
#include <algorithm>
#include <cmath>

#include "character/Controller.h"
#include "common/GameCallbacks.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "inventory/InventoryManager.h"
#include "weapons/DestroyObject.h"
#include "weapons/Described.h"
#include "weapons/ShellControll.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Node;
using engine::Vector3;
using WeaponsHelper::ShootingMethod;
using WeaponsHelper::TypeOfAttack;

namespace {

// Parameters are optional on a rig: with no animator or no such parameter the call does nothing,
// so the attack code can run the same steps for each kind of owner.
void setBool(engine::AnimController* anim, const char* name, bool value) {
  if (anim && anim->hasParameter(name)) anim->setBool(name, value);
}

// Layers and states are optional too. A rig with 2 layers has indices 0 and 1, so a fade on layer
// 2 is skipped instead of reading past the last layer.
void crossFade(engine::AnimController* anim, const char* state, float duration, int layer) {
  if (anim && layer < anim->layerCount() && anim->hasState(layer, state)) anim->crossFade(state, duration, layer);
}

// A null animator or an absent layer counts as "not in that state".
bool inState(const engine::AnimController* anim, int layer, const char* state) {
  return anim && layer < anim->layerCount() && anim->currentState(layer).isName(state);
}

// The game's own targets take the main shot's damage: the boss's body and the pursuers.
void payGameTargets(Node& target, int damage) {
  // The callback may be unset, in which case the hit has no effect here.
  if (const auto& hit = gameCallbacks().bulletHit) hit(target, damage);
}

}  // namespace

// ---- dispatch ----

void WeaponController::Attack(bool isAttack, Trigger trigger) {
  // current() indexes Attacks without a check of its own, so this test must come before it.
  if (!hasAttack()) return;
  auto& a = current();
  const float dt = world().time().frameDelta;
  auto* anim = ownerAnim();

  // An accepted press leaves by one of the returns below. The release part after this block
  // therefore runs both for a released button and for a press that was refused by a reload, a
  // pause, canAttack, an empty magazine or a pickup offer.
  if (isAttack && !isReloadEnabled) {
    const bool free = !ownerPaused();
    // The flag lets a held button sound once on an empty magazine. Nothing in this method clears
    // it, so the sound stays off until other code does.
    if (free && canAttack && !wasEmptyMagSoundPlayed && a.curAmmo <= 0) {
      PlayNoAmmoSound();
      wasEmptyMagSoundPlayed = true;
    }
    // While a pickup is offered the press is not treated as an attack, though the empty-magazine
    // sound above may still play.
    const bool offered = WeaponManager && WeaponManager->enablePickUpTooltip;
    if (free && canAttack && !offered && a.curAmmo > 0) {
      disableAimAfterAttackTimer = 0;
      if (view() == CameraType::ThirdPerson && !isAimEnabled && activeAimMode && aimForAttack && !DetectObject) {
        // Raise the weapon first, and shoot once this frame's aim has been applied.
        Aim();
        // The shot is queued whether or not Aim() raised the weapon. For a third-person melee
        // weapon Aim() only moves the camera, and the swing still follows.
        aimWasSetBeforeAttack = true;
        // At most one shot waits for the end of the frame: a second call before then replaces the
        // first, so both together fire once.
        stopRoutine(aimBeforeAttackRoutine_);
        aimBeforeAttackRoutine_ = startRoutine(AimBeforeAttack(trigger));
        return;
      }
      // Spin rises by 10 a second up to 30. From rest it takes 2 s to reach the 20 that
      // SwitchAttack asks for before firing, and 3 s to reach the top. The release branch takes it
      // down at the same rate.
      if (a.AttackType == TypeOfAttack::Minigun) BarrelRotationSpeed = std::min(30.0f, BarrelRotationSpeed + dt * 10);
      SwitchAttack(trigger);
      return;
    }
  }

  // Released, or blocked.
  if (trigger == Trigger::Single) {
    // The attack flag drops at the earlier of two times: RateOfAttack, if there is a first clip,
    // or the length of that clip. With RateOfAttack 0.5 and a 0.8 s clip it drops after 0.5 s;
    // with a 0.3 s clip, after 0.3 s. A reload drops it at once.
    if (a.AttackType != TypeOfAttack::Melee) {
      // The conditional yields a temporary copy, because one branch is a temporary; binding it to
      // a const reference keeps it alive to the end of the block.
      const engine::ClipRef& first = a.fpAttacks.empty() ? engine::ClipRef() : a.fpAttacks[0];
      if (first && rateOfAttackTimer > a.RateOfAttack) {
        setBool(anim, "Attack", false);
      } else if (rateOfAttackTimer > WeaponsHelper::ClipLength(first) || isReloadEnabled) {
        setBool(anim, "Attack", false);
      }
    } else if (meleeTimer_ && rateOfAttackTimer > rateOfAttackLimit) {
      // Letting go early does not cut a swing short. It ends once the timer passes
      // rateOfAttackLimit, which MeleeAttack set from the clip it chose.
      MeleeAttackOff();
    }
  } else {
    // A refused press also ends up here, so running out of fuel or starting a reload shuts the
    // flame off while the button is still held.
    if (a.AttackType == TypeOfAttack::Flame) FireAttackOff();
    setBool(anim, "Attack", false);
    BarrelRotationSpeed -= dt * 10;
  }
  // The branch above subtracts for all kinds of attack, so the spin is brought back to 0 here.
  if (BarrelRotationSpeed < 0) BarrelRotationSpeed = 0;
}

// The trigger is taken by value because the routine resumes after Attack() has returned.
engine::Routine WeaponController::AimBeforeAttack(Trigger trigger) {
  // At the end of this frame, once the rig has placed the camera for the raised weapon.
  co_await engine::WaitEndOfFrame{};
  SwitchAttack(trigger);
}

// An attack kind answers to one trigger and ignores the other, so a caller may pass both in one
// frame without firing twice. For bullets the fire mode decides: currentBulletType 0 takes Single,
// 1 takes Auto.
void WeaponController::SwitchAttack(Trigger trigger) {
  if (!hasAttack()) return;
  const auto& a = current();
  const bool single = trigger == Trigger::Single;
  switch (a.AttackType) {
    case TypeOfAttack::Bullets:
      if (a.currentBulletType == (single ? 0 : 1)) BulletAttack();
      break;
    case TypeOfAttack::Rockets:
    case TypeOfAttack::GrenadeLauncher:
      if (single) RocketAttack();
      break;
    case TypeOfAttack::Flame:
      if (!single) FireAttack();
      break;
    case TypeOfAttack::Melee:
      if (single) MeleeAttack();
      break;
    case TypeOfAttack::Grenade:
      if (single) {
        bool fullBody = false;
        if (view() == CameraType::ThirdPerson && !isAimEnabled) {
          auto* anim = ownerAnim();
          // The throw uses the whole body when layer 2 cannot show it: no animator, no such layer,
          // or a weight under 0.1.
          fullBody = !anim || anim->layerCount() <= 2 || anim->layerWeight(2) < 0.1f;
        }
        ThrowGrenade(fullBody);
      }
      break;
    case TypeOfAttack::Minigun:
      // Below 20 the barrel just spins up: no shot is fired and no ammunition is spent.
      if (!single && BarrelRotationSpeed >= 20) BulletAttack();
      break;
  }
}

// ---- bullets ----

void WeaponController::BulletAttack() {
  auto& a = current();
  // 1.
  if (!(rateOfAttackTimer > a.RateOfAttack)) return;
  // 2.
  if (a.AttackType == TypeOfAttack::Bullets && a.currentBulletType == 0) uiButtonAttack = false;
  // Reset before the spawn point is checked, so a weapon without one still repeats its sound and
  // animation at the normal rate, but spends no ammunition.
  rateOfAttackTimer = 0;
  // 3.
  if (a.AttackAudio) {
    if (auto* source = audio()) source->playOneShot(a.AttackAudio);
  } else {
    engine::Log::warning("(Weapon) <color=yellow>Missing component</color> [Attack Audio].");
  }
  // 4.
  auto* anim = ownerAnim();
  setBool(anim, "Attack", true);
  crossFade(anim, "Attack", 0, 1);
  // 5.
  if (!a.AttackSpawnPoint) {
    engine::Log::error("(Weapon) <color=red>Missing component</color> [AttackSpawnPoint]");
    return;
  }
  // 6.
  a.curAmmo -= 1;
  engine::Node* spawn = a.AttackSpawnPoint;
  // Taken once, so the flash, the main shot and the pellets all start from the same point.
  const Vector3 muzzle = spawn->transform().position();

  // 7. muzzle flash
  if (a.MuzzleFlash) {
    // Parented to the weapon so that the flash moves with it during its short life.
    Node* flash = world().instantiate(*a.MuzzleFlash, muzzle, spawn->transform().rotation(), &node());
    flash->setActive(true);
    flash->add<DestroyObject>()->destroyTime = 1;
    Helper::ChangeLayersRecursively(flash, "Character");
  }
  // 8. shell
  if (a.Shell && a.ShellPoint && a.spawnShellsImmediately) {
    Node* shell = world().instantiate(*a.Shell, a.ShellPoint->transform().position(),
                                      a.ShellPoint->transform().localRotation());
    shell->setHiddenInHierarchy(true);
    shell->setActive(true);
    Helper::ChangeLayersRecursively(shell, "Character");
    shell->add<ShellControll>()->ShellPoint = a.ShellPoint.get();
  }

  // 9. the main shot
  bool isHit = true;
  // A false return means there is no direction to shoot in, and the round is still spent. When it
  // returns true but isHit is false, hit.point is still used as the end of the bullet's path, and
  // no game target is paid.
  if (WeaponsHelper::UpdateAttackDirection(*this, hit, isHit)) {
    if (a.shootingMethod == ShootingMethod::InstantiateBullet) {
      WeaponsHelper::InstantiateBullet(*this, muzzle, hit.point);
    } else {
      // The trail is only for show; CheckBulletRaycast handles the hit in the same call. The other
      // method sends a bullet node towards the point instead.
      if (a.bulletTrail) WeaponsHelper::CreateTrail(muzzle, hit.point, *a.bulletTrail);
      WeaponsHelper::CheckBulletRaycast(hit, *this);
    }
    // Only the main shot pays the game's targets; pellets never do.
    if (isHit)
      if (Node* target = hit.node()) payGameTargets(*target, a.weapon_damage);
  }

  // 10. pellets
  if (isShotgun) {
    // Pellets come on top of the main shot and cost no extra ammunition: one trigger pull takes
    // one round.
    auto& random = world().random();
    for (int i = 0; i < random.range(4, 7); ++i) {
      // A local hit keeps the member hit holding the main shot's result.
      engine::RaycastHit pellet;
      bool pelletHit = true;
      if (!WeaponsHelper::UpdateAttackDirection(*this, pellet, pelletHit)) continue;
      // A pellet that hits nothing has its far point shifted sideways. With a scatter of 0.05 the
      // shift is up to 5 units either way on x; z stays as it was.
      if (!pelletHit)
        pellet.point += Vector3{random.range(-currentBulletsScatter.x, currentBulletsScatter.x),
                                random.range(-currentBulletsScatter.y, currentBulletsScatter.y), 0} *
                        100;
      if (a.shootingMethod == ShootingMethod::InstantiateBullet) {
        WeaponsHelper::InstantiateBullet(*this, muzzle, pellet.point);
      } else {
        if (a.bulletTrail) WeaponsHelper::CreateTrail(muzzle, pellet.point, *a.bulletTrail);
        WeaponsHelper::CheckBulletRaycast(pellet, *this);
      }
    }
  }
}

// ---- rockets and launched grenades ----

void WeaponController::RocketAttack() {
  auto& a = current();
  // 1.
  if (!(rateOfAttackTimer > a.RateOfAttack) || isReloadEnabled) return;
  // This shot uses up the button request. Single-shot bullets do the same, while automatic fire
  // leaves it set and goes on.
  uiButtonAttack = false;
  auto* anim = ownerAnim();
  setBool(anim, "Attack", true);
  crossFade(anim, "Attack", 0, 1);
  // 2.
  if (a.AttackAudio) {
    if (auto* source = audio()) source->playOneShot(a.AttackAudio);
  } else {
    engine::Log::warning(
        "(Weapon) <color=yellow>Missing component</color> [AttackAudio]. Add it, otherwise the sound of shooting "
        "won't be played.");
  }
  // The early returns from here on come before step 5, so a launch that did not happen costs no
  // ammunition and leaves the timer running.
  if (!a.AttackSpawnPoint || !a.magazine) return;
  Node* spawn = a.AttackSpawnPoint;
  const bool characterOwner = Controller != nullptr;

  if (a.AttackType == TypeOfAttack::Rockets) {
    // 3. the loaded rocket leaves the launcher
    if (a.TempMagazine.empty()) return;
    // The first entry is the rocket already on the weapon. It may be null, and then a fresh one is
    // made from the magazine template at the spawn point.
    Node* rocket = a.TempMagazine[0];
    if (rocket) {
      // Unparented so that it no longer moves with the weapon in flight.
      rocket->setParent(nullptr);
    } else {
      rocket = world().instantiate(*a.magazine, spawn->transform().position(), spawn->transform().rotation());
      rocket->setActive(true);
    }
    ProjectileSetup p(*rocket);
    p.set("startPosition", Controller ? Controller->transform().position() : spawn->transform().position());
    p.set("isRocket", true);
    p.set("ApplyForce", true);
    bool isHit = true;
    // The target lies ten times further on than the hit, so the rocket flies through the aimed
    // point instead of stopping there. With the muzzle at 0 and a hit at 5, it is 5 + 5 * 10 = 55.
    // Without a direction TargetPoint is left unset.
    if (WeaponsHelper::UpdateAttackDirection(*this, hit, isHit))
      p.set("TargetPoint", hit.point + (hit.point - spawn->transform().position()) * 10);
    p.ref("directionObject", ownerCamera());
    p.set("Speed", a.flightSpeed);
    p.ref("explosion", a.Explosion.get());
    p.set("damage", static_cast<float>(a.weapon_damage));
    if (characterOwner) p.ref("characterOwner", Controller.get());
    // The flying rocket no longer belongs to the weapon. Left in the list, the same node would be
    // taken again by the next shot.
    a.TempMagazine.clear();
    for (auto& effect : a.attackEffects)
      if (effect && !effect->emissionEnabled) effect->emissionEnabled = true;
  } else {
    // 4. a launched grenade
    Node* shell = world().instantiate(*a.magazine, spawn->transform().position(), spawn->transform().rotation());
    shell->setActive(true);
    ProjectileSetup p(*shell);
    p.set("startPosition", Controller ? Controller->transform().position() : spawn->transform().position());
    p.set("ApplyForce", true);
    p.set("ExplodeWhenTouchGround", a.ExplodeWhenTouchGround);
    p.set("Speed", a.flightSpeed);
    p.set("GrenadeExplosionTime", a.GrenadeExplosionTime);
    p.set("damage", static_cast<float>(a.weapon_damage));
    if (characterOwner) p.ref("characterOwner", Controller.get());
    if (a.Explosion) p.ref("explosion", a.Explosion.get());
    p.set("isGrenade", true);
    // A collider is added only if the model has none of these three, so a shape set up on the
    // prefab is kept.
    if (!shell->get<engine::BoxCollider>() && !shell->get<engine::SphereCollider>() && !shell->get<engine::MeshCollider>())
      shell->add<engine::SphereCollider>();
    Vector3 velocity;
    Node* camera = ownerCamera();
    const bool topDownMode = view() == CameraType::TopDown || (Controller && Controller->emulateTDModeLikeTP);
    // A top-down camera looks at the ground, so its forward would send the grenade into the floor;
    // its up vector points across the level instead.
    if (camera) velocity = (topDownMode ? camera->transform().up() : camera->transform().forward()) * a.flightSpeed;
    p.set("m_CurrentVelocity", velocity);
    auto* body = shell->get<engine::RigidBody>();
    if (!body) body = shell->add<engine::RigidBody>();
    // Kinematic and without gravity, the body is not moved by the physics engine. The flight is
    // driven by the projectile through the m_CurrentVelocity set above.
    body->isKinematic = true;
    body->useGravity = false;
    // A grenade that explodes on touch does not start this routine.
    if (!a.ExplodeWhenTouchGround) p.start("GrenadeFlying");
  }
  // 5.
  a.curAmmo -= 1;
  rateOfAttackTimer = 0;
}

// ---- melee ----

void WeaponController::MeleeAttack() {
  auto& a = current();
  if (!(rateOfAttackTimer > a.RateOfAttack)) return;
  auto* anim = ownerAnim();
  // The same layer test as for a thrown grenade, but aiming plays no part here.
  const bool fullBody = view() == CameraType::ThirdPerson && (!anim || anim->layerCount() <= 2 || anim->layerWeight(2) < 0.1f);
  // 1. fresh clips
  if (fullBody) {
    // Both stances get a clip whatever the owner is doing now, so both overrides below are fresh;
    // crouching then picks which one times the swing.
    animationIndex = WeaponsHelper::GetRandomIndex(a.tpAttacks, lastAttackAnimationIndex);
    crouchAnimationIndex = WeaponsHelper::GetRandomIndex(a.tpCrouchAttacks, lastCrouchAttackAnimationIndex);
  } else {
    animationIndex =
        WeaponsHelper::GetRandomIndex(view() == CameraType::FirstPerson ? a.fpAttacks : a.tdAttacks, lastAttackAnimationIndex);
  }
  // 2. overrides and the swing's length
  auto clipAt = [](const std::vector<engine::ClipRef>& list, int i) {
    // An empty list or an index outside it gives an empty clip, which ClipLengthOrWarn counts as
    // length 0.
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : engine::ClipRef();
  };
  const bool crouching = Controller && Controller->isCrouch;
  engine::ClipRef clip;
  if (fullBody) {
    engine::ClipRef standing = clipAt(a.tpAttacks, animationIndex);
    engine::ClipRef crouched = clipAt(a.tpCrouchAttacks, crouchAnimationIndex);
    if (Controller) {
      // An empty clip does not replace an override, so the entry already in the table stays.
      if (standing) Controller->ClipOverrides["_FullbodyMeleeAttack"] = standing;
      if (crouched) Controller->ClipOverrides["_FullbodyCrouchMeleeAttack"] = crouched;
    }
    clip = crouching ? crouched : standing;
    // The full-body swing ends before its clip's full length: a 1.7 s clip gives a limit of 1 s.
    // In the other branch the limit is the whole clip.
    rateOfAttackLimit = ClipLengthOrWarn(clip, "melee attack clip") / 1.7f;
  } else {
    clip = clipAt(view() == CameraType::FirstPerson ? a.fpAttacks : a.tdAttacks, animationIndex);
    if (Controller && clip) Controller->ClipOverrides["_WeaponAttack"] = clip;
    rateOfAttackLimit = ClipLengthOrWarn(clip, "melee attack clip");
  }
  // 3.
  if (Controller && Controller->newController) Controller->newController->applyOverrides(Controller->ClipOverrides);
  // The fade comes after the overrides are applied, so that the state starts with the clip just
  // chosen. The top-down view gets no fade here and depends on the Attack flag set below.
  if (view() == CameraType::FirstPerson) crossFade(anim, "Attack", 0, 1);
  if (fullBody && anim) {
    // The blend depends on what the body is leaving: 0.02 from an idle pose, 0.3 while moving, and
    // an immediate cut from anything else.
    float transition = 0;
    if (inState(anim, 0, "Main Idle") || inState(anim, 0, "Crouch_Idle")) transition = 0.02f;
    else if (anim->hasParameter("Move") && anim->getBool("Move")) transition = 0.3f;
    crossFade(anim, crouching ? "Crouch Melee" : "Melee", transition, 0);
  }
  // 4.
  setBool(anim, "Attack", true);
  uiButtonAttack = false;
  // A clip with its own collider events switches the collider itself during the swing. Otherwise
  // it is on from the start and stays on until MeleeAttackOff.
  if (!WeaponsHelper::HasAnimationCollidersEvent(clip) && a.AttackCollider) a.AttackCollider->setEnabled(true);
  rateOfAttackTimer = 0;
  // Marks a swing in progress; without it Attack() would not call MeleeAttackOff.
  meleeTimer_ = true;
}

void WeaponController::MeleeAttackOff() {
  if (hasAttack() && current().AttackCollider) current().AttackCollider->setEnabled(false);
  meleeTimer_ = false;
  auto* anim = ownerAnim();
  setBool(anim, "Attack", false);
  setBool(anim, "Pause", false);
}

// ---- fire ----

void WeaponController::FireAttack() {
  // There is no rate-of-fire test: this runs on each frame the button is held, and FireAttackOff
  // ends it.
  auto& a = current();
  // 1.
  if (isReloadEnabled) return;
  auto* anim = ownerAnim();
  setBool(anim, "Attack", true);
  // 2. the looping sound
  if (!attackAudioPlay) {
    crossFade(anim, "Attack", 0, 1);
    if (a.AttackAudio) {
      if (auto* source = audio()) {
        // Played as the source's looping clip, not as a one-shot, so that FireAttackOff can stop
        // it. attackAudioPlay keeps the following frames from starting it over.
        source->clip = a.AttackAudio;
        source->loop = true;
        source->play();
      }
      attackAudioPlay = true;
    } else {
      engine::Log::warning("(Weapon) <color=yellow>Missing component</color> [AttackAudio].");
    }
  }
  // 3. flames: ammunition is seconds of fire
  const bool anyEffect = std::any_of(a.attackEffects.begin(), a.attackEffects.end(), [](const auto& e) { return e != nullptr; });
  if (a.AttackSpawnPoint && anyEffect) {
    // Fuel goes down by the frame's length, so it lasts equally long at any frame rate: 50 frames
    // of 0.02 s use 1 unit. curAmmo therefore takes fractional values here.
    a.curAmmo -= world().time().frameDelta;
    Node* spawn = a.AttackSpawnPoint;
    for (auto& effect : a.attackEffects) {
      if (!effect) continue;
      Node* copy = world().instantiate(effect->node(), spawn->transform().position(), spawn->transform().rotation());
      copy->setActive(true);
    }
  } else {
    engine::Log::error(
        "(Weapon) <color=red>Missing components</color>: [AttackSpawnPoint] and/or [Fire_prefab]. Add it, otherwise "
        "the flamethrower won't attack.");
  }
  // 4. the damage trigger
  if (a.AttackCollider) {
    a.AttackCollider->setEnabled(true);
  } else {
    engine::Log::error(
        "(Weapon) <color=red>Missing components</color>: [FireCollider]. Add it, otherwise the flamethrower won't "
        "attack.");
    engine::Log::debuggerPause();
  }
}

void WeaponController::FireAttackOff() {
  // The flag makes repeated calls harmless. This runs on each released frame, and stopping the
  // source without the test would also cut off other sounds playing on it.
  if (attackAudioPlay) {
    if (auto* source = audio()) source->stop();
    attackAudioPlay = false;
  }
  if (hasAttack() && current().AttackCollider) current().AttackCollider->setEnabled(false);
}

// ---- thrown grenades ----

void WeaponController::ThrowGrenade(bool fullBody) {
  auto& a = current();
  if (!(rateOfAttackTimer > a.RateOfAttack)) return;
  auto* anim = ownerAnim();
  // A full-body throw plays on the base layer 0; otherwise just the upper layers 1 and 2 play it,
  // and the legs keep their own motion.
  if (fullBody) {
    rateOfAttackTimer = 0;
    setBool(anim, "Attack", true);
    crossFade(anim, "Grenade_Throw", 0, 0);
  } else {
    uiButtonAttack = false;
    rateOfAttackTimer = 0;
    setBool(anim, "Attack", true);
    crossFade(anim, "Attack", 0, 1);
    crossFade(anim, "Attack", 0, 2);
  }
  const engine::ClipRef& clip = fullBody ? (a.tpAttacks.empty() ? engine::ClipRef() : a.tpAttacks[0])
                                         : (a.fpAttacks.empty() ? engine::ClipRef() : a.fpAttacks[0]);
  // The grenade leaves the hand when the clip ends. A missing clip gives a wait of 0.
  const float wait = ClipLengthOrWarn(clip, "grenade throw clip");
  // One launch can be pending at a time: a new throw replaces one whose grenade has not left yet.
  stopRoutine(flyRoutine_);
  flyRoutine_ = startRoutine(FlyGrenade(wait));
  // The hand takes the next grenade when the throw is over.
  if (WeaponManager) WeaponManager->TakeGrenade(fullBody);
}

engine::Routine WeaponController::FlyGrenade(float wait) {
  co_await engine::WaitSeconds{wait};
  // Cleared first, so that while LaunchGrenade runs this throw no longer counts as pending.
  flyRoutine_ = 0;
  LaunchGrenade();
}

// ---- changing attack and fire mode ----

void WeaponController::ChangeAttack() {
  if (!hasAttack()) return;
  if (isReloadEnabled || (WeaponManager && WeaponManager->enablePickUpTooltip) || ownerPaused()) return;
  auto& a = current();
  const bool twoModes = a.AttackType == TypeOfAttack::Bullets && a.BulletsSettings.size() >= 2 &&
                        a.BulletsSettings[0].Active && a.BulletsSettings[1].Active;
  // Fire modes are stepped through before the next attack. A rifle with both modes and a launcher
  // goes single, automatic, launcher, single. With just the rifle, the modulo below comes back to
  // it and the modes alternate.
  if (twoModes && a.currentBulletType == 0) {
    a.currentBulletType = 1;
    ChangeBulletType();
    if (WeaponManager) WeaponManager->SetWeaponAnimations(true, view());
    return;
  }
  currentAttack = (currentAttack + 1) % static_cast<int>(Attacks.size());
  auto& next = current();
  if (next.AttackType == TypeOfAttack::Bullets && next.BulletsSettings.size() >= 2 && next.BulletsSettings[0].Active &&
      next.BulletsSettings[1].Active) {
    // An attack with both modes is entered in mode 0, whichever one it was left in.
    // ChangeBulletType must follow, because the damage, rate and scatter in use are copies.
    next.currentBulletType = 0;
    ChangeBulletType();
  }
  if (WeaponManager) {
    WeaponManager->SetCrosshair();
    WeaponManager->SetWeaponAnimations(true, view());
  }
}

void WeaponController::ChangeBulletType() {
  if (!hasAttack()) return;
  auto& a = current();
  // Attacks without settings for this mode keep the values they have.
  if (a.currentBulletType < 0 || a.currentBulletType >= static_cast<int>(a.BulletsSettings.size())) return;
  const auto& mode = a.BulletsSettings[static_cast<size_t>(a.currentBulletType)];
  // The mode's values are copied over the attack's own fields, which is where the firing code
  // reads them. A change made directly to those fields lasts until the next mode change.
  a.weapon_damage = mode.weapon_damage;
  a.RateOfAttack = mode.RateOfShoot;
  a.bulletsScatterX = mode.bulletsScatterX;
  a.bulletsScatterY = mode.bulletsScatterY;
  a.attackImage = mode.attackImage;
  // Aim() goes back to bulletsScatterX and bulletsScatterY when the weapon is lowered, so the
  // stored pair and the live value have to change together.
  currentBulletsScatter = {a.bulletsScatterX, a.bulletsScatterY};
}

}  // namespace Brantwell::QFX::Scripts
