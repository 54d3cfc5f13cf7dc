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
  EXPECT_EQ(slot.currentWeaponInSlot, 0);
  EXPECT_TRUE(inventory->hasAnyWeapon);
  EXPECT_EQ(inventory->allWeaponsCount, 2);
  for (int other : {0, 1, 2, 4, 5, 6, 7}) EXPECT_TRUE(inventory->slots[static_cast<size_t>(other)].weaponSlotInGame.empty());
}

TEST_F(InventoryManagerTest, SlotsOutsideZeroToSevenAreAFault) {
  for (int bad : {-1, 8, 100}) EXPECT_THROW(inventory->AddWeapon(*rifle, bad), std::out_of_range) << bad;
  EXPECT_EQ(inventory->allWeaponsCount, 0);
  EXPECT_FALSE(inventory->hasAnyWeapon);
}

TEST_F(InventoryManagerTest, ACopyOfTheCharacterPointsAtItsOwnWeapons) {
  inventory->AddWeapon(*rifle, 0);
  engine::Node* copy = world.instantiate(inventory->node());
  auto* copied = copy->get<InventoryManager>();
  engine::Node* held = copied->slots[0].weaponSlotInGame[0].weapon;
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->parent(), copy);
}

}  // namespace
