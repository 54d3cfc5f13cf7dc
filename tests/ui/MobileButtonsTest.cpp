// Which of the phone's buttons show, by platform, weapon, view and screen, and what they do.
#include <gtest/gtest.h>

#include <set>

#include "character/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Ui.h"
#include "support/framework/ShooterScene.h"
#include "ui/UIHelper.h"
#include "ui/UIManager.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using CharacterHelper::CameraType;
using engine::Node;
using U = UIManager;

// Builds a phone UI by hand on top of the shooter scene and checks which buttons are active and
// what they do when clicked. The first fixture hangs a UIManager and its numbered buttons in the
// world and hands the manager to the controller. Tests change shared state such as platform, view,
// pause or settings, refresh the buttons through manage() or a game action, and compare the active
// indices with an expected set. The second fixture adds the HUD ammo line and eight inventory
// slots to the same canvas and reads their text and colours.
class MobileButtonsTest : public testing_support::ShooterTest {
 protected:
  MobileButtonsTest() {
    {
      // The inner braces close this scope before the controller gets the manager, so the tree is
      // complete and its fields are filled by then.
      engine::World::BuildScope scope(world);
      Node* root = world.createNode("UI Manager");
      ui = root->add<UIManager>();
      Node* canvas = world.createNode("Canvas", root);
      engine::uiRectOf(*canvas);
      canvas->add<engine::Canvas>();
      Node* buttons = world.createNode("Mobile Buttons", canvas);
      engine::uiRectOf(*buttons).stretch();
      ui->UIButtonsMainObject = buttons;
      for (int i = 0; i < U::kButtonCount; ++i) {
        if (i == U::kVehicle) continue;  // a slot left empty is skipped
        Node* b = world.createNode("Button " + std::to_string(i), buttons);
        engine::uiRectOf(*b).sizeDelta = {80, 80};
        b->add<engine::Image>();
        // The array index is the button's identity: shown() returns these same indices, which is
        // why its result compares directly with sets of U::k constants.
        ui->uiButtons[static_cast<size_t>(i)] = b->add<engine::Button>();
      }
      ui->moveStick = world.createNode("Move Stick", buttons);
      ui->moveStickOutline = world.createNode("Move Stick Outline", buttons);
    }
    // SetMobileButtons is given only the controller, so this link is how it reaches the buttons
    // under test.
    controller->UIManager = ui;
    world.setPlatform(engine::Platform::Phone);
  }

  // Button 11 (pick up) follows what is offered, not these rules.
  std::set<int> shown() const {
    // Reads each button's own active flag, not its state in the hierarchy, so a hidden parent
    // would not empty the set. The null check covers the vehicle slot, which the constructor
    // leaves empty.
    std::set<int> out;
    for (int i = 0; i < U::kButtonCount; ++i)
      if (engine::Button* b = ui->UiButton(i); b && i != U::kPickUp && b->node().activeSelf()) out.insert(i);
    return out;
  }
  // Refreshes at once, so a test can change a flag and read the result without running a frame.
  void manage() { UIHelper::ManageUIButtons(*controller, *inventory, ui, false); }
  // A pistol in slot 0 and a grenade in slot 7, the pistol held.
  WC* pistolAndGrenade() {
    // The attack type and the ammo are set on the template before AddWeapon, so the weapon in slot
    // 7 already has them when it is first drawn.
    Node* grenade = weaponTemplate("HandGrenade");
    auto& g = grenade->get<WC>()->Attacks[0];
    g.AttackType = WeaponsHelper::TypeOfAttack::Grenade;
    g.curAmmo = g.maxAmmo = g.inventoryAmmo = 3;
    inventory->AddWeapon(*grenade, 7);
    return takeFirst(weaponTemplate("Pistol"), 0);
  }

  UIManager* ui = nullptr;
};

// Holds for one fire mode and a second weapon to switch to. The pick-up button can't appear here
// because shown() leaves it out.
const std::set<int> kPistol = {U::kAim,    U::kReload,     U::kChangeCamera, U::kDropWeapon,
                               U::kAttack, U::kSprint,     U::kCrouch,       U::kJump,
                               U::kPause,  U::kInventory,  U::kWeaponDown,   U::kWeaponUp,
                               U::kChangeMovementType};

TEST_F(MobileButtonsTest, WithThePistolTheRightButtonsShowAndTheGrenadeHidesReloadAndDrop) {
  WC* w = pistolAndGrenade();
  ASSERT_NE(w, nullptr);
  manage();
  EXPECT_EQ(shown(), kPistol);
  EXPECT_TRUE(ui->moveStick->activeSelf());

  inventory->WeaponUp();  // to the grenade
  // Switching takes several frames, so it is polled for up to 120. hasWeaponTaken alone doesn't
  // say which weapon is up, hence the attack type check, and the controller is tested for null
  // before current() is called on it.
  for (int i = 0; i < 120 && !(inventory->hasWeaponTaken && inventory->WeaponController &&
                               inventory->WeaponController->current().AttackType == WeaponsHelper::TypeOfAttack::Grenade);
       ++i)
    frames(1);
  ASSERT_EQ(inventory->WeaponController->current().AttackType, WeaponsHelper::TypeOfAttack::Grenade);
  std::set<int> grenade = kPistol;
  grenade.erase(U::kReload);
  grenade.erase(U::kDropWeapon);
  EXPECT_EQ(shown(), grenade) << "refreshed by the take itself";
}

TEST_F(MobileButtonsTest, OnAComputerNoneShowAndWithTheScreenOpenOnlyTheInventoryButton) {
  pistolAndGrenade();
  world.setPlatform(engine::Platform::Desktop);
  manage();
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(ui->moveStick->activeSelf());
  settings->mobileDebug = true;  // a computer playing as a phone
  manage();
  EXPECT_EQ(shown(), kPistol);
  settings->mobileDebug = false;

  world.setPlatform(engine::Platform::Phone);
  inventory->inventoryIsOpened = true;
  manage();
  EXPECT_EQ(shown(), std::set<int>{U::kInventory});
  EXPECT_FALSE(ui->moveStick->activeSelf());
  // Closing the screen again leaves the pause as the only reason for the buttons to be hidden.
  inventory->inventoryIsOpened = false;
  controller->isPause = true;
  manage();
  EXPECT_TRUE(shown().empty()) << "paused: not even the inventory";
}

TEST_F(MobileButtonsTest, ViewsFireModesAndSwitchedOffActionsDecide) {
  WC* w = pistolAndGrenade();
  // Top-down hides aim and crouch but keeps the movement-type button; first person below brings
  // aim back and drops that button.
  controller->TypeOfCamera = CameraType::TopDown;
  manage();
  EXPECT_FALSE(shown().count(U::kAim));
  EXPECT_FALSE(shown().count(U::kCrouch));
  EXPECT_TRUE(shown().count(U::kChangeMovementType));
  controller->TypeOfCamera = CameraType::FirstPerson;
  manage();
  EXPECT_TRUE(shown().count(U::kAim));
  EXPECT_FALSE(shown().count(U::kChangeMovementType));

  EXPECT_FALSE(shown().count(U::kChangeAttackType)) << "one fire mode";
  // Changed on the held weapon, not on its template, so the next manage() sees it.
  w->current().BulletsSettings[1].Active = true;
  manage();
  EXPECT_TRUE(shown().count(U::kChangeAttackType)) << "both fire modes";

  controller->CameraParameters.activeTD = controller->CameraParameters.activeFP = false;
  settings->ButtonsActivityStatuses[ProjectSettings::kActionJump] = false;
  settings->runWithJoystick = true;
  manage();
  EXPECT_FALSE(shown().count(U::kChangeCamera)) << "one view left";
  EXPECT_FALSE(shown().count(U::kJump));
  EXPECT_FALSE(shown().count(U::kSprint)) << "sprinting by stick";
  // The two project settings are put back by hand. An ASSERT added above this point would return
  // early on failure and leave them changed.
  settings->ButtonsActivityStatuses[ProjectSettings::kActionJump] = true;
  settings->runWithJoystick = false;
}

TEST_F(MobileButtonsTest, TheWiredButtonsActAndRewiringNeverDoublesAnAction) {
  WC* w = pistolAndGrenade();
  ASSERT_NE(w, nullptr);
  // Wired twice on purpose: the second call must replace the click handlers, not add to them.
  UIHelper::SetMobileButtons(*controller);
  UIHelper::SetMobileButtons(*controller);
  EXPECT_EQ(shown(), kPistol) << "wiring also shows what applies";
  // Below the full 12 rounds, so there is something to reload.
  w->current().curAmmo = 5;
  ui->UiButton(U::kReload)->click();
  frames(1);
  EXPECT_TRUE(w->isReloadEnabled);
  const int before = inventory->currentSlot;
  frames(90);  // the reload ends
  // With only slots 0 and 7 filled, a doubled handler would step from 0 to 7 and back to 0, and
  // the slot would equal the earlier one.
  ui->UiButton(U::kWeaponUp)->click();
  EXPECT_NE(inventory->currentSlot, before) << "one switch";
}


// ---- the HUD line and the inventory screen ----

class InventoryScreenTest : public MobileButtonsTest {
 protected:
  // The base constructor has already run, so the manager and its canvas exist and only the extra
  // pieces are added here.
  InventoryScreenTest() {
    engine::World::BuildScope scope(world);
    Node* canvas = ui->UIButtonsMainObject->parent();
    auto& hud = ui->CharacterUI;
    hud.WeaponAmmo = world.createNode("Weapon Ammo", canvas)->add<engine::Text>();
    hud.WeaponAmmoImagePlaceholder = world.createNode("Weapon Image", canvas)->add<engine::RawImage>();
    auto& inv = hud.Inventory;
    Node* screen = world.createNode("Inventory", canvas);
    inv.MainObject = screen;
    // Index i stands for inventory slot i, so the grenade in slot 7 is drawn by the last entry.
    for (size_t i = 0; i < 8; ++i) {
      Node* b = world.createNode("Slot " + std::to_string(i), screen);
      b->add<engine::Image>();
      inv.WeaponsButtons[i] = b->add<engine::Button>();
      inv.WeaponImagePlaceholder[i] = world.createNode("Image", b)->add<engine::RawImage>();
      inv.WeaponAmmoText[i] = world.createNode("Ammo", b)->add<engine::Text>();
    }
    // Starts hidden, so finding it active later shows that ActivateInventory opened it.
    screen->setActive(false);
  }
  std::string hudText() const { return ui->CharacterUI.WeaponAmmo->text; }
};

TEST_F(InventoryScreenTest, TheHudLineReadsLoadedAndSpareInWhiteAndASingleNumberForGrenades) {
  WC* w = pistolAndGrenade();
  ASSERT_NE(w, nullptr);
  w->weaponImage = engine::Texture2D::solid(2, 2, engine::Color::red());
  frames(1);
  EXPECT_EQ(hudText(), "12/24");
  EXPECT_EQ(ui->CharacterUI.WeaponAmmo->color, engine::Color::white());
  EXPECT_EQ(ui->CharacterUI.WeaponAmmoImagePlaceholder->texture, w->weaponImage);
  // Both counts go to zero, so no spare round is left to load.
  w->current().curAmmo = 0;
  w->current().inventoryAmmo = 0;
  frames(1);
  EXPECT_EQ(hudText(), "0/0");
  EXPECT_EQ(ui->CharacterUI.WeaponAmmo->color, engine::Color::red());
  inventory->WeaponUp();
  for (int i = 0; i < 120 && !inventory->hasWeaponTaken; ++i) frames(1);
  // One more frame after the take, so that the line is written for the grenade.
  frames(1);
  EXPECT_EQ(hudText(), "3");
}

TEST_F(InventoryScreenTest, TheScreenOpensWithItsSlotsDrawnAndOnlyItsButtonOnThePhone) {
  Node* knife = weaponTemplate("Knife");
  knife->get<WC>()->current().AttackType = WeaponsHelper::TypeOfAttack::Melee;
  knife->get<WC>()->weaponImage = engine::Texture2D::solid(2, 2, engine::Color::blue());
  // The weapons end up in slots 0, 2 and 7, which leaves slot 3 as the empty one to check.
  inventory->AddWeapon(*knife, 2);
  WC* w = pistolAndGrenade();
  ASSERT_NE(w, nullptr);
  inventory->ActivateInventory();
  auto& inv = ui->CharacterUI.Inventory;
  EXPECT_TRUE(inv.MainObject->activeInHierarchy());
  EXPECT_EQ(shown(), std::set<int>{U::kInventory});
  EXPECT_FALSE(inv.WeaponsButtons[3]->interactable) << "slot 3 is empty";
  // An empty slot's picture is hidden by zero alpha, while its text is hidden by switching off the
  // node.
  EXPECT_EQ(inv.WeaponImagePlaceholder[3]->color.a, 0);
  EXPECT_FALSE(inv.WeaponAmmoText[3]->node().activeSelf());
  EXPECT_TRUE(inv.WeaponsButtons[2]->interactable);
  EXPECT_EQ(inv.WeaponAmmoText[2]->text, "Knife") << "a melee weapon shows its name";
  EXPECT_EQ(inv.WeaponImagePlaceholder[2]->color.a, 1);
  EXPECT_EQ(inv.WeaponAmmoText[0]->text, "12/24");
  EXPECT_EQ(inv.WeaponAmmoText[7]->text, "3");
  // No manage() follows: closing the screen must itself bring the buttons back.
  inventory->DeactivateInventory();
  EXPECT_FALSE(inv.MainObject->activeInHierarchy());
  EXPECT_EQ(shown(), kPistol);
}

}  // namespace
