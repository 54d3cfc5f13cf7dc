// Ammunition and reloading: amounts, timing from the clip, refusals, cancelling, automatic
// reload, missing clips and the magazine events.
#include <gtest/gtest.h>

#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "support/framework/ShooterScene.h"

namespace {

using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;
using engine::Key;
using engine::Node;

// Puts the camera in first person for each test and adds the firing helper. The tests drive a
// weapon controller by key taps or direct calls, advance the scene by frames or seconds, then read
// the weapon, the animator flags and the log.
class ReloadTest : public testing_support::ShooterTest {
 protected:
  ReloadTest() { controller->TypeOfCamera = CameraType::FirstPerson; }

  // Sets the rate timer by hand before each shot, so no frames have to pass between shots. The
  // trigger is released once at the end, and the frames that follow must stay, because callers tap
  // reload straight afterwards.
  void fire(WC* w, int shots) {
    for (int i = 0; i < shots; ++i) {
      w->rateOfAttackTimer = 1;
      w->BulletAttack();
    }
    w->Attack(false, WC::Trigger::Single);
    frames(20);  // the upper body leaves "Attack"
  }
};

// With 12 rounds loaded, 5 shots leave 7. A reserve of 24 gives 5 and keeps 19, while a reserve of
// 3 gives all it has and the magazine stops at 10. After 12 shots the magazine takes 12 and leaves
// 12.
TEST_F(ReloadTest, TheReserveRefillsTheMagazineWhenTheClipIsNearlyDone) {
  struct Case {
    float reserve;
    int shots;
    float loaded, left;
  };
  for (const Case& c : {Case{24, 5, 12, 19}, Case{3, 5, 10, 0}, Case{24, 12, 12, 12}}) {
    // Only the first case takes the pistol; later ones reuse the same controller. Both ammo counts
    // are therefore reset below, and each case has to run until its reload is completely over.
    WC* w = inventory->WeaponController ? inventory->WeaponController.get() : takeFirst(weaponTemplate("Pistol"));
    w->current().curAmmo = 12;
    w->current().inventoryAmmo = c.reserve;
    fire(w, c.shots);
    tap(Key::R);
    EXPECT_TRUE(w->isReloadEnabled);
    EXPECT_TRUE(anim->getBool("Reload"));
    seconds(0.6f);  // the clip lasts 1 s: the rounds move at 0.7 s
    EXPECT_EQ(w->current().curAmmo, 12 - c.shots);
    seconds(0.2f);
    EXPECT_FALSE(w->isReloadEnabled);
    EXPECT_EQ(w->current().curAmmo, c.loaded) << c.reserve << " in reserve";
    EXPECT_EQ(w->current().inventoryAmmo, c.left);
    EXPECT_TRUE(anim->getBool("Reload")) << "the animation runs to the clip's end";
    // About 1.1 s after the key press the clip is over, but walking with the weapon is only
    // expected back after the further half second below.
    seconds(0.3f);
    EXPECT_FALSE(anim->getBool("Reload"));
    EXPECT_FALSE(anim->getBool("CanWalkWithWeapon"));
    seconds(0.5f);
    EXPECT_TRUE(anim->getBool("CanWalkWithWeapon"));
    EXPECT_TRUE(log.contains("一个测试"));
  }
}

// Each step leaves a single reason to refuse: first a full magazine, then 10 rounds with no
// reserve, then 10 rounds with 5 in reserve but a grenade attack type.
TEST_F(ReloadTest, AFullWeaponAnEmptyReserveOrAGrenadeDoNotReload) {
  WC* w = takeFirst(weaponTemplate("Pistol"));
  log.clear();
  tap(Key::R);
  EXPECT_FALSE(w->isReloadEnabled) << "full";
  fire(w, 2);
  w->current().inventoryAmmo = 0;
  tap(Key::R);
  EXPECT_FALSE(w->isReloadEnabled) << "no reserve";
  w->current().inventoryAmmo = 5;
  w->current().AttackType = TypeOfAttack::Grenade;
  tap(Key::R);
  EXPECT_FALSE(w->isReloadEnabled) << "grenade";
  // One entry per refused press. Clearing the log after taking the weapon keeps earlier entries
  // out of this count.
  EXPECT_EQ(log.count("加载"), 3);
}

TEST_F(ReloadTest, ASecondPressCancelsAndMovesNothing) {
  WC* w = takeFirst(weaponTemplate("Pistol"));
  fire(w, 4);
  tap(Key::R);
  ASSERT_TRUE(w->isReloadEnabled);
  tap(Key::R);
  EXPECT_FALSE(w->isReloadEnabled);
  EXPECT_FALSE(w->reloadProcessHasBeenStarted);
  EXPECT_TRUE(w->canceledReload);
  EXPECT_FALSE(anim->getBool("Reload"));
  EXPECT_EQ(w->node().parent(), controller->BodyObjects.RightHand.get()) << "back in the right hand";
  // Runs well past the 0.7 s transfer point, so a transfer that survived the cancel would show as
  // 12 and 20 instead of 8 and 24.
  seconds(2);
  EXPECT_EQ(w->current().curAmmo, 8);
  EXPECT_EQ(w->current().inventoryAmmo, 24);
}

TEST_F(ReloadTest, AutomaticReloadRunsOnceEvenWhenReloadIsPressedWhileItWaits) {
  Node* t = weaponTemplate("Pistol");
  t->get<WC>()->autoReload = true;
  WC* w = takeFirst(t);
  // The hands are still travelling, so the automatic reload waits.
  w->setHandsPositionsAim = false;
  fire(w, 12);
  EXPECT_TRUE(w->startAutoReloadProcess);
  EXPECT_FALSE(w->isReloadEnabled);
  tap(Key::R);  // a normal reload starts meanwhile
  EXPECT_TRUE(w->isReloadEnabled);
  w->setHandsPositionsAim = true;
  seconds(3);
  EXPECT_EQ(w->current().curAmmo, 12);
  EXPECT_EQ(w->current().inventoryAmmo, 12);
  // The ammo counts can't reveal a second reload, since a full magazine would take nothing more;
  // only the number of clip plays can.
  EXPECT_EQ(plays(w->node(), reload), 1) << "one reload, not two";
  EXPECT_FALSE(w->startAutoReloadProcess);
}

// No key is pressed here. The 1.5 s must cover both the wait for the upper body and the 0.7 s up
// to the transfer.
TEST_F(ReloadTest, AutomaticReloadStartsByItselfOnceTheUpperBodyIsIdle) {
  Node* t = weaponTemplate("Pistol");
  t->get<WC>()->autoReload = true;
  WC* w = takeFirst(t);
  fire(w, 12);
  seconds(1.5f);
  EXPECT_EQ(w->current().curAmmo, 12);
  EXPECT_EQ(plays(w->node(), reload), 1);
}

// Separates two flags: the key press sets reloadProcessHasBeenStarted at once, while
// isReloadEnabled follows only when the hands are in their aiming position.
TEST_F(ReloadTest, AFirstPersonAimedReloadWaitsForTheHands) {
  WC* w = takeFirst(weaponTemplate("Pistol"));
  frames(90);
  fire(w, 3);
  w->Aim();
  ASSERT_TRUE(w->isAimEnabled);
  w->setHandsPositionsAim = false;
  tap(Key::R);
  EXPECT_TRUE(w->reloadProcessHasBeenStarted);
  EXPECT_FALSE(w->isReloadEnabled);
  w->setHandsPositionsAim = true;
  frames(2);
  EXPECT_TRUE(w->isReloadEnabled);
}

// With no clip, the reload must finish within three frames. Repeating it three times shows that
// the weapon can reload again and that the warning is not repeated; the rounds use 6 of the
// reserve.
TEST_F(ReloadTest, AMissingReloadClipCountsAsNoTimeWithOneWarning) {
  Node* t = weaponTemplate("Pistol");
  t->get<WC>()->Attacks[0].reloadAnimation = nullptr;
  WC* w = takeFirst(t);
  for (int round = 0; round < 3; ++round) {
    fire(w, 2);
    tap(Key::R);
    frames(3);
    EXPECT_FALSE(w->isReloadEnabled) << "never wedged";
    EXPECT_EQ(w->current().curAmmo, 12);
  }
  EXPECT_EQ(log.count("[reload clip]"), 1);
}

TEST_F(ReloadTest, MagazineEventsHideCopyAndDropThroughTheInventory) {
  Node* t = weaponTemplate("RocketLauncher");
  Node* rocket = world.createNode("Rocket", t);
  t->get<WC>()->Attacks[0].magazine = rocket;
  WC* w = takeFirst(t);
  auto& a = w->current();
  // Stops the test here on failure, because element 0 is read below.
  ASSERT_EQ(a.TempMagazine.size(), 1u) << "a loaded copy at enable";
  EXPECT_FALSE(a.magazine->activeSelf());
  EXPECT_TRUE(a.TempMagazine[0]->activeSelf());
  // The events are called by name on the inventory, yet their effect is read from the weapon's
  // current attack. Dropping empties TempMagazine, so the next event has to create a new copy.
  inventory->callMethod("DropMagazine");
  EXPECT_TRUE(a.TempMagazine.empty());
  inventory->callMethod("ChangeMagazineVisibility", std::string("hideAndCreate"));
  EXPECT_EQ(a.TempMagazine.size(), 1u);
  inventory->callMethod("ChangeMagazineVisibility", std::string("show"));
  EXPECT_TRUE(a.magazine->activeSelf());
  // An unknown argument must leave the visibility as the previous call set it.
  inventory->callMethod("ChangeMagazineVisibility", std::string("nonsense"));
  EXPECT_TRUE(a.magazine->activeSelf());
  const float before = a.curAmmo;
  inventory->callMethod("AddBullet");
  EXPECT_EQ(a.curAmmo, before + 1);
}

}  // namespace

namespace {

class MissingClipTest : public testing_support::ShooterTest {
 protected:
  MissingClipTest() { controller->TypeOfCamera = Brantwell::QFX::Scripts::CharacterHelper::CameraType::FirstPerson; }
};

TEST_F(MissingClipTest, AMissingTakeMeleeOrThrowClipCountsAsNoTimeWithOneWarningEach) {
  using Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;
  Node* t = weaponTemplate("Knife");
  auto* tw = t->get<WC>();
  tw->weaponAnimations.take = nullptr;
  tw->Attacks[0].AttackType = TypeOfAttack::Melee;
  tw->Attacks[0].fpAttacks = {nullptr, nullptr};
  // The second attack starts as a copy of the first, so it inherits the null clips; only its type
  // and ammo are changed afterwards.
  tw->Attacks.push_back(tw->Attacks[0]);
  tw->Attacks[1].AttackType = TypeOfAttack::Grenade;
  tw->Attacks[1].inventoryAmmo = 2;
  WC* w = takeFirst(t);
  ASSERT_NE(w, nullptr) << "the take without its clip still ends";
  EXPECT_TRUE(w->canAttack);
  // Three swings against one expected warning show that the message is not logged per swing.
  for (int i = 0; i < 3; ++i) {
    w->rateOfAttackTimer = 1;
    w->MeleeAttack();
    frames(2);
    w->Attack(false, WC::Trigger::Single);
    EXPECT_FALSE(w->meleeTimerRunning()) << "a swing without a clip ends at once";
  }
  // Moves from the melee entry to the grenade entry; the two throws below match the 2 grenades
  // given to it.
  w->ChangeAttack();
  ASSERT_EQ(w->current().AttackType, TypeOfAttack::Grenade);
  for (int i = 0; i < 2; ++i) {
    w->rateOfAttackTimer = 5;
    w->ThrowGrenade(false);
    frames(2);
  }
  EXPECT_EQ(log.count("[take clip]"), 1);
  EXPECT_EQ(log.count("[melee attack clip]"), 1);
  EXPECT_EQ(log.count("[grenade throw clip]"), 1);
}

}  // namespace
