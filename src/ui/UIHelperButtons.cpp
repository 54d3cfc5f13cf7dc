// The phone's on-screen buttons: wiring them once at start, and showing exactly those that may
// be pressed whenever the character's state changes what that is.
#include "character/Controller.h"
#include "character/ProjectSettings.h"
#include "common/Helper.h"
#include "engine/core/World.h"
#include "engine/ui/Control.h"
#include "inventory/InventoryManager.h"
#include "ui/UIHelper.h"
#include "ui/UIManager.h"
#include "weapons/WeaponController.h"

namespace Brantwell::QFX::Scripts::UIHelper {

using CharacterHelper::CameraType;
using PS = ProjectSettings;
using WeaponsHelper::TypeOfAttack;

void SetMobileButtons(Controller& controller) {
  UIManager* ui = controller.UIManager;
  InventoryManager* inventory = controller.inventoryManager;
  // Both are needed below, since the wiring and the button update take the inventory by reference.
  if (!ui || !inventory) return;
  Helper::AddButtonsEvents(ui->uiButtons, *inventory, controller);
  // (Button 9 pauses through the framework's game manager, in scenes that have one; this game's
  // level manager has a pause button of its own.)
  ManageUIButtons(controller, *inventory, ui, controller.CharacterSync.object() != nullptr);
}

// Works everything out afresh from the current state and keeps nothing between calls, so it can be
// called again after any change and in any order with other updates.
void ManageUIButtons(Controller& controller, InventoryManager& manager, UIManager* uiManager, bool) {
  if (!uiManager) return;
  const ProjectSettings* settings = controller.projectSettings.get();
  const bool mobile = IsMobile(controller.world(), settings);
  // Without settings no action counts as enabled, which hides every button; the movement stick
  // does not ask for an action and still follows free.
  auto action = [settings](int k) { return settings && settings->ActionEnabled(k); };
  const bool paused = controller.isPause;
  // The common condition of nearly all controls: a phone, the inventory closed, the game not
  // paused and the character not in a car.
  const bool free = mobile && !manager.inventoryIsOpened && !paused && !controller.inCar;

  const WeaponController* weapon = manager.WeaponController;
  const bool attack = weapon && weapon->hasAttack();
  // Bullets is only a filler when there is no attack. Conditions below that read type also require
  // attack, so the filler never decides anything.
  const TypeOfAttack type = attack ? weapon->current().AttackType : TypeOfAttack::Bullets;
  const bool anyWeapon = manager.allWeaponsCount > 0;
  bool slotHoldsWeapon = false;
  if (manager.currentSlot >= 0 && manager.currentSlot < static_cast<int>(manager.slots.size())) {
    const auto& slot = manager.slots[static_cast<size_t>(manager.currentSlot)];
    // The index is checked before use because the slot may be empty or have nothing selected. Bare
    // fists count as no weapon, so they can be neither reloaded nor dropped.
    const int i = slot.currentWeaponInSlot;
    slotHoldsWeapon = i >= 0 && i < static_cast<int>(slot.weaponSlotInGame.size()) &&
                      !slot.weaponSlotInGame[static_cast<size_t>(i)].fistAttack;
  }
  const auto& view = controller.TypeOfCamera;
  const auto& p = controller.CameraParameters;
  const int views = (p.activeFP ? 1 : 0) + (p.activeTP ? 1 : 0) + (p.activeTD ? 1 : 0);
  // There is something to switch between with two or more attacks, or with a single Bullets attack
  // whose first two bullet settings are both active. One Bullets attack with only the first
  // setting active gives false.
  bool attackTypes = false;
  if (weapon) {
    const auto& attacks = weapon->Attacks;
    attackTypes = attacks.size() >= 2 ||
                  (attacks.size() == 1 && attacks[0].AttackType == TypeOfAttack::Bullets &&
                   attacks[0].BulletsSettings.size() >= 2 && attacks[0].BulletsSettings[0].Active &&
                   attacks[0].BulletsSettings[1].Active);
  }

  // The stick and its outline switch together; if either is missing, the other is left alone.
  if (uiManager->moveStick && uiManager->moveStickOutline) {
    uiManager->moveStick->setActive(free);
    uiManager->moveStickOutline->setActive(free);
  }
  // Skips buttons the UI does not have, and touches a node only when its own flag really differs.
  auto show = [uiManager](int index, bool on) {
    if (engine::Button* b = uiManager->UiButton(index))
      if (b->node().activeSelf() != on) b->node().setActive(on);
  };
  using U = UIManager;
  show(U::kAim, free && action(PS::kActionAim) && weapon && weapon->activeAimMode && view != CameraType::TopDown);
  show(U::kReload, free && action(PS::kActionReload) && anyWeapon && slotHoldsWeapon && attack &&
                       type != TypeOfAttack::Grenade && type != TypeOfAttack::Melee);
  // Changing the view needs a second one to go to: first and third person active give 1 + 1 = 2
  // and show the button, a single active view hides it.
  show(U::kChangeCamera, free && action(PS::kActionChangeView) && views >= 2);
  show(U::kChangeAttackType, free && action(PS::kActionChangeAttackType) && weapon && attackTypes);
  show(U::kDropWeapon, free && action(PS::kActionDropWeapon) && slotHoldsWeapon && attack && type != TypeOfAttack::Grenade);
  // Fists are enough to attack without any weapon. An attack that fires by itself needs no button,
  // so autoAttack hides it.
  show(U::kAttack, free && action(PS::kActionAttack) && (anyWeapon || manager.HasFistAttack) &&
                       (!weapon || !attack || !weapon->current().autoAttack));
  // When the stick itself drives running, a separate sprint button is not shown.
  show(U::kSprint, free && action(PS::kActionSprint) && !(settings && settings->runWithJoystick));
  show(U::kCrouch, free && action(PS::kActionCrouch) && view != CameraType::TopDown);
  show(U::kJump, free && action(PS::kActionJump));
  show(U::kPause, mobile && !paused && !controller.inCar && !manager.inventoryIsOpened && action(PS::kActionPause));
  // Unlike the others this does not test inventoryIsOpened, so the button stays up while the
  // inventory screen is open.
  show(U::kInventory, mobile && !controller.inCar && !paused && action(PS::kActionInventory));
  show(U::kSwitchCharacter, false);
  // Both arrows share one condition: with a single weapon there is nothing to step to.
  const bool switching = free && action(PS::kActionChangeWeapon) && manager.allWeaponsCount > 1;
  show(U::kWeaponDown, switching);
  show(U::kWeaponUp, switching);
  show(U::kChangeMovementType, free && action(PS::kActionChangeMovementType) && view != CameraType::FirstPerson);
}

}  // namespace Brantwell::QFX::Scripts::UIHelper
