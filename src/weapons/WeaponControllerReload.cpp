// Ammunition and reloading: the reload button, its start, cancel and automatic reload, the
// timed routines that follow the reload clip, and the magazine events.
#include "character/Controller.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "inventory/InventoryManager.h"
#include "weapons/CameraRig.h"
#include "weapons/DestroyObject.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using WeaponsHelper::TypeOfAttack;

namespace {

// A missing animator or parameter is passed over quietly, so the reload logic also runs with
// animators that lack these switches.
void setBool(engine::AnimController* anim, const char* name, bool value) {
  if (anim && anim->hasParameter(name)) anim->setBool(name, value);
}

// A missing animator or layer reads as not being in the state. A caller that needs to tell the two
// apart must test the animator itself, as ReloadTimeout does.
bool inState(const engine::AnimController* anim, int layer, const char* state) {
  return anim && layer < anim->layerCount() && anim->currentState(layer).isName(state);
}

}  // namespace

void WeaponController::PlayNoAmmoSound() {
  if (!hasAttack()) return;
  const auto& a = current();
  if (a.AttackType == TypeOfAttack::Melee || ownerPaused() || isReloadEnabled || !a.NoAmmoShotAudio) return;
  if (auto* source = audio()) source->playOneShot(a.NoAmmoShotAudio);
}

void WeaponController::PlayReloadAudio() {
  if (!hasAttack()) return;
  if (current().ReloadAudio) {
    if (auto* source = audio()) source->playOneShot(current().ReloadAudio);
  } else {
    engine::Log::warning(
        "(Weapon) <color=yellow>Missing component</color> [ReloadAudio]. Add it, otherwise the sound of reloading "
        "won't be played.");
  }
}

// The button's entry point: it decides whether a reload may begin and leaves the work to
// StartReload. reloadProcessHasBeenStarted is raised here and lowered by ReloadProcess or
// CancelReload, which is how a second press is recognised.
void WeaponController::Reload() {
  // 1.
  engine::Log::info("加载");
  if (!hasAttack()) return;
  // 2. a second press cancels a reload asked for by the button
  if (reloadProcessHasBeenStarted && !startAutoReloadProcess) {
    CancelReload();
    return;
  }
  // 3.
  const auto& a = current();
  auto* anim = ownerAnim();
  // Grenades have no magazine to refill; SetWeaponController loads their whole inventoryAmmo into
  // curAmmo at once.
  if (a.AttackType == TypeOfAttack::Grenade) return;
  if (inState(anim, 1, "Attack") || inState(anim, 2, "Attack")) return;
  // A press during a running automatic reload ends here: isReloadEnabled is set, so the press is
  // ignored and cancels nothing.
  if (isReloadEnabled || reloadProcessHasBeenStarted) return;
  // 4. crouched in third person, only from the crouch idles
  if (view() == CameraType::ThirdPerson && Controller && Controller->isCrouch && anim &&
      !inState(anim, 0, "Crouch_Idle") && !inState(anim, 0, "Crouch_Aim_Idle"))
    return;
  // 5.
  const bool bothPaused = Controller && Controller->isPause && CameraRig(Controller.get()).paused();
  // There must be both spare rounds and room for them: 30 of 30 loaded is refused, and so is 12 of
  // 30 with nothing in inventoryAmmo. A pause blocks the reload when the character and its camera
  // rig both report it.
  if (!(a.inventoryAmmo > 0) || !(a.curAmmo < a.maxAmmo) || DetectObject || bothPaused) return;
  // 6.
  reloadProcessHasBeenStarted = true;
  // An aiming first-person weapon waits for its hands to settle first. The started flag is already
  // up by now, so another press during that wait cancels it.
  if (view() == CameraType::FirstPerson && isAimEnabled) {
    stopRoutine(reloadTimeoutRoutine_);
    reloadTimeoutRoutine_ = startRoutine(ReloadTimeout());
  } else {
    StartReload();
  }
}

// Starts two timers side by side on the same clip: ReloadProcess moves the rounds shortly before
// its end, and DisableAnimation lowers the animator switch at its end. Both handles are kept so
// that CancelReload can stop them.
void WeaponController::StartReload() {
  // A reload that starts replaces any that waits for the hands (an automatic one, say), so the
  // waiting one cannot run a second full reload later.
  stopRoutine(reloadTimeoutRoutine_);
  reloadTimeoutRoutine_ = 0;
  isReloadEnabled = true;
  setBool(ownerAnim(), "Reload", true);
  PlayReloadAudio();
  stopRoutine(reloadRoutine);
  reloadRoutine = startRoutine(ReloadProcess());
  stopRoutine(disableAnimationRoutine_);
  disableAnimationRoutine_ = startRoutine(DisableAnimation());
}

engine::Routine WeaponController::ReloadProcess() {
  const float length = ClipLengthOrWarn(current().reloadAnimation, "reload clip");
  // The rounds arrive 0.3 seconds before the clip ends, so a clip of 2.5 seconds fills the
  // magazine after 2.2.
  co_await engine::WaitSeconds{length - 0.3f};
  reloadRoutine = 0;
  isReloadEnabled = false;
  reloadProcessHasBeenStarted = false;
  // Taken after the wait, so no reference to an attack is held while the routine is suspended.
  auto& a = current();
  const float need = a.maxAmmo - a.curAmmo;
  // Rounds move without being created or lost. With 12 of 30 loaded the need is 18: a reserve of
  // 10 gives 22 loaded and 0 left, and a reserve of 50 gives 30 loaded and 32 left.
  if (a.inventoryAmmo < need) {
    a.curAmmo += a.inventoryAmmo;
    a.inventoryAmmo = 0;
  } else {
    a.inventoryAmmo -= need;
    a.curAmmo += need;
  }
  attackAudioPlay = false;
  startAutoReloadProcess = false;
}

engine::Routine WeaponController::DisableAnimation() {
  const float length = ClipLengthOrWarn(current().reloadAnimation, "reload clip");
  co_await engine::WaitSeconds{length};
  disableAnimationRoutine_ = 0;
  auto* anim = ownerAnim();
  setBool(anim, "CanWalkWithWeapon", false);
  setBool(anim, "Reload", false);
  // Restarted so that the half second before walking is allowed again counts from the end of this
  // clip.
  stopRoutine(walkRoutine_);
  walkRoutine_ = startRoutine(WalkWithWeapon());
}

void WeaponController::StartWalkWithWeapon() {
  stopRoutine(walkRoutine_);
  walkRoutine_ = startRoutine(WalkWithWeapon());
}

engine::Routine WeaponController::WalkWithWeapon() {
  co_await engine::WaitSeconds{0.5f};
  walkRoutine_ = 0;
  engine::Log::info("一个测试");
  setBool(ownerAnim(), "CanWalkWithWeapon", true);
}

engine::Routine WeaponController::ReloadTimeout() {
  // Until the hands rest at their aim pose and the upper body is back at "Idle".
  co_await engine::WaitUntil([this] {
    auto* anim = ownerAnim();
    // An animator that is absent or has no upper-body layer counts as idle; otherwise this wait
    // could never end.
    const bool idle = !anim || anim->layerCount() < 2 || inState(anim, 1, "Idle");
    return setHandsPositionsAim && idle;
  });
  // Cleared before StartReload, which stops whatever routine this handle names; left set, it would
  // name the one running now.
  reloadTimeoutRoutine_ = 0;
  StartReload();
}

// Acts when the magazine is empty and spare rounds exist. Unlike the button, it goes through
// ReloadTimeout in every view, and it marks itself with startAutoReloadProcess so that repeated
// calls do not queue another reload.
void WeaponController::AutoReload() {
  if (!autoReload || !hasAttack()) return;
  const auto& a = current();
  if (a.curAmmo > 0 || !(a.inventoryAmmo > 0)) return;
  if (isReloadEnabled || reloadProcessHasBeenStarted || startAutoReloadProcess) return;
  startAutoReloadProcess = true;
  stopRoutine(reloadTimeoutRoutine_);
  reloadTimeoutRoutine_ = startRoutine(ReloadTimeout());
}

// Undoes a reload at any stage of its wait. The ammunition needs no repair, because ReloadProcess
// moves rounds after its wait and is stopped here before it gets that far.
void WeaponController::CancelReload() {
  isReloadEnabled = false;
  canceledReload = true;
  reloadProcessHasBeenStarted = false;
  attackAudioPlay = false;
  startAutoReloadProcess = false;
  auto* anim = ownerAnim();
  setBool(anim, "CanWalkWithWeapon", false);
  setBool(anim, "Reload", false);
  // Back to the right hand and the hold pose.
  if (WeaponManager) WeaponManager->ChangeParent("rightAndPlace");
  if (auto* source = audio()) source->stop();
  stopRoutine(walkRoutine_);
  walkRoutine_ = startRoutine(WalkWithWeapon());
  stopRoutine(disableAnimationRoutine_);
  stopRoutine(reloadRoutine);
  stopRoutine(reloadTimeoutRoutine_);
  // walkRoutine_ is left out because it was started afresh just above and must keep its handle.
  disableAnimationRoutine_ = reloadRoutine = reloadTimeoutRoutine_ = 0;
}

// ---- magazines ----

void WeaponController::HideAndCreateNewMagazine() {
  if (!hasAttack()) return;
  auto& a = current();
  if (!a.magazine) return;
  engine::Node* magazine = a.magazine;
  // The attack keeps its own magazine, hidden for now, and a copy in the same pose takes its place
  // until DropMagazine lets it fall.
  magazine->setActive(false);
  if (a.AttackType == TypeOfAttack::Rockets)
    for (auto& effect : a.attackEffects)
      if (effect && effect->emissionEnabled) effect->emissionEnabled = false;
  engine::Node* parent = magazine->parent();
  engine::Node* copy = world().instantiate(*magazine, parent);
  copy->transform().setLocalPosition(magazine->transform().localPosition());
  copy->transform().setLocalEulerAngles(magazine->transform().localEulerAngles());
  copy->setActive(true);
  a.TempMagazine.emplace_back(copy);
}

// Other values than these three are ignored.
void WeaponController::ChangeMagazineVisibility(const std::string& value) {
  if (!hasAttack() || !current().magazine) return;
  if (value == "show") current().magazine->setActive(true);
  else if (value == "hide") current().magazine->setActive(false);
  else if (value == "hideAndCreate") HideAndCreateNewMagazine();
}

void WeaponController::DropMagazine() {
  if (!hasAttack()) return;
  auto& a = current();
  for (auto& m : a.TempMagazine) {
    if (!m) continue;
    // Detached first, so that the magazine falls on its own and no longer follows the weapon.
    m->setParent(nullptr);
    if (!m->get<engine::RigidBody>()) m->add<engine::RigidBody>();
    m->add<DestroyObject>()->destroyTime = 10;
  }
  // Emptied so that a repeated drop event does not add a second DestroyObject to the same
  // magazines.
  a.TempMagazine.clear();
}

void WeaponController::AddBullet() {
  if (hasAttack()) current().curAmmo += 1;
}

}  // namespace Brantwell::QFX::Scripts
