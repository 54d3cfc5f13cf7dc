// Next and previous weapon, the inventory screen and its gamepad wheel, and dropping the held
// weapon.
#include <cmath>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "inventory/InventoryManager.h"
#include "weapons/CameraRig.h"
#include "weapons/Described.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponInput.h"

namespace Brantwell::QFX::Scripts {

using CharacterHelper::CameraType;
using engine::Node;
using PS = ProjectSettings;
using WeaponsHelper::TypeOfAttack;

namespace {

// No controller counts as not paused, so callers can pass the member before it is set.
bool paused(const Controller* c) { return c && (c->isPause || CameraRig(c).paused()); }

// Asks for the Attack parameter before reading it, because the animator may be absent or lack that
// parameter. Both cases count as no attack running.
bool attackAnimating(const Controller* c) {
  const engine::AnimController* an = c ? c->anim.get() : nullptr;
  return an && an->hasParameter("Attack") && an->getBool("Attack");
}

// A grenade weapon without grenades left cannot be chosen.
bool emptyGrenade(const Node* weapon) {
  // A null weapon, a weapon without a controller and one without an attack all give false, so bare
  // hands and empty entries never count as an empty grenade. hasAttack() must come before
  // current(), which is read only when an attack exists.
  const auto* w = weapon ? weapon->get<WeaponController>() : nullptr;
  return w && w->hasAttack() && w->current().AttackType == TypeOfAttack::Grenade && !(w->current().curAmmo > 0);
}

}  // namespace

// ---- next and previous ----

void InventoryManager::FindWeapon(bool plus, bool) {
  // currentSlot indexes the slots directly below, so a number outside 0 to 7 falls back to slot 0
  // first.
  if (currentSlot < 0 || currentSlot >= kSlotCount) currentSlot = 0;
  const int d = plus ? 1 : -1;
  // 1. the next entry of a slot that holds several
  auto& here = slots[static_cast<size_t>(currentSlot)];
  if (here.weaponSlotInGame.size() > 1) {
    // The start index may lie one past either end: with two entries and 1 held, plus passes 2;
    // with 0 held, minus passes -1. A result of -1 means this slot offers nothing further in that
    // direction, and the search moves on to the other slots.
    const int i = CharacterHelper::FindWeapon(slots, currentSlot, here.currentWeaponInSlot + d, plus);
    if (i != -1) {
      here.currentWeaponInSlot = i;
      if (here.weaponSlotInGame[static_cast<size_t>(i)].fistAttack) hideAllWeapons = true;
      else hasWeaponChanged = true;
      GetNewWeapon();
      return;
    }
  }
  // 2. the next slot with a usable entry, at most all eight
  hasAnyWeapon = false;
  // The slot being left goes back to its first entry, so a later return to it does not resume
  // where the player stopped.
  here.currentWeaponInSlot = 0;
  int slot = currentSlot;
  // The step comes before the test, so the search begins at the neighbour and reaches the current
  // slot last. From slot 6 forward it visits 7, 0, 1 and so on to 6. Adding kSlotCount - 1 steps
  // backward without a negative remainder: from 0 it gives 7 % 8 = 7.
  for (int n = 0; n < kSlotCount; ++n) {
    slot = plus ? (slot + 1) % kSlotCount : (slot + kSlotCount - 1) % kSlotCount;
    auto& s = slots[static_cast<size_t>(slot)];
    const int last = static_cast<int>(s.weaponSlotInGame.size()) - 1;
    // Going forward enters a slot at its first entry, going backward at its last, so reversing
    // direction walks the entries in reverse order. Three entries give 0 forward and 2 backward;
    // an empty slot gives 0.
    s.currentWeaponInSlot = plus || last < 0 ? 0 : last;
    if (s.weaponSlotInGame.empty()) continue;
    const int i = CharacterHelper::FindWeapon(slots, slot, s.currentWeaponInSlot, plus);
    if (i == -1) continue;
    const auto& entry = s.weaponSlotInGame[static_cast<size_t>(i)];
    if (entry.fistAttack) {
      s.currentWeaponInSlot = i;
      currentSlot = slot;
      hideAllWeapons = true;
      GetNewWeapon();
      return;
    }
    // Coming round to the weapon already held is no change, so it is passed over. When it is the
    // single usable entry, the loop runs out and the character ends with bare hands. currentSlot
    // is then still the slot it started from.
    if (entry.weapon && entry.weapon.get() == currentWeapon.get()) continue;
    s.currentWeaponInSlot = i;
    currentSlot = slot;
    hasWeaponChanged = true;
    GetNewWeapon();
    hasAnyWeapon = true;
    return;
  }
  // 3. nothing usable: bare hands
  hideAllWeapons = true;
  GetNewWeapon();
}

// Refuses while a reload runs, the weapon is not yet fully taken, or an attack plays; a held
// grenade is exempt from the attack test. With no weapon controller these tests are skipped, so
// bare hands can always move on unless paused or on the inventory screen.
void InventoryManager::WeaponUp() {
  if (Controller && Controller->AdjustmentScene) return;
  if (WeaponController) {
    const bool grenade = WeaponController->hasAttack() && WeaponController->current().AttackType == TypeOfAttack::Grenade;
    if (WeaponController->isReloadEnabled || !hasWeaponTaken || (attackAnimating(Controller) && !grenade)) return;
  }
  if (paused(Controller) || inventoryIsOpened) return;
  FindWeapon(true);
  // Must follow FindWeapon, which settles currentSlot. It sets hasWeaponChanged anew by comparing
  // the chosen entry with currentWeapon, and moves the highlight.
  SelectWeaponInInventory(currentSlot);
  ShowScreenImage("weapon");
}

void InventoryManager::WeaponDown() {
  if (Controller && Controller->AdjustmentScene) return;
  if (WeaponController && (WeaponController->isReloadEnabled || !hasWeaponTaken || attackAnimating(Controller))) return;
  if (paused(Controller) || inventoryIsOpened) return;
  FindWeapon(false);
  SelectWeaponInInventory(currentSlot);
  ShowScreenImage("weapon");
}

// ---- the inventory screen ----

void InventoryManager::SelectWeaponInInventory(int slot) {
  // Only records a choice: it sets currentSlot and the two flags, hideAllWeapons and
  // hasWeaponChanged, and leaves the hands alone. While the screen is open, DeactivateInventory
  // acts on those flags when it closes. An empty slot leaves the earlier choice untouched.
  if (slot < 0 || slot >= kSlotCount) return;
  auto& s = slots[static_cast<size_t>(slot)];
  // 1.
  if (s.weaponSlotInGame.empty()) return;
  if (s.currentWeaponInSlot < 0 || s.currentWeaponInSlot >= static_cast<int>(s.weaponSlotInGame.size()))
    s.currentWeaponInSlot = 0;
  const auto& entry = s.weaponSlotInGame[static_cast<size_t>(s.currentWeaponInSlot)];
  bool change = false;
  if (entry.fistAttack) {
    // 2.
    hideAllWeapons = true;
  } else if (entry.weapon) {
    // 3.
    weaponId = entry.weapon->instanceId();
    // An empty grenade still becomes the current slot's choice but requests no change.
    // DeactivateInventory later puts the previous slot back if it is still chosen.
    if (!emptyGrenade(entry.weapon)) {
      hideAllWeapons = false;
      change = entry.weapon.get() != currentWeapon.get();
    }
  }
  // 4.
  hasWeaponChanged = change;
  // The old slot loses its highlight before currentSlot moves, since its number is needed here.
  // Choosing the same slot twice still ends highlighted, because "high" is set last. With the
  // gamepad, DeselectAllSlots does this for all other slots instead.
  if (!gamepadInput) SlotLook(currentSlot, "norm");
  currentSlot = slot;
  ShowScreenImage("ammo");
  SlotLook(slot, "high");
}

void InventoryManager::UpInventoryValue(const std::string& type) {
  if (type != "weapon" || currentSlot < 0 || currentSlot >= kSlotCount) return;
  auto& s = slots[static_cast<size_t>(currentSlot)];
  const int count = static_cast<int>(s.weaponSlotInGame.size());
  // An empty slot has no entry to move to.
  if (count == 0) return;
  // Wraps at the end: with three entries, 2 goes to 0.
  s.currentWeaponInSlot = s.currentWeaponInSlot + 1 >= count ? 0 : s.currentWeaponInSlot + 1;
  ShowScreenImage("weapon");
  SelectWeaponInInventory(currentSlot);
}

void InventoryManager::DownInventoryValue(const std::string& type) {
  if (type != "weapon" || currentSlot < 0 || currentSlot >= kSlotCount) return;
  auto& s = slots[static_cast<size_t>(currentSlot)];
  const int count = static_cast<int>(s.weaponSlotInGame.size());
  if (count == 0) return;
  // Wraps at the start: with three entries, 0 goes to 2. The choice is then reselected, so the
  // change flags match the new entry.
  s.currentWeaponInSlot = s.currentWeaponInSlot - 1 < 0 ? count - 1 : s.currentWeaponInSlot - 1;
  ShowScreenImage("weapon");
  SelectWeaponInInventory(currentSlot);
}

// Scales the direction to length 1 first, so a light tilt picks the same slot as a full one: (0.5,
// 0.5) becomes (0.707, 0.707) and gives slot 2. Neighbouring areas overlap, and the earlier table
// row wins: (0.35, 0.937) fits slots 1 and 2 and gives 1. Reordering the rows therefore moves the
// borders.
int InventoryManager::WheelSlot(float x, float y) {
  static const struct {
    int slot;
    float x, y;
  } table[] = {{1, 0, 1},     {2, 0.707f, 0.707f},   {3, 1, 0},      {4, 0.707f, -0.707f},
               {5, 0, -1},    {6, -0.707f, -0.707f}, {7, -1, 0},     {0, -0.707f, 0.707f}};
  const float len = std::sqrt(x * x + y * y);
  // A centred stick has no direction, and dividing by its zero length would spoil both
  // coordinates.
  if (len <= 0) return -1;
  x /= len;
  y /= len;
  for (const auto& e : table)
    if (std::fabs(x - e.x) <= 0.4f && std::fabs(y - e.y) <= 0.4f) return e.slot;
  return -1;
}

void InventoryManager::InventoryGamepadInputs() {
  if (!Controller || !Controller->projectSettings || !world().input().padConnected()) return;
  const PS& s = *Controller->projectSettings;
  const engine::Vector2 stick = s.GamepadStick(PS::kStickInventory).ReadValue();
  // Tilts up to 0.1 on both axes are treated as rest. The flag also tells SelectWeaponInInventory
  // to leave the old slot's look to DeselectAllSlots.
  gamepadInput = std::fabs(stick.x) > 0.1f || std::fabs(stick.y) > 0.1f;
  if (gamepadInput) {
    const int slot = WheelSlot(stick.x, stick.y);
    // The empty test is needed here too: SelectWeaponInInventory would ignore an empty slot, but
    // DeselectAllSlots would still remove the highlight from the chosen one.
    if (slot != -1 && !slots[static_cast<size_t>(slot)].weaponSlotInGame.empty()) {
      SelectWeaponInInventory(slot);
      DeselectAllSlots(slot);
    }
  }
  // Up and down in the slot: once per push of the movement stick.
  const float v = s.GamepadStick(PS::kStickMove).ReadValue().y;
  // Returning to the centre re-arms the step, and only a nearly full push, 0.9 or more either way,
  // uses it. Between 0.1 and 0.9 nothing changes, so a stick held up moves one entry rather than
  // one per frame.
  if (std::fabs(v) <= 0.1f) {
    canChangeWeaponInSlot = true;
  } else if (canChangeWeaponInSlot && std::fabs(v + 1) <= 0.1f) {
    canChangeWeaponInSlot = false;
    DownInventoryValue("weapon");
  } else if (canChangeWeaponInSlot && std::fabs(v - 1) <= 0.1f) {
    canChangeWeaponInSlot = false;
    UpInventoryValue("weapon");
  }
}

void InventoryManager::DeselectAllSlots(int curSlot) {
  for (int i = 0; i < kSlotCount; ++i)
    if (i != curSlot) SlotLook(i, "norm");
  KitLooks();
}

void InventoryManager::CheckInventoryButtons() {
  InventoryGamepadInputs();
  // (The kit arrows follow the kits' own rules.)
  ScreenArrows();
}

void InventoryManager::ActivateInventory() {
  engine::Log::info("开始");
  // The screen is the UI manager's: a character without one has no screen to open.
  if (!Controller || !Controller->UIManager.object()) return;
  // Opening is refused while aiming through a full-screen picture, while reloading, and until the
  // weapon is fully taken. Ordinary aiming does not prevent it; SwitchOrWait handles that on
  // closing.
  if (WeaponController &&
      ((WeaponController->isAimEnabled && WeaponController->useAimTexture) || WeaponController->isReloadEnabled ||
       !hasWeaponTaken))
    return;
  if (paused(Controller) || inventoryIsOpened || Controller->AdjustmentScene) return;
  // A slot number from outside (the console sets any) is brought back into range, as switching does.
  if (currentSlot < 0 || currentSlot >= kSlotCount) currentSlot = 0;
  // Slot and entry are saved before any selection can change them; DeactivateInventory restores
  // both if the player ends on an empty grenade.
  previousSlot = currentSlot;
  previousWeaponInSlot = slots[static_cast<size_t>(currentSlot)].currentWeaponInSlot;
  inventoryIsOpened = true;
  RefreshButtons();
  CheckInventoryButtons();
  DeselectAllSlots(currentSlot);
  {
    const auto& s = slots[static_cast<size_t>(currentSlot)];
    const int i = s.currentWeaponInSlot;
    // The entry index is checked before use, since the slot may be empty. An empty grenade stays
    // without highlight, while bare hands are highlighted.
    const bool empty = i >= 0 && i < static_cast<int>(s.weaponSlotInGame.size()) &&
                       emptyGrenade(s.weaponSlotInGame[static_cast<size_t>(i)].weapon);
    if (!empty) SlotLook(currentSlot, "high");
  }
  ShowScreenImage("weapon");
  ShowScreenImage("health");
  ShowScreenImage("ammo");
  ShowScreen(true);
  Controller->hasMoveButtonPressed = false;
  // The camera stays paused for as long as the screen is open; DeactivateInventory releases it.
  if (Controller->CameraController) Controller->CameraController->cameraPause = true;
  closeInventory = false;
}

void InventoryManager::DeactivateInventory() {
  if (!Controller || !Controller->UIManager.object() || !inventoryIsOpened) return;
  ShowScreen(false);
  inventoryIsOpened = false;
  if (Controller->CameraController) Controller->CameraController->cameraPause = false;
  if (currentSlot < 0 || currentSlot >= kSlotCount) currentSlot = 0;
  if (previousSlot < 0 || previousSlot >= kSlotCount) previousSlot = currentSlot;
  auto& s = slots[static_cast<size_t>(currentSlot)];
  const bool validEntry = s.currentWeaponInSlot >= 0 && s.currentWeaponInSlot < static_cast<int>(s.weaponSlotInGame.size());
  if (validEntry && emptyGrenade(s.weaponSlotInGame[static_cast<size_t>(s.currentWeaponInSlot)].weapon)) {
    // No grenades left: the choice goes back to what was held.
    SlotLook(currentSlot, "norm");
    currentSlot = previousSlot;
    slots[static_cast<size_t>(currentSlot)].currentWeaponInSlot = previousWeaponInSlot;
    // The restored entry is what was held before, so it must not count as a change and start a
    // switch.
    hasWeaponChanged = false;
  }
  SlotLook(currentSlot, "high");
  KitLooks();
  RefreshButtons();
  // Closing without a new choice leaves the hands as they are.
  if (hasWeaponChanged || hideAllWeapons) SwitchOrWait();
}

// A weapon that is being aimed is not swapped at once: Aim is called and the switch is left to
// SwitchWeaponTimeout. The earlier routine is stopped first, so at most one delayed switch is
// pending.
void InventoryManager::SwitchOrWait() {
  if (WeaponController && WeaponController->isAimEnabled) {
    WeaponController->Aim(true, false, false);
    stopRoutine(switchRoutine_);
    switchRoutine_ = startRoutine(SwitchWeaponTimeout());
    return;
  }
  ChooseWeapon();
}

void InventoryManager::InventoryScreenInput() {
  if (!Controller || !Controller->UIManager.object() || !Controller->projectSettings) return;
  const PS& s = *Controller->projectSettings;
  const bool phone = world().platform() == engine::Platform::Phone || s.mobileDebug;
  if (!phone) {
    const bool pressed = WeaponInput::keyPressed(s, PS::kKeyInventory) || WeaponInput::padPressed(s, PS::kPadInventory, Controller.get());
    const bool held = WeaponInput::keyHeld(s, PS::kKeyInventory) || WeaponInput::padHeld(s, PS::kPadInventory, Controller.get());
    // With the hold setting the screen follows the button's state, opening and closing as it is
    // pressed and released. Without it, each press goes to UIInventory. In hold mode, disabling
    // the action also closes an open screen, even with the button still down.
    if (s.holdInventoryButton) {
      if (!s.ActionEnabled(PS::kActionInventory)) {
        if (inventoryIsOpened) DeactivateInventory();
      } else if (held && !inventoryIsOpened) {
        ActivateInventory();
      } else if (!held && inventoryIsOpened) {
        DeactivateInventory();
      }
    } else if (pressed && s.ActionEnabled(PS::kActionInventory)) {
      UIInventory();
    }
  } else if (s.holdInventoryButton) {
    if (pressedUIInventoryButton && !inventoryIsOpened) ActivateInventory();
    else if (!pressedUIInventoryButton && inventoryIsOpened) DeactivateInventory();
  }
  if (inventoryIsOpened && !Controller->AdjustmentScene) CheckInventoryButtons();
}

// ---- dropping ----

void InventoryManager::DropWeapon(bool getNewWeapon) {
  // 1.
  if (!WeaponController || !Controller || paused(Controller) || Controller->AdjustmentScene) return;
  if (!canDropWeapon || !hasAnyWeapon || handsOnly()) return;
  if (currentSlot < 0 || currentSlot >= kSlotCount) return;
  auto& slot = slots[static_cast<size_t>(currentSlot)];
  if (slot.weaponSlotInGame.empty()) return;
  Scripts::WeaponController* w = WeaponController;
  // Aiming or reloading stops only a drop that goes on to another weapon; a drop to bare hands
  // goes through.
  if (getNewWeapon && (w->isAimEnabled || w->isReloadEnabled)) return;
  if (!hasWeaponTaken || !w->hasAttack() || w->current().AttackType == TypeOfAttack::Grenade) return;

  // 2.
  if (w->DropWeaponAudio)
    if (auto* source = audioSource()) source->playOneShot(w->DropWeaponAudio);
  // The node and w are kept in locals because the members are cleared just below, before the
  // search for the next weapon compares entries with currentWeapon.
  Node* dropped = &w->node();
  Helper::ChangeLayersRecursively(dropped, "Default");
  WeaponController = nullptr;
  currentWeapon = nullptr;
  w->setEnabled(false);

  // 3. it can be picked up again, where pickups exist
  Described pickup(*dropped, "PickupItem", false);
  if (!pickup.present()) {
    Described added(*dropped, "PickupItem", true);
    if (added.present()) {
      // Stays disabled so the weapon cannot be taken back the moment it leaves the hand; DropLock
      // enables it after a second.
      added.component()->setEnabled(false);
      added.set("type", 2);    // a weapon
      added.set("distance", 10);
      added.set("rotationSpeed", 0.0f);
      added.set("method", 2);  // by touch and by look
      // The pickup counts slots from 1, so slot 0 is written as 1.
      added.set("inventorySlot", currentSlot + 1);
      DropIdMultiplayer = Helper::GenerateRandomString(20);
      added.set("pickUpId", DropIdMultiplayer);
    }
  }

  // 4. thrown forward
  const bool firstPerson = Controller->TypeOfCamera == CameraType::FirstPerson;
  // First person throws along the camera's view, other cameras along the direction object. If that
  // node is missing, the character's own forward is used. The factor 5 becomes the launch speed.
  Node* along = firstPerson ? Controller->thisCamera.get() : Controller->DirectionObject.get();
  DropDirection = (along ? along->transform().forward() : Controller->transform().forward()) * 5;
  // A trigger would let the weapon fall through the ground; as a solid box it comes to rest.
  // Detaching it next keeps it from following the hand.
  if (auto* box = dropped->get<engine::BoxCollider>()) box->isTrigger = false;
  dropped->setParent(nullptr);
  auto* body = dropped->get<engine::RigidBody>();
  if (!body) body = dropped->add<engine::RigidBody>();
  // A kinematic body ignores gravity and forces, so this has to be off for the throw to take
  // effect.
  body->isKinematic = false;
  body->useGravity = true;
  body->setVelocity(DropDirection);

  // 5. its ammunition kits stay with the character
  const int index = slot.currentWeaponInSlot;
  auto& entry = slot.weaponSlotInGame[static_cast<size_t>(index)];
  // The kits are copied out before the erase, which destroys the entry and leaves the reference to
  // it invalid.
  ReserveAmmo.insert(ReserveAmmo.end(), entry.WeaponAmmoKits.begin(), entry.WeaponAmmoKits.end());
  slot.weaponSlotInGame.erase(slot.weaponSlotInGame.begin() + index);
  // The slot's choice stays inside what is left of it.
  const int left = static_cast<int>(slot.weaponSlotInGame.size());
  // Dropping entry 2 of three leaves two, so the index becomes 1. Dropping entry 0 keeps 0, which
  // now names the entry that followed. An emptied slot gets 0.
  if (slot.currentWeaponInSlot >= left) slot.currentWeaponInSlot = left > 0 ? left - 1 : 0;
  hasAnyWeapon = false;

  // 6. what the hands hold next
  if (getNewWeapon) {
    if (slot.weaponSlotInGame.empty()) {
      FindWeapon(true);
    } else {
      // The same slot is searched first, starting at the dropped entry's old index, where the
      // following entry has moved up. Only when it offers nothing does FindWeapon go through the
      // other slots.
      const int next = CharacterHelper::FindWeapon(slots, currentSlot, index, true);
      if (next == -1) {
        FindWeapon(true);
      } else {
        slot.currentWeaponInSlot = next;
        if (slot.weaponSlotInGame[static_cast<size_t>(next)].fistAttack) ActivateHandsOnlyMode();
        else ActivateWeapon(currentSlot, false);
      }
    }
  } else {
    ActivateHandsOnlyMode();
  }

  // 7. no second drop, and no pick-up of this one, within a second
  canDropWeapon = false;
  stopRoutine(dropRoutine_);
  dropRoutine_ = startRoutine(DropLock(dropped));
}

// The reference is a by-value parameter, so the coroutine keeps its own copy across the wait. The
// weapon may be destroyed within that second, hence the test before its pickup is enabled.
// Dropping is allowed again either way.
engine::Routine InventoryManager::DropLock(engine::Ref<Node> dropped) {
  co_await engine::WaitSeconds{1};
  dropRoutine_ = 0;
  if (dropped)
    if (engine::Component* pickup = dropped->getByTypeName("PickupItem")) pickup->setEnabled(true);
  canDropWeapon = true;
}

}  // namespace Brantwell::QFX::Scripts
