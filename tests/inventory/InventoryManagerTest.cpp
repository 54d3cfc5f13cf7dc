/*
 * Checks the inventory by calling its methods and feeding keys to a simulated character, then
 * reading back the slots, the held weapon and the animator's flags. The first fixture puts the
 * component on a bare node and runs no frames, so its tests see what AddWeapon does by itself. The
 * second adds a whole character, which takes its first weapon only once frames run. There, start()
 * fills the slots and waits until the weapon may attack, and next() or previous() makes one
 * finished switch. A test that presses a key without that wait is looking at the state in the
 * middle of a take.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "inventory/InventoryManager.h"
#include "support/TestWorld.h"

namespace {

using Brantwell::QFX::Scripts::InventoryManager;

class InventoryManagerTest : public testing_support::WorldTest {
 protected:
  InventoryManagerTest() {
    inventory = world.createNode("Player")->add<InventoryManager>();
    rifle = world.createTemplate("Rifle");
    // The child node lets a test tell a deep copy from a copy of the root alone.
    world.createNode("Magazine", rifle);
  }
  InventoryManager* inventory;
  engine::Node* rifle;
};

TEST_F(InventoryManagerTest, AddWeaponAppendsACopyNamedLikeItsTemplate) {
  inventory->AddWeapon(*rifle, 3);
  inventory->AddWeapon(*rifle, 3);
  const auto& slot = inventory->slots[3];
  ASSERT_EQ(slot.weaponSlotInGame.size(), 2u);
  engine::Node* first = slot.weaponSlotInGame[0].weapon;
  engine::Node* second = slot.weaponSlotInGame[1].weapon;
  EXPECT_NE(first, second);
  EXPECT_NE(first, rifle);
  EXPECT_EQ(first->name, "Rifle");
  EXPECT_EQ(first->parent(), &inventory->node());
  EXPECT_NE(first->transform().find("Magazine"), nullptr);  // a deep copy
  EXPECT_FALSE(slot.weaponSlotInGame[0].fistAttack);
  // Adding a second weapon leaves the slot's choice on the first one, index 0.
  EXPECT_EQ(slot.currentWeaponInSlot, 0);
  EXPECT_TRUE(inventory->hasAnyWeapon);
  EXPECT_EQ(inventory->allWeaponsCount, 2);
  // Slot 3 is left out of the list, so the other seven of the eight slots are shown to be
  // untouched.
  for (int other : {0, 1, 2, 4, 5, 6, 7}) EXPECT_TRUE(inventory->slots[static_cast<size_t>(other)].weaponSlotInGame.empty());
}

TEST_F(InventoryManagerTest, SlotsOutsideZeroToSevenAreAFault) {
  // -1 and 8 sit right beside the valid range 0 to 7. The checks after the loop show that a
  // refused call changes neither the count nor the flag.
  for (int bad : {-1, 8, 100}) EXPECT_THROW(inventory->AddWeapon(*rifle, bad), std::out_of_range) << bad;
  EXPECT_EQ(inventory->allWeaponsCount, 0);
  EXPECT_FALSE(inventory->hasAnyWeapon);
}

TEST_F(InventoryManagerTest, ACopyOfTheCharacterPointsAtItsOwnWeapons) {
  inventory->AddWeapon(*rifle, 0);
  // The entries hold node pointers, so copying the character has to redirect them to the copied
  // children. Otherwise the copy would hold the original's rifle, whose parent is the original
  // node.
  engine::Node* copy = world.instantiate(inventory->node());
  auto* copied = copy->get<InventoryManager>();
  engine::Node* held = copied->slots[0].weaponSlotInGame[0].weapon;
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->parent(), copy);
}

}  // namespace

// ---- slots, taking, switching, dropping, on a character ----

#include "engine/anim/AnimController.h"
#include "support/framework/ShooterScene.h"

namespace {

using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::WeaponController;
using Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;
using engine::Key;
using engine::Node;

class InventoryTest : public testing_support::ShooterTest {
 protected:
  // Set before the first frame, because the camera type decides at which hand weight a weapon
  // counts as taken, and untilReady() waits for that.
  InventoryTest() { controller->TypeOfCamera = CameraType::FirstPerson; }
  // The game's start: pistol in 0, the grenade in 7, bought weapons between.
  void start(std::initializer_list<int> bought = {}) {
    inventory->AddWeapon(*weaponTemplate("Pistol"), 0);
    // The template is edited before AddWeapon, since the slot receives a copy and not this node.
    Node* grenade = weaponTemplate("HandGrenade");
    auto& g = grenade->get<WC>()->Attacks[0];
    g.AttackType = TypeOfAttack::Grenade;
    g.inventoryAmmo = 3;
    inventory->AddWeapon(*grenade, 7);
    // The slot number goes into the name, so held() reading "Gun2" also proves which slot was
    // chosen.
    for (int slot : bought) inventory->AddWeapon(*weaponTemplate("Gun" + std::to_string(slot)), slot);
    untilReady();
  }
  std::string held() const { return inventory->currentWeapon ? inventory->currentWeapon->name : "hands"; }
  // Reads each weapon's own active flag, so the state of its parents plays no part. Entries
  // without a node count as inactive.
  int activeWeapons() const {
    int n = 0;
    for (const auto& s : inventory->slots)
      for (const auto& e : s.weaponSlotInGame) n += e.weapon && e.weapon->activeSelf();
    return n;
  }
  void next() {
    // The wait matters: a key pressed while the take is still running is ignored, and the next
    // step of a test would be lost.
    tap(Key::E);
    untilReady();
  }
  void previous() {
    tap(Key::Q);
    untilReady();
  }
};

TEST_F(InventoryTest, CopiesStartPutAwayAndOnlyTheTakenWeaponIsActive) {
  inventory->AddWeapon(*weaponTemplate("Pistol"), 0);
  inventory->AddWeapon(*weaponTemplate("HandGrenade"), 7);
  EXPECT_EQ(activeWeapons(), 0);
  untilReady();  // the character starts and takes the first
  EXPECT_EQ(held(), "Pistol");
  EXPECT_EQ(activeWeapons(), 1);
  EXPECT_EQ(inventory->currentSlot, 0);
  EXPECT_TRUE(inventory->hasAnyWeapon);
  EXPECT_EQ(inventory->WeaponController->Controller.get(), controller);
  EXPECT_EQ(inventory->AmmoText(), "12/24");
}

TEST_F(InventoryTest, NextAndPreviousCycleTheOwnedSlotsSkippingEmptyOnes) {
  // The owned slots are 0, 2, 4 and 7, with 0 held. Forward gives 2, 4, 7 and wraps to 0; backward
  // gives 7, 4, 2 and 0.
  start({2, 4});
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    next();
    order.push_back(held());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Gun2", "Gun4", "HandGrenade", "Pistol"}));
  order.clear();
  for (int i = 0; i < 4; ++i) {
    previous();
    order.push_back(held());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"HandGrenade", "Gun4", "Gun2", "Pistol"}));
  EXPECT_EQ(activeWeapons(), 1);
}

TEST_F(InventoryTest, ASlotWithTwoWeaponsIsSteppedThroughAndEnteredBackwardsAtItsLast) {
  start();
  // Slot 0 now lists Pistol, then Revolver. Next moves inside the slot before it leaves for slot
  // 7, and coming back from 7 lands on index 1.
  inventory->AddWeapon(*weaponTemplate("Revolver"), 0);
  next();
  EXPECT_EQ(held(), "Revolver");
  next();
  EXPECT_EQ(held(), "HandGrenade");
  previous();
  EXPECT_EQ(held(), "Revolver") << "backwards a slot is entered at its last entry";
}

TEST_F(InventoryTest, SwitchingWaitsForTheTakeAndForTheAttack) {
  start({1});
  next();
  ASSERT_EQ(held(), "Gun1");
  // From slot 1 the first press leads to slot 7. If the second counted too, it would wrap to slot
  // 0 and show the Pistol.
  tap(Key::E);  // the take has just begun
  tap(Key::E);
  EXPECT_EQ(held(), "HandGrenade") << "one switch: the second press came during the take";
  untilReady();
  // The flag is set by hand and no frame runs before WeaponDown, so the animator cannot clear it
  // in between.
  anim->setBool("Attack", true);
  inventory->WeaponDown();
  EXPECT_EQ(held(), "HandGrenade") << "no switch while attacking";
}

TEST_F(InventoryTest, AGrenadeWeaponWithoutGrenadesIsSkipped) {
  start();
  Node* grenade = inventory->slots[7].weaponSlotInGame[0].weapon;
  // Empties the copy in the slot, not the template. The entry stays in its slot, so skipping must
  // depend on ammunition and not on the slot being empty.
  grenade->get<WC>()->Attacks[0].curAmmo = 0;
  next();
  EXPECT_EQ(held(), "hands") << "with the pistol held and no grenades, next finds nothing else";
  next();
  EXPECT_EQ(held(), "Pistol");
  inventory->SelectWeaponInInventory(7);
  EXPECT_FALSE(inventory->hasWeaponChanged) << "an empty grenade cannot be chosen";
}

TEST_F(InventoryTest, ChoosingTheHeldWeaponIsNoChangeAndAnEmptySlotIsIgnored) {
  start({3});
  inventory->SelectWeaponInInventory(0);
  EXPECT_FALSE(inventory->hasWeaponChanged);
  inventory->SelectWeaponInInventory(3);
  EXPECT_TRUE(inventory->hasWeaponChanged);
  EXPECT_EQ(inventory->currentSlot, 3);
  inventory->SelectWeaponInInventory(5);
  EXPECT_EQ(inventory->currentSlot, 3) << "empty slot";
  // Forces the choice onto an empty slot, where stepping either way must leave the index at 0
  // instead of moving it to 1 or -1.
  inventory->currentSlot = 5;
  inventory->UpInventoryValue("weapon");
  inventory->DownInventoryValue("weapon");
  EXPECT_EQ(inventory->slots[5].currentWeaponInSlot, 0);
}

TEST_F(InventoryTest, DroppingThrowsTheWeaponTakesTheNextAndLocksForASecond) {
  start({1, 2});
  next();
  ASSERT_EQ(held(), "Gun1");
  // Kept because the inventory lets go of the weapon when it is dropped, while the node lives on
  // without a parent.
  Node* dropped = inventory->currentWeapon;
  tap(Key::G);
  EXPECT_TRUE(inventory->slots[1].weaponSlotInGame.empty());
  EXPECT_EQ(dropped->parent(), nullptr);
  EXPECT_FALSE(dropped->get<WC>()->enabled());
  EXPECT_FALSE(inventory->canDropWeapon);
  untilReady();
  EXPECT_EQ(held(), "Gun2") << "the slot is empty: the next usable slot forward";
  tap(Key::G);
  EXPECT_EQ(held(), "Gun2") << "locked for a second after a drop";
  // The frames run since the drop count towards the second, so 0.6 s more is enough to end the
  // lock.
  seconds(0.6f);
  EXPECT_TRUE(inventory->canDropWeapon);
  tap(Key::G);
  untilReady();
  EXPECT_EQ(held(), "HandGrenade");
  // The slot of the last drop keeps a valid choice.
  EXPECT_EQ(inventory->slots[2].currentWeaponInSlot, 0);
}

TEST_F(InventoryTest, GrenadesHandsAndUnfinishedTakesCannotBeDropped) {
  start();
  next();
  ASSERT_EQ(held(), "HandGrenade");
  inventory->DropWeapon(true);
  EXPECT_EQ(held(), "HandGrenade");
  next();
  ASSERT_EQ(held(), "Pistol");
  inventory->WeaponUp();  // the take of the grenade begins
  inventory->DropWeapon(true);
  EXPECT_EQ(inventory->slots[7].weaponSlotInGame.size(), 1u);
}

TEST_F(InventoryTest, DroppingTheLastWeaponLeavesBareHandsThatDoNothing) {
  inventory->AddWeapon(*weaponTemplate("Pistol"), 0);
  untilReady();
  inventory->DropWeapon(true);
  EXPECT_EQ(held(), "hands");
  // The index rests at 0 although the list is empty, so code that reads it must check the list
  // first.
  EXPECT_EQ(inventory->slots[0].currentWeaponInSlot, 0);
  EXPECT_TRUE(inventory->handsOnly());
  EXPECT_EQ(inventory->WeaponController.get(), nullptr);
  // Nothing to switch to, reload, change or fire: no fault, nothing happens.
  seconds(1.1f);
  tap(Key::E);
  tap(Key::Q);
  tap(Key::R);
  tap(Key::B);
  tap(Key::Mouse0);
  inventory->UIReload();
  inventory->UIChangeAttackType();
  inventory->UIAttack();
  inventory->UIEndAttack();
  inventory->currentSlot = 3;
  inventory->UpInventoryValue("weapon");
  inventory->DownInventoryValue("weapon");
  inventory->SelectWeaponInInventory(3);
  EXPECT_EQ(held(), "hands");
  // Without a weapon the text is a single space, not an empty string.
  EXPECT_EQ(inventory->AmmoText(), " ");
}

TEST_F(InventoryTest, TheScenesOwnWeaponsAreHandedOutOncePerCharacter) {
  // This entry becomes a weapon when the character starts. With the three added below that makes
  // 4; handing it out twice would leave two entries in slot 2 and a count of 5.
  inventory->slots[2].weaponSlotInInspector = {{weaponTemplate("Listed"), false}};
  inventory->AddWeapon(*weaponTemplate("Pistol"), 0);
  inventory->AddWeapon(*weaponTemplate("SMG"), 1);
  inventory->AddWeapon(*weaponTemplate("Shotgun"), 3);
  frames(1);  // the character starts
  EXPECT_EQ(inventory->slots[2].weaponSlotInGame.size(), 1u);
  EXPECT_EQ(inventory->allWeaponsCount, 4);
}

TEST_F(InventoryTest, TheGamepadWheelPicksASlotByDirection) {
  struct Case {
    float x, y;
    int slot;
  };
  // Slots run clockwise in steps of 45 degrees, with up as 1 and upper left as 0. (0.2, 0.98) is
  // about 11.5 degrees off up, so it still gives 1. (0.3, 0.3) gives 2 like (0.7, 0.7), so this
  // shorter push counts as well, and a centred stick gives -1.
  for (const Case& c : {Case{0, 1, 1}, Case{0.7f, 0.7f, 2}, Case{1, 0, 3}, Case{0.7f, -0.7f, 4}, Case{0, -1, 5},
                        Case{-0.7f, -0.7f, 6}, Case{-1, 0, 7}, Case{-0.7f, 0.7f, 0}, Case{0.2f, 0.98f, 1},
                        Case{0.3f, 0.3f, 2}, Case{0, 0, -1}})
    EXPECT_EQ(Brantwell::QFX::Scripts::InventoryManager::WheelSlot(c.x, c.y), c.slot) << c.x << ", " << c.y;
}

TEST_F(InventoryTest, TheHudTextReadsLoadedReserveANameForMeleeAndOneNumberForGrenades) {
  start();
  EXPECT_EQ(inventory->AmmoText(), "12/24");
  next();
  EXPECT_EQ(inventory->AmmoText(), "3");
  // Changes the held copy in place, so the same weapon now shows its name instead of the count 3.
  inventory->WeaponController->Attacks[0].AttackType = TypeOfAttack::Melee;
  EXPECT_EQ(inventory->AmmoText(), "HandGrenade");
}

// After the take the hands' weight ramps: first person counts the weapon taken at weight 1,
// third person only past 1.9.
TEST_F(InventoryTest, InFirstPersonTheWeaponCountsAsTakenAtHandWeightOne) {
  start();
  anim->setBool("HasWeaponTaken", false);
  // Clearing the flag and the weight restarts the ramp. It must still be below 1 after 0.8 s and
  // have reached it by 1.2 s, stopping at exactly 1.
  inventory->currentIKWeight = 0;
  seconds(0.8f);
  EXPECT_FALSE(anim->getBool("HasWeaponTaken"));
  seconds(0.4f);
  EXPECT_TRUE(anim->getBool("HasWeaponTaken"));
  EXPECT_EQ(inventory->currentIKWeight, 1);
}

TEST_F(InventoryTest, InThirdPersonTheWeaponCountsAsTakenPastHandWeightOnePointNine) {
  // Must come before start(), which already waits for a take under this camera's limit.
  controller->TypeOfCamera = CameraType::ThirdPerson;
  start();
  anim->setBool("HasWeaponTaken", false);
  inventory->currentIKWeight = 0;
  seconds(1.7f);
  EXPECT_FALSE(anim->getBool("HasWeaponTaken"));
  seconds(0.4f);
  EXPECT_TRUE(anim->getBool("HasWeaponTaken"));
}

}  // namespace
