// Adding weapons, initialising, taking a weapon (and bare hands), the character's clips for the
// held weapon, the frame, the hand weight pass and the events of the weapon's clips.
#include "inventory/InventoryManager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "common/GameCallbacks.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Effects.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"
#include "ui/UIManager.h"
#include "weapons/CameraRig.h"
#include "weapons/ShellControll.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponInput.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Node;
using PS = ProjectSettings;
using WeaponsHelper::TypeOfAttack;

namespace {

// A parameter the controller does not have is skipped, as is a null controller, so callers can set
// flags without asking which controller the character uses.
void setBool(engine::AnimController* anim, const char* name, bool value) {
  if (anim && anim->hasParameter(name)) anim->setBool(name, value);
}

// The layer count is tested before the state is read, so a controller with too few layers answers
// false. Only the upper bound is tested: layer must not be negative.
bool inState(const engine::AnimController* anim, int layer, const char* state) {
  return anim && layer < anim->layerCount() && anim->currentState(layer).isName(state);
}

// A missing controller, layer or state leaves the animation as it was, so the same call serves
// controllers without upper-body layers.
void playOn(engine::AnimController* anim, const char* state, int layer) {
  if (anim && layer < anim->layerCount() && anim->hasState(layer, state)) anim->play(state, layer, 0);
}

void fadeOn(engine::AnimController* anim, const char* state, float duration, int layer) {
  if (anim && layer < anim->layerCount() && anim->hasState(layer, state)) anim->crossFade(state, duration, layer);
}

// Points into the weapon's own CurrentWeaponInfo, which ActivateWeapon clears and refills. Use the
// result at once and ask again after a co_await. Null means the index has no entry, and the
// callers then treat the weapon as having no IK switched off.
const WeaponsHelper::WeaponInfo* currentInfo(const WeaponController& w) {
  if (w.settingsSlotIndex < 0 || w.settingsSlotIndex >= static_cast<int>(w.CurrentWeaponInfo.size())) return nullptr;
  return &w.CurrentWeaponInfo[static_cast<size_t>(w.settingsSlotIndex)];
}

}  // namespace

engine::AnimController* InventoryManager::anim() const { return Controller ? Controller->anim.get() : nullptr; }

engine::AudioSource* InventoryManager::audioSource() const { return node().get<engine::AudioSource>(); }

// Judges by the selected slot entry, not by WeaponController. An index out of range counts as bare
// hands, so an empty slot does too: with 0 entries and index 0, 0 >= 0 gives true. The two can
// disagree, so code about to use the weapon tests the pointer as well.
bool InventoryManager::handsOnly() const {
  if (currentSlot < 0 || currentSlot >= static_cast<int>(slots.size())) return true;
  const auto& slot = slots[static_cast<size_t>(currentSlot)];
  const int i = slot.currentWeaponInSlot;
  if (i < 0 || i >= static_cast<int>(slot.weaponSlotInGame.size())) return true;
  return slot.weaponSlotInGame[static_cast<size_t>(i)].fistAttack;
}

// ---- adding ----

void InventoryManager::AddWeapon(Node& weapon, int index) {
  // The given weapon goes in first. The scene's own lists follow, but only if this is the first
  // time they are asked for.
  WeaponsHelper::InstantiateWeapon(weapon, index, *this, Controller);
  InstantiateWeaponsAtStart();
}

void InventoryManager::InstantiateWeapon(Node& weapon, int index) {
  WeaponsHelper::InstantiateWeapon(weapon, index, *this, Controller);
}

void InventoryManager::InstantiateWeaponsAtStart() {
  // The scene's own lists are handed out once per character: every later AddWeapon would
  // otherwise append another copy of each listed weapon.
  if (editorWeaponsAdded_) return;
  // Set before the adjustment-scene test, so a call made there also counts as the one hand-out.
  editorWeaponsAdded_ = true;
  hasAnyWeapon = false;
  if (Controller && Controller->AdjustmentScene) return;
  for (int s = 0; s < kSlotCount; ++s) {
    // A copy, because InstantiateWeapon gets the whole manager through *this and the loop must not
    // depend on what happens to slots meanwhile.
    const auto listed = slots[static_cast<size_t>(s)].weaponSlotInInspector;
    for (const auto& entry : listed) {
      if (entry.weapon && entry.weapon->get<Scripts::WeaponController>()) {
        InstantiateWeapon(*entry.weapon, s);
      } else if (!entry.weapon && entry.fistAttack) {
        // Bare hands are an entry with a null weapon and the fist flag set. handsOnly() reads that
        // flag, and code walking the entries has to expect the null.
        slots[static_cast<size_t>(s)].weaponSlotInGame.push_back({nullptr, true, {}});
        ++allWeaponsCount;
      }
    }
  }
}

// With resetWeapons the lists are handed out and FindWeapon picks what to hold. Without it the
// slots stay as they are and the current selection is taken again, which puts the animator, clips
// and buttons back in step with it.
void InventoryManager::InitializeParameters(bool resetWeapons) {
  if (Controller && Controller->AdjustmentScene) return;
  currentIKWeight = 0;
  hasWeaponTaken = false;
  if (resetWeapons) {
    currentSlot = 7;
    slots[0].currentWeaponInSlot = 0;
    InstantiateWeaponsAtStart();
    FindWeapon(true);
  } else if (handsOnly()) {
    ActivateHandsOnlyMode();
  } else {
    ActivateWeapon(currentSlot, false);
  }
  if (!lineRenderer) {
    // The helper fills in a raw pointer by reference, so a local receives it before it goes to the
    // field.
    engine::LineRenderer* line = nullptr;
    Helper::SetLineRenderer(line, &node(), trailMaterial);
    lineRenderer = line;
  }
  // A source already on the node is kept with its own settings; only one added here has
  // playOnAwake turned off.
  if (!audioSource()) {
    auto* source = node().add<engine::AudioSource>();
    source->playOnAwake = false;
  }
  for (auto* trigger : {LeftHandCollider.get(), RightHandCollider.get()})
    if (trigger) trigger->setEnabled(false);
  fistInstance = true;
  if (Controller) Controller->hasMoveButtonPressed = false;
  DeactivateInventory();
}

// ---- taking ----

void InventoryManager::NullWeapons() {
  // Hides the weapons of all slots, not just the current one. WeaponController still points at the
  // old weapon afterwards, so both callers go on to replace or clear it.
  for (auto& slot : slots)
    for (auto& entry : slot.weaponSlotInGame)
      if (entry.weapon) entry.weapon->setActive(false);
  currentWeapon = nullptr;
}

// Takes the weapon selected in the slot. The early returns come before any change, so a bad slot,
// an empty one or a bare-hands entry leaves the held weapon untouched. With isGrenade the same
// kind of weapon is taken again after a throw, so the animator reset, clips, head bobbing and
// scope set-up are skipped. The last argument is ignored.
void InventoryManager::ActivateWeapon(int slotIndex, bool isGrenade, bool) {
  if (slotIndex < 0 || slotIndex >= kSlotCount) return;
  auto& slot = slots[static_cast<size_t>(slotIndex)];
  // 1.
  if (slot.currentWeaponInSlot < 0 || slot.currentWeaponInSlot >= static_cast<int>(slot.weaponSlotInGame.size()))
    return;
  Node* object = slot.weaponSlotInGame[static_cast<size_t>(slot.currentWeaponInSlot)].weapon;
  auto* w = object ? object->get<Scripts::WeaponController>() : nullptr;
  if (!w) return;
  // Both routines read WeaponController when they resume. Left running, a wait begun for the old
  // weapon would set canAttack on the new one before its take is over.
  stopRoutine(takeRoutine_);
  stopRoutine(shootingRoutine_);
  NullWeapons();

  // 2. the owner is known before the weapon wakes, so its enable steps see it
  WeaponController = w;
  // Stays false through the take; Shooting() sets it once the upper body is idle again.
  w->canAttack = false;
  w->Controller = Controller;
  w->WeaponManager = this;
  w->setEnabled(true);
  object->setActive(true);
  // Working copies are rebuilt from WeaponInfos on every take, so changes made to them last only
  // until the weapon is taken again.
  w->CurrentWeaponInfo.clear();
  for (const auto& info : w->WeaponInfos) {
    WeaponsHelper::WeaponInfo copy;
    copy.Clone(info);
    w->CurrentWeaponInfo.push_back(copy);
  }

  auto* an = anim();
  const CameraType view = Controller ? Controller->TypeOfCamera : CameraType::ThirdPerson;
  const bool crouching = Controller && Controller->isCrouch;
  // Has to come after the rebuild above: a pointer fetched earlier would refer to entries that
  // were just cleared.
  const WeaponsHelper::WeaponInfo* info = currentInfo(*w);
  // 3.
  if (!isGrenade) {
    // The reset has to precede the rest: it lowers TakeWeapon, which SetWeaponAnimations raises
    // again later, and CanWalkWithWeapon, which step 6 sets. It also lowers NoWeapons, left over
    // from bare hands.
    ResetAnimatorParameters();
    SetWeaponAnimations(false, view);
    if (view != CameraType::FirstPerson) {
      // Without an info entry IK counts as on. When IK is off for the stance, layer 2 keeps the
      // weight it has.
      const bool ikOff = info && (crouching ? info->disableIkInCrouchState : info->disableIkInNormalState);
      if (!ikOff) {
        // One fade at a time: a fade to 0 still running from bare hands would pull the same weight
        // the other way.
        stopRoutine(layerRoutine_);
        layerRoutine_ = startRoutine(ChangeAnimatorLayers(1));
      }
    }
    if (Controller && Controller->CameraController)
      Controller->CameraController->InitializeHeadBobbingValues(&w->bobbingValues);
    currentWeapon = object;
    Helper::ChangeLayersRecursively(object, "Character");
    setBool(an, "HasWeaponTaken", false);
    currentIKWeight = 0;
    if (w->useScope && w->ScopeScreen) {
      // One render texture is made on first need and shared by the scoped weapons, each of which
      // shows it on its own lens.
      if (!ScopeScreenTexture) ScopeScreenTexture = std::make_shared<engine::RenderTexture>(1024, 1024, 24);
      if (auto* lens = w->ScopeScreen->get<engine::MeshRenderer>()) lens->material().setMainTexture(ScopeScreenTexture);
    }
    if (w->useAimTexture) ShowAimTexture(*w);
  }
  currentWeapon = object;
  // 4.
  RefreshButtons();
  SetCrosshair();
  // Both stay false until the take is over. Meanwhile GrenadePath() shows no path, since it
  // requires hasWeaponTaken.
  firstLayerSet = false;
  hasWeaponTaken = false;
  // 5.
  if (Controller && Controller->AdjustmentScene) {
    // The adjustment scene goes straight to Idle and starts no TakeWeapon, so canAttack stays as
    // set above, false.
    playOn(an, "Idle", 1);
    playOn(an, "Idle", 2);
  } else if (isGrenade) {
    // TakeWeapon(true) makes the same test, so clip and wait agree: with a take clip it waits the
    // clip's length, without one it does not wait and the hands fade to Idle in half a second.
    // Change both together.
    const bool takeClip = w->hasAttack() && w->current().useTakeAnimation;
    if (takeClip) {
      playOn(an, "Take Weapon", 1);
      playOn(an, "Take Weapon", 2);
    } else {
      fadeOn(an, "Idle", 0.5f, 1);
      fadeOn(an, "Idle", 0.5f, 2);
    }
    takeRoutine_ = startRoutine(TakeWeapon(true));
  } else {
    playOn(an, "Take Weapon", 1);
    playOn(an, "Take Weapon", 2);
    takeRoutine_ = startRoutine(TakeWeapon(false));
  }
  // 6.
  setBool(an, "CanWalkWithWeapon", true);
  // Weight 0 gives 1, the same divider as bare hands; weight 10 gives 10 * 0.03 + 1 = 1.3.
  if (Controller) Controller->speedDivider = static_cast<float>(w->weaponWeight) * 0.03f + 1;
  hasAnyWeapon = true;
  // 7. a new weapon starts lowered
  if (!isGrenade && Controller) {
    const CameraRig rig(Controller.get());
    // Third person with isAlwaysTpAimEnabled is the exception and keeps its aim through the
    // switch.
    if (rig.aimed() && !(view == CameraType::ThirdPerson && Controller->isAlwaysTpAimEnabled)) rig.Aim();
  }
}

// Waits out the take clip, then marks the weapon as taken and lets Shooting() decide when it may
// attack. ActivateWeapon and ActivateHandsOnlyMode stop it, so what follows the wait runs only for
// a take that was not replaced.
engine::Routine InventoryManager::TakeWeapon(bool isGrenade) {
  Scripts::WeaponController* w = WeaponController;
  float wait = 0;
  if (w) {
    const bool crouching = Controller && Controller->isCrouch;
    const WeaponsHelper::WeaponInfo* info = currentInfo(*w);
    const bool keepsIk = !info || !info->disableIkInNormalState;
    const bool takeClip = !isGrenade || (w->hasAttack() && w->current().useTakeAnimation);
    if (takeClip) {
      const float length = w->ClipLengthOrWarn(w->weaponAnimations.take, "take clip");
      // Half the clip is enough only when standing with IK off for that stance. A 1.2 s clip then
      // waits 0.6 s; crouching, or with IK on, it waits the full 1.2 s.
      wait = crouching || keepsIk ? length : length / 2;
    }
  }
  if (wait > 0) co_await engine::WaitSeconds{wait};
  takeRoutine_ = 0;
  // Read again because the pointer from before the wait may be out of date; null is allowed for
  // below.
  w = WeaponController;
  hasWeaponTaken = true;
  // onIK has been ramping during the wait. Zeroing the weight here and lowering HasWeaponTaken
  // below makes the hands start their climb afresh once the clip has played.
  currentIKWeight = 0;
  if (w) w->canDrawGrenadesPath = true;
  const bool crouching = Controller && Controller->isCrouch;
  const CameraType view = Controller ? Controller->TypeOfCamera : CameraType::ThirdPerson;
  const WeaponsHelper::WeaponInfo* info = w ? currentInfo(*w) : nullptr;
  // True at once only where IK is off for the stance: crouching in any view, standing outside
  // third person. In other cases onIK sets it when the weight reaches its target.
  firstLayerSet = info && ((crouching && info->disableIkInCrouchState) ||
                           (!crouching && info->disableIkInNormalState && view != CameraType::ThirdPerson));
  setBool(anim(), "HasWeaponTaken", false);
  stopRoutine(shootingRoutine_);
  shootingRoutine_ = startRoutine(Shooting());
}

engine::Routine InventoryManager::Shooting() {
  // The weapon may attack once the upper body is back at "Idle" after the take.
  co_await engine::WaitUntil([this] {
    auto* an = anim();
    // No controller, or one without an upper-body layer, counts as ready. Otherwise the wait would
    // never end and the weapon could not attack.
    return !an || an->layerCount() < 2 || inState(an, 1, "Idle");
  });
  shootingRoutine_ = 0;
  if (WeaponController) WeaponController->canAttack = true;
}

// Eases layer 2 toward value by a share of the remaining gap each frame. With frames of 0.05 s the
// share is 0.5, so 0 to 1 runs 0.5, 0.75, 0.875, 0.9375 and then snaps to 1. A controller without
// layer 2 ends it at once.
engine::Routine InventoryManager::ChangeAnimatorLayers(float value) {
  while (true) {
    auto* an = anim();
    if (!an || an->layerCount() <= 2) break;
    const float weight = an->layerWeight(2);
    // Steps that shrink with the gap never quite arrive, so the last tenth is set outright.
    if (std::fabs(weight - value) <= 0.1f) {
      an->setLayerWeight(2, value);
      break;
    }
    // The clamp keeps a long frame from overshooting: from 0.1 s upward the whole gap is closed in
    // one step.
    const float t = std::clamp(world().time().frameDelta * 10, 0.0f, 1.0f);
    an->setLayerWeight(2, weight + (value - weight) * t);
    co_await engine::NextFrame{};
  }
  layerRoutine_ = 0;
}

// Puts the character in bare hands whatever the slots say: the selection is not changed here. The
// argument is ignored.
void InventoryManager::ActivateHandsOnlyMode(bool) {
  NullWeapons();
  auto* an = anim();
  // Stays up until ResetAnimatorParameters lowers it, which happens when a weapon is next taken
  // other than as a repeated grenade.
  setBool(an, "NoWeapons", true);
  // A take or attack wait belonging to the weapon just hidden must not finish now, or it would
  // mark a weapon as taken while the hands are empty.
  stopRoutine(takeRoutine_);
  stopRoutine(shootingRoutine_);
  if (Controller) Controller->speedDivider = 1;
  playOn(an, "Take Weapon", 1);
  playOn(an, "Take Weapon", 2);
  currentIKWeight = 0;
  // Bare hands take the hands' own idle, walk and run.
  if (Controller) {
    // Each clip is replaced only if the hands have one. Without it the entry left by the last
    // weapon stays in use.
    if (HandsIdle) Controller->ClipOverrides["_WeaponIdle"] = HandsIdle;
    if (HandsWalk) Controller->ClipOverrides["_WeaponWalk"] = HandsWalk;
    if (HandsRun) Controller->ClipOverrides["_WeaponRun"] = HandsRun;
    // The entries above are only a table until applyOverrides hands them to the controller.
    if (Controller->newController) Controller->newController->applyOverrides(Controller->ClipOverrides);
    if (Controller->CameraController) Controller->CameraController->InitializeHeadBobbingValues(nullptr);
    if (Controller->TypeOfCamera == CameraType::ThirdPerson) {
      stopRoutine(layerRoutine_);
      // The opposite of the fade a taken weapon starts: layer 2 goes down to 0, here in third
      // person only.
      layerRoutine_ = startRoutine(ChangeAnimatorLayers(0));
    }
  }
  // The request is used up here, so a later ChooseWeapon() does not empty the hands again.
  hideAllWeapons = false;
  hasAnyWeapon = false;
  WeaponController = nullptr;
  currentWeapon = nullptr;
  // Runs after the weapon pointers are cleared, so the buttons are worked out for empty hands.
  RefreshButtons();
  if (UIManager* u = ui())
    if (engine::RawImage* picture = u->CharacterUI.WeaponAmmoImagePlaceholder.get(); picture && FistIcon) {
      picture->texture = FistIcon;
      picture->color = engine::Color::white();
    }
}

// Switches at once, or lowers an aimed weapon and leaves the switch to SwitchWeaponTimeout(). What
// to switch to is read from the flags only when ChooseWeapon() runs, so the latest request counts.
// The argument is ignored.
void InventoryManager::GetNewWeapon(bool) {
  if (WeaponController && WeaponController->isAimEnabled) {
    // Lower the held weapon first; the switch follows once the hands have come back.
    WeaponController->Aim(true, false, false);
    // A repeated request replaces the one still waiting, so they end in a single switch.
    stopRoutine(switchRoutine_);
    switchRoutine_ = startRoutine(SwitchWeaponTimeout());
    return;
  }
  ChooseWeapon();
}

engine::Routine InventoryManager::SwitchWeaponTimeout() {
  // The null test also ends the wait if the weapon goes away meanwhile; the second condition would
  // otherwise read through a null pointer.
  co_await engine::WaitUntil([this] { return !WeaponController || WeaponController->setHandsPositionsAim; });
  co_await engine::WaitSeconds{0.1f};
  switchRoutine_ = 0;
  ChooseWeapon();
}

void InventoryManager::ChooseWeapon(bool) {
  // A changed weapon goes before hiding. If both flags are set the weapon is taken now, and
  // hideAllWeapons stays set for the next call. With neither set nothing happens.
  if (hasWeaponChanged) {
    ActivateWeapon(currentSlot, false);
    hasWeaponChanged = false;
  } else if (hideAllWeapons) {
    ActivateHandsOnlyMode();
  }
}

// ---- the character's clips for the held weapon ----

void InventoryManager::SetAnimation(int index, const std::string& property, CameraType cameraType) {
  // Picks a clip from the attack list for the view and stores it under property. It only edits the
  // table; the caller applies it. An index out of range or an empty entry leaves the clip that was
  // there.
  if (!WeaponController || !WeaponController->hasAttack() || !Controller) return;
  const auto& a = WeaponController->current();
  const auto& list = cameraType == CameraType::ThirdPerson ? a.tpAttacks
                     : cameraType == CameraType::TopDown   ? a.tdAttacks
                                                           : a.fpAttacks;
  if (index < 0 || index >= static_cast<int>(list.size()) || !list[static_cast<size_t>(index)]) return;
  Controller->ClipOverrides[property] = list[static_cast<size_t>(index)];
}

// Fills the override table for the held weapon and applies it in one go. Each entry is written
// only if the weapon has that clip, so a gap keeps the previous weapon's clip. With changeAttack
// the walk, run and take clips are left alone, since only the attack differs.
void InventoryManager::SetWeaponAnimations(bool changeAttack, CameraType cameraType) {
  if (!WeaponController || !WeaponController->hasAttack() || !Controller) return;
  Scripts::WeaponController& w = *WeaponController;
  const auto& a = w.current();
  auto& o = Controller->ClipOverrides;
  switch (a.AttackType) {
    case TypeOfAttack::Bullets:
      // The bullet type is the index into the view's clip list, so that list has to follow the
      // order of the bullet types.
      SetAnimation(a.currentBulletType, "_WeaponAttack", cameraType);
      break;
    case TypeOfAttack::Grenade:
      // Grenades ignore cameraType: the third-person clips fill the two full-body entries and the
      // first-person clip fills the attack entry, so a later change of view finds them all in
      // place.
      if (!a.tpAttacks.empty() && a.tpAttacks[0]) o["_GrenadeFullBody"] = a.tpAttacks[0];
      if (!a.tpCrouchAttacks.empty() && a.tpCrouchAttacks[0]) o["_GrenadeCrouchFullBody"] = a.tpCrouchAttacks[0];
      if (!a.fpAttacks.empty() && a.fpAttacks[0]) o["_WeaponAttack"] = a.fpAttacks[0];
      break;
    default:
      SetAnimation(0, "_WeaponAttack", cameraType);
      break;
  }
  if (w.weaponAnimations.idle) o["_WeaponIdle"] = w.weaponAnimations.idle;
  if (a.reloadAnimation && a.AttackType != TypeOfAttack::Melee && a.AttackType != TypeOfAttack::Grenade)
    o["_WeaponReload"] = a.reloadAnimation;
  if (!changeAttack) {
    if (w.weaponAnimations.fpWalk) o["_WeaponWalk"] = w.weaponAnimations.fpWalk;
    if (w.weaponAnimations.fpRun) o["_WeaponRun"] = w.weaponAnimations.fpRun;
    if (w.weaponAnimations.take) o["_TakeWeapon"] = w.weaponAnimations.take;
  }
  if (Controller->newController) Controller->newController->applyOverrides(o);
  startRoutine(TakeWeaponFlag());
}

// Raises the flag on the second frame after the overrides were applied. The caller keeps no handle
// to this routine, so the stopRoutine calls elsewhere do not reach it.
engine::Routine InventoryManager::TakeWeaponFlag() {
  co_await engine::NextFrame{};
  co_await engine::NextFrame{};
  setBool(anim(), "TakeWeapon", true);
}

// LaunchGrenade is not in this list; TakeNewGreande() lowers that one itself, after the throw.
void InventoryManager::ResetAnimatorParameters() {
  auto* an = anim();
  for (const char* name : {"Aim", "TakeWeapon", "Attack", "Reload", "Pause", "HasWeaponTaken", "CanWalkWithWeapon", "NoWeapons"})
    setBool(an, name, false);
}

// ---- the frame ----

std::string InventoryManager::AmmoText() const {
  // Gives a single space when there is nothing to count. A gun with 12 loaded and 90 carried reads
  // "12/90", a grenade just its count, such as "3", and a melee weapon its node's name. Amounts
  // are rounded to the nearest whole number.
  if (!WeaponController || handsOnly() || !WeaponController->hasAttack()) return " ";
  const auto& a = WeaponController->current();
  auto f0 = [](float v) { return std::to_string(static_cast<long long>(std::llround(v))); };
  if (a.AttackType == TypeOfAttack::Melee) return WeaponController->node().name;
  if (a.AttackType == TypeOfAttack::Grenade) return f0(a.curAmmo);
  return f0(a.curAmmo) + "/" + f0(a.inventoryAmmo);
}

// Holds the white picture for as long as flashTimeout is at most 2 s, then fades it. Setting the
// timer back to 0 holds it again.
void InventoryManager::FlashEffect() {
  const float dt = world().time().frameDelta;
  flashTimeout += dt;
  if (flashTimeout <= 2 || !Controller) return;
  engine::Image* white = Controller->UIManager ? Controller->UIManager->CharacterUI.flashPlaceholder.get() : nullptr;
  if (!white || !white->node().activeSelf()) return;
  // Each frame takes away half the frame's time as a share of what is left: at 0.02 s the alpha is
  // multiplied by 0.99. From full white it takes about 9 s to reach 0.01, where the picture is
  // hidden.
  white->color.a = engine::mathf::lerp(white->color.a, 0.0f, dt * 0.5f);
  engine::Node* cameraNode = Controller->thisCamera;
  auto* blur = cameraNode ? cameraNode->get<engine::MotionBlur>() : nullptr;
  if (white->color.a > 0.01f) return;
  // Cleared and hidden even on a camera without the blur, so no faint white stays up.
  white->color.a = 0;
  white->node().setActive(false);
  if (blur) {
    blur->sampleCount = 0;
    blur->frameBlending = 0;
    blur->shutterAngle = 0;
    if (blur->frameBlending <= 0.1f) world().destroy(blur);
  }
}

// Runs every frame even with nothing to show, because a path already drawn needs further calls to
// fade out.
void InventoryManager::GrenadePath() {
  if (!lineRenderer) return;
  engine::Node* held = WeaponController ? &WeaponController->node() : nullptr;
  if (!held || !held->activeInHierarchy() || !WeaponController->hasAttack()) {
    // Nothing in hand (a grenade just left it): a path still showing fades out.
    WeaponsHelper::ShowGrenadeTrajectory(false, {}, lineRenderer, Controller, nullptr, transform());
    return;
  }
  const auto& a = WeaponController->current();
  const bool grenade = a.AttackType == TypeOfAttack::Grenade;
  // The top-down view counts as aimed, so the path shows there without pressing aim.
  const bool aimed = WeaponController->isAimEnabled || WeaponController->view() == CharacterHelper::CameraType::TopDown;
  const bool show = (grenade || a.AttackType == TypeOfAttack::GrenadeLauncher) && a.showTrajectory && aimed &&
                    WeaponController->canDrawGrenadesPath && !WeaponController->isReloadEnabled && hasWeaponTaken;
  // A thrown grenade's path starts at the grenade in the hand, a launcher's at its spawn point, or
  // at the weapon itself if it has none.
  engine::Node* from = grenade ? held : a.AttackSpawnPoint.get();
  if (!from) from = held;
  // A hidden path only fades: where it would start (a walk up the whole arm) is not needed.
  WeaponsHelper::ShowGrenadeTrajectory(show, show ? from->transform().position() : engine::Vector3{}, lineRenderer,
                                       Controller, WeaponController, transform());
}

// The per-frame work of the local character. Remote, inactive and lobby characters stop at the
// first test, so neither device input nor the HUD is handled for them.
void InventoryManager::onFrame() {
  if (inMultiplayerLobby || !Controller || Controller->isRemoteCharacter || !Controller->ActiveCharacter ||
      Controller->AdjustmentScene)
    return;
  // 1. the grenade path
  GrenadePath();
  // 2.
  if (WeaponController && WeaponController->resetBobbing) {
    // The flag asks for the bobbing values to be loaded again and is lowered afterwards, so one
    // request reloads them once, even without a camera controller.
    if (Controller->CameraController)
      Controller->CameraController->InitializeHeadBobbingValues(&WeaponController->bobbingValues);
    WeaponController->resetBobbing = false;
  }
  // 3.
  FlashEffect();
  const std::shared_ptr<ProjectSettings>& settings = Controller->projectSettings;
  // Without project settings the frame ends here: the path and flash above still run, but input
  // and the HUD line do not.
  if (!settings) return;
  const PS& s = *settings;
  // With mobileDebug on, the keyboard and gamepad neither drop nor change weapons here.
  const bool devices = !s.mobileDebug;
  // 4. drop
  if (devices && ((s.ActionEnabled(PS::kActionDropWeapon) && WeaponInput::keyPressed(s, PS::kKeyDropWeapon)) ||
                  WeaponInput::padPressed(s, PS::kPadDropWeapon, Controller.get())))
    DropWeapon(true);
  // 5. next and previous
  if (devices && s.ActionEnabled(PS::kActionChangeWeapon)) {
    // Next goes before previous: if both are pressed in the same frame, only WeaponUp() runs.
    if (WeaponInput::keyPressed(s, PS::kKeyNextWeapon) || WeaponInput::padPressed(s, PS::kPadNextWeapon, Controller.get())) WeaponUp();
    else if (WeaponInput::keyPressed(s, PS::kKeyPreviousWeapon) || WeaponInput::padPressed(s, PS::kPadPreviousWeapon, Controller.get()))
      WeaponDown();
  }
  // 7. the inventory screen
  InventoryScreenInput();
  // 8, 9. the HUD
  UpdateHud();
}

// ---- the hand weight pass ----

void InventoryManager::onIK(int) {
  // The weight ramps once per frame, however many layers ask for the pass.
  const long long frame = world().time().frameCount;
  if (frame == lastIKFrame_) return;
  lastIKFrame_ = frame;
  auto* an = anim();
  if (!an || !Controller || inMultiplayerLobby) return;
  // Bare hands have no WeaponController, so weights and layers stay as ActivateHandsOnlyMode and
  // its fade leave them.
  if (!WeaponController || !hasAnyWeapon) return;
  Scripts::WeaponController& w = *WeaponController;
  const float dt = world().time().frameDelta;
  const CameraType view = Controller->TypeOfCamera;
  const bool crouching = Controller->isCrouch;
  const WeaponsHelper::WeaponInfo* info = currentInfo(w);
  const bool paused = an->hasParameter("Pause") && an->getBool("Pause");
  // The crouch setting applies only when crouching in third person; a crouch in another view goes
  // by the normal one.
  const bool ikOffInStance = info && (crouching && view == CameraType::ThirdPerson ? info->disableIkInCrouchState
                                                                                    : info->disableIkInNormalState);
  const bool melee = w.hasAttack() && w.current().AttackType == TypeOfAttack::Melee;
  // The hands hold the weapon unless something takes them off it. A reload or pause always does,
  // while a stance with IK off does so only until the weapon is aimed.
  const bool wanted = (!handsOnly() || inventoryIsOpened) && !w.isReloadEnabled && !paused &&
                      (w.isAimEnabled || (Controller->isAlwaysTpAimEnabled && !melee) || !ikOffInStance);
  const bool taken = an->hasParameter("HasWeaponTaken") && an->getBool("HasWeaponTaken");
  if (wanted) {
    // HasWeaponTaken says whether the first climb is done. Until then third person climbs to 2,
    // which at 1 per second delays the hold to about 2 s; other views need about 1 s. After a
    // cancelled reload the rate is 5 per second, so 2 is reached in about 0.4 s.
    const float target = taken ? 1.0f : (view == CameraType::ThirdPerson ? 2.0f : 1.0f);
    if (currentIKWeight < target) {
      bool rise = true;
      // Crouched in third person, the weight waits until the base layer is in one of these three
      // states. It pauses where it is and does not fall back.
      if (view == CameraType::ThirdPerson && crouching)
        rise = inState(an, 0, "Crouch_Idle") || inState(an, 0, "Crouch_Aim_Idle") || inState(an, 0, "Crouch_Walk_Forward");
      if (rise) currentIKWeight += dt * (w.canceledReload ? 5.0f : 1.0f);
    }
    if (currentIKWeight >= target) {
      // In third person only the climb to 2 passes 1.9 and raises the flag. Reaching 1 there means
      // the flag was up already.
      if (view != CameraType::ThirdPerson || currentIKWeight > 1.9f) setBool(an, "HasWeaponTaken", true);
      w.canceledReload = false;
      firstLayerSet = true;
      // The 2 was only a way to lengthen the climb; a finished hold is 1.
      currentIKWeight = 1;
    }
  } else {
    // Falls at 1 per second, so a full hold takes a second to let go.
    currentIKWeight = std::max(0.0f, currentIKWeight - dt);
    if (currentIKWeight <= 0) {
      const bool takenNow = crouching ? info && info->disableIkInCrouchState : info && info->disableIkInNormalState;
      // Comes down to the current stance's own setting. True where its IK is off, so that aiming
      // later climbs only to 1; false where IK is on, as after a reload, so third person makes the
      // long climb to 2 again.
      setBool(an, "HasWeaponTaken", (!crouching && info && info->disableIkInNormalState) || takenNow);
    }
  }
  // The upper-body layers: the weapon's arms in top-down always, the lowered pose against them.
  if (an->layerCount() > 3) {
    // Must come before layer 3 is set, which reads this weight.
    if (view == CameraType::TopDown) an->setLayerWeight(2, 1);
    const bool none = view == CameraType::FirstPerson || handsOnly();
    // The two layers add up to 1 while layer 2 lies between 0 and 1: layer 2 at 0.3 puts layer 3
    // at 0.7. First person and bare hands show no lowered pose.
    an->setLayerWeight(3, none ? 0.0f : std::fabs(an->layerWeight(2) - 1));
  }
}

// ---- events of the weapon's clips ----

void InventoryManager::ChangeMagazineVisibility(const std::string& value) {
  // This event and the next two arrive here and are passed to the held weapon; with none held they
  // are dropped, since a clip may still be playing after the weapon went.
  if (WeaponController) WeaponController->ChangeMagazineVisibility(value);
}
void InventoryManager::DropMagazine() {
  if (WeaponController) WeaponController->DropMagazine();
}
void InventoryManager::AddBullet() {
  if (WeaponController) WeaponController->AddBullet();
}

// Moves the held weapon to the hand named by side. "right" snaps it to the stored hold pose,
// "rightAndPlace" lets PlaceInHand() glide it there, and "left" sets no pose of its own. Any other
// word does nothing.
void InventoryManager::ChangeParent(const std::string& side) {
  if (!currentWeapon || !Controller) return;
  Node* hand = nullptr;
  if (side == "left") hand = Controller->BodyObjects.LeftHand;
  else if (side == "right" || side == "rightAndPlace") hand = Controller->BodyObjects.RightHand;
  if (!hand) return;
  // Must be read before setParent: afterwards the parent is the hand in either case. A weapon
  // already in the right hand is not placed again.
  const bool moved = currentWeapon->parent() != hand;
  currentWeapon->setParent(hand);
  // The hold pose is the weapon's placement in the right hand: taken there, it sits in it.
  if (side == "right" && moved && WeaponController)
    if (const WeaponsHelper::WeaponInfo* info = currentInfo(*WeaponController))
      WeaponsHelper::PlaceWeapon(*info, *currentWeapon);
  if (side == "rightAndPlace") {
    // Only one glide may run, or two would move the weapon in the same frame.
    stopRoutine(placeRoutine_);
    placeRoutine_ = startRoutine(PlaceInHand());
  }
}

// Glides the weapon to its hold pose, a step each frame. The weapon and its info are looked up
// anew on every pass, because a switch during the glide can change or remove them.
engine::Routine InventoryManager::PlaceInHand() {
  while (currentWeapon && WeaponController) {
    const WeaponsHelper::WeaponInfo* info = currentInfo(*WeaponController);
    if (!info) break;
    const float dt = world().time().frameDelta;
    const float fast = WeaponController->canceledReload ? 20.0f : 1.0f;
    auto& t = currentWeapon->transform();
    // Half a unit per second, so an offset of 0.1 closes in 0.2 s. After a cancelled reload it is
    // 20 times as fast, 10 units per second, while the turning only doubles.
    t.setLocalPosition(engine::Vector3::moveTowards(t.localPosition(), info->WeaponPosition, dt * 0.5f * fast));
    const engine::Quaternion goal = engine::Quaternion::euler(info->WeaponRotation);
    t.setLocalRotation(engine::Quaternion::slerp(t.localRotation(), goal, dt * 10 * (fast > 1 ? 2.0f : 1.0f)));
    if (Helper::ReachedPositionAndRotation(t.localPosition(), info->WeaponPosition, t.localEulerAngles(),
                                           goal.eulerAngles())) {
      // Sets the exact pose, so what small difference the test lets through does not remain.
      t.setLocalPosition(info->WeaponPosition);
      t.setLocalRotation(goal);
      break;
    }
    co_await engine::NextFrame{};
  }
  placeRoutine_ = 0;
}

void InventoryManager::SpawnShell() {
  if (!WeaponController || !WeaponController->hasAttack()) return;
  const auto& a = WeaponController->current();
  // An attack needs both the shell and the point it leaves from; lacking either, the event throws
  // nothing out.
  if (!a.Shell || !a.ShellPoint) return;
  Node* shell = world().instantiate(*a.Shell, a.ShellPoint->transform().position(), a.ShellPoint->transform().localRotation());
  shell->setHiddenInHierarchy(true);
  shell->setActive(true);
  Helper::ChangeLayersRecursively(shell, "Character");
  shell->add<ShellControll>()->ShellPoint = a.ShellPoint.get();
}

void InventoryManager::LaunchGrenade() {
  // The type is checked because the event comes from a clip and the held weapon may have changed
  // since it began.
  if (WeaponController && WeaponController->hasAttack() && WeaponController->current().AttackType == TypeOfAttack::Grenade)
    WeaponController->LaunchGrenade();
}

// Starts the wait that ends with the next grenade in hand. It lasts as long as the throw clip,
// taken from the same lists SetWeaponAnimations uses: third-person for the full-body throw,
// first-person otherwise.
void InventoryManager::TakeGrenade(bool fullBody) {
  if (!WeaponController || !WeaponController->hasAttack()) return;
  const auto& a = WeaponController->current();
  const auto& clips = fullBody ? a.tpAttacks : a.fpAttacks;
  const engine::ClipRef clip = clips.empty() ? engine::ClipRef() : clips[0];
  const float wait = WeaponController->ClipLengthOrWarn(clip, "grenade throw clip");
  // Another throw starts the wait over, so one grenade is taken at the end and not two.
  stopRoutine(grenadeRoutine_);
  grenadeRoutine_ = startRoutine(TakeGrenadeLater(wait));
}

engine::Routine InventoryManager::TakeGrenadeLater(float wait) {
  co_await engine::WaitSeconds{wait};
  grenadeRoutine_ = 0;
  TakeNewGreande();
}

void InventoryManager::TakeNewGreande() {
  auto* an = anim();
  // Lowered before the test for a remote character, so its animator leaves the throw as well;
  // choosing the next weapon is left to the local one.
  setBool(an, "Pause", false);
  setBool(an, "LaunchGrenade", false);
  if (!Controller || Controller->isRemoteCharacter) return;
  if (currentSlot < 0 || currentSlot >= kSlotCount) return;
  const auto& slot = slots[static_cast<size_t>(currentSlot)];
  const int i = slot.currentWeaponInSlot;
  Node* entry = i >= 0 && i < static_cast<int>(slot.weaponSlotInGame.size())
                    ? slot.weaponSlotInGame[static_cast<size_t>(i)].weapon.get()
                    : nullptr;
  auto* grenade = entry ? entry->get<Scripts::WeaponController>() : nullptr;
  // Another of the same grenade is taken while any are left. With the count at 0, or if the slot
  // no longer holds a grenade, the choice moves on with WeaponUp().
  if (grenade && grenade->hasAttack() && grenade->current().AttackType == TypeOfAttack::Grenade &&
      grenade->current().curAmmo > 0)
    ActivateWeapon(currentSlot, true);
  else
    WeaponUp();
}

void InventoryManager::PlayAttackSound() {
  if (WeaponController && !handsOnly()) {
    // A held weapon without a sound stays silent; it does not fall back to the fist sound.
    if (!WeaponController->hasAttack() || !WeaponController->current().AttackAudio) return;
    if (auto* source = WeaponController->node().get<engine::AudioSource>()) {
      source->loop = false;
      source->playOneShot(WeaponController->current().AttackAudio);
    }
  } else if (fistAttackAudio) {
    if (auto* source = audioSource()) source->playOneShot(fistAttackAudio);
  }
}

// ---- touch entry points ----

void InventoryManager::UIAttack() {
  // Stays set until UIEndAttack(), so it stands for a button held down. The manager's own flag is
  // set with or without a weapon in hand.
  uiButtonAttack = true;
  if (WeaponController) WeaponController->uiButtonAttack = true;
}
void InventoryManager::UIEndAttack() {
  uiButtonAttack = false;
  if (WeaponController) {
    WeaponController->uiButtonAttack = false;
    // Lowered on release, so the next press starts with no empty-magazine sound counted as played.
    WeaponController->wasEmptyMagSoundPlayed = false;
  }
}
void InventoryManager::UIAim() {
  engine::Log::info("瞄准");
  if (handsOnly() || !WeaponController) {
    // Bare hands aim the camera only.
    if (Controller && WeaponsHelper::CanAim(false, *Controller)) CameraRig(Controller.get()).Aim();
    return;
  }
  WeaponController->Aim();
}
void InventoryManager::UIReload() {
  if (WeaponController && !handsOnly()) WeaponController->Reload();
}
void InventoryManager::UIChangeAttackType() {
  if (WeaponController && !handsOnly()) WeaponController->ChangeAttack();
}
void InventoryManager::UIPickUp() { pickUpUiButton = true; }
void InventoryManager::UIInventory() {
  if (inventoryIsOpened) DeactivateInventory();
  else ActivateInventory();
}
// Each call flips the flag. Time stops only when it goes on and the held weapon is not reloading;
// in every other case time runs at 1, so opening during a reload does not freeze it halfway.
void InventoryManager::UIActivateInventory() {
  const bool wasOff = !pressedUIInventoryButton;
  pressedUIInventoryButton = !pressedUIInventoryButton;
  if (wasOff && !(WeaponController && WeaponController->isReloadEnabled)) {
    world().time().timeScale = 0;
    // The host shows an advert while the game stands still.
    if (const auto& opened = gameCallbacks().inventoryOpened) opened();
  } else {
    world().time().timeScale = 1;
  }
}
void InventoryManager::UIDeactivateInventory() { pressedUIInventoryButton = true; }

// The strings are the registered names, apart from the C++ ones. If a member is renamed, its
// string, odd spelling included, has to stay for whatever refers to it by name.
BR_DESCRIBE(InventoryManager) {
  using I = InventoryManager;
  d.field("slots", &I::slots);
  d.field("currentWeapon", &I::currentWeapon);
  d.field("currentSlot", &I::currentSlot);
  d.field("previousSlot", &I::previousSlot);
  d.field("previousWeaponInSlot", &I::previousWeaponInSlot);
  d.field("currentAmmoKit", &I::currentAmmoKit);
  d.field("currentHealthKit", &I::currentHealthKit);
  d.field("allWeaponsCount", &I::allWeaponsCount);
  d.field("RateOfAttack", &I::RateOfAttack);
  d.field("FistDamage", &I::FistDamage);
  d.field("currentIKWeight", &I::currentIKWeight);
  d.field("flashTimeout", &I::flashTimeout);
  d.field("DropIdMultiplayer", &I::DropIdMultiplayer);
  d.field("hasWeaponTaken", &I::hasWeaponTaken);
  d.field("hasAnyWeapon", &I::hasAnyWeapon);
  d.field("enablePickUpTooltip", &I::enablePickUpTooltip);
  d.field("pickUpUiButton", &I::pickUpUiButton);
  d.field("hideAllWeapons", &I::hideAllWeapons);
  d.field("inventoryIsOpened", &I::inventoryIsOpened);
  d.field("lineRenderer", &I::lineRenderer);
  d.field("bloodProjector", &I::bloodProjector);
  d.field("DropDirection", &I::DropDirection);
  d.field("Controller", &I::Controller);
  d.field("WeaponController", &I::WeaponController);
  d.field("weaponId", &I::weaponId);
  d.field("hasWeaponChanged", &I::hasWeaponChanged);
  d.field("pressedUIInventoryButton", &I::pressedUIInventoryButton);
  d.field("canDropWeapon", &I::canDropWeapon);
  d.field("gamepadInput", &I::gamepadInput);
  d.field("firstLayerSet", &I::firstLayerSet);
  d.field("uiButtonAttack", &I::uiButtonAttack);
  d.method("WeaponUp", &I::WeaponUp);
  d.method("WeaponDown", &I::WeaponDown);
  d.method("ActivateInventory", &I::ActivateInventory);
  d.method("DeactivateInventory", &I::DeactivateInventory);
  d.method("SelectWeaponInInventory", &I::SelectWeaponInInventory);
  d.method("UpInventoryValue", &I::UpInventoryValue);
  d.method("DownInventoryValue", &I::DownInventoryValue);
  d.method("ChangeMagazineVisibility", &I::ChangeMagazineVisibility);
  d.method("DropMagazine", &I::DropMagazine);
  d.method("AddBullet", &I::AddBullet);
  d.method("ChangeParent", &I::ChangeParent);
  d.method("SpawnShell", &I::SpawnShell);
  d.method("PlayAttackSound", &I::PlayAttackSound);
  d.method("LaunchGrenade", &I::LaunchGrenade);
  d.method("TakeNewGreande", &I::TakeNewGreande);
  d.method("UIAttack", &I::UIAttack);
  d.method("UIEndAttack", &I::UIEndAttack);
  d.method("UIAim", &I::UIAim);
  d.method("UIReload", &I::UIReload);
  d.method("UIChangeAttackType", &I::UIChangeAttackType);
  d.method("UIPickUp", &I::UIPickUp);
  d.method("UIInventory", &I::UIInventory);
  d.method("UIActivateInventory", &I::UIActivateInventory);
  d.method("UIDeactivateInventory", &I::UIDeactivateInventory);
}

}  // namespace Brantwell::QFX::Scripts
