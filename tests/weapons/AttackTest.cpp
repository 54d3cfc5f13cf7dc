// Attack dispatch: the rate limit, the empty click, fire modes, scatter, pellets, the game's
// targets, the aim-before-attack wait and the minigun.
#include <gtest/gtest.h>

#include <cmath>

#include "character/InputHelper.h"
#include "character/ProjectSettings.h"
#include "engine/anim/AnimController.h"
#include "engine/core/World.h"
#include "support/framework/ShooterScene.h"

namespace {

using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;
using engine::Key;
using engine::Node;
using engine::Vector3;
using testing_support::HitCounter;

// Drives a taken weapon through its attacks in a scene with a target ahead, then checks the rounds
// spent, hits counted, timers and messages. Most tests adjust a weapon template, take it with
// takeFirst and work on the controller that returns. They fire either through input and frames, or
// by setting rateOfAttackTimer past the rate and calling BulletAttack directly. HitCounter records
// what reaches the target's own methods, while gameHits records what the game is told. Changes to
// a template must come before the take; later ones go to the held weapon.
class AttackTest : public testing_support::ShooterTest {
 protected:
  // First person is the default here because in third person the first press also raises the aim,
  // which has a test of its own.
  AttackTest() { controller->TypeOfCamera = CameraType::FirstPerson; }

  // A boss body 10 m ahead, as the game names it.
  HitCounter* trainBody() {
    Node* body = wall("TrainBody", {0, 1.6f, 10}, {4, 4, 1});
    // The new collider must be known to the physics before a shot is traced, and tests may fire
    // without running a frame first.
    syncPhysics();
    return body->add<HitCounter>();
  }
};

// The obstacle probe hangs from the upper body. The weapon hangs from it too (through a turned,
// unevenly scaled shoulder, as in a hand) or straight from the character; either way the probe
// sits on the muzzle, facing its way, frame after frame as the arm moves.
class ObstacleProbe : public AttackTest, public testing::WithParamInterface<bool> {};

TEST_P(ObstacleProbe, RidesAtTheMuzzleWhereverTheWeaponHangs) {
  // Both cases share one setup; only the weapon's parent differs.
  const bool underUpperBody = GetParam();
  Node* spine = world.createNode("Spine", player);
  spine->transform().setLocalPosition({0, 1.1f, 0});
  spine->transform().setLocalEulerAngles({5, 20, -3});
  Node* shoulder = world.createNode("Shoulder", spine);
  shoulder->transform().setLocalPosition({0.2f, 0.3f, 0});
  shoulder->transform().setLocalScale({1.2f, 0.9f, 1.1f});
  // Set before the take, because the probe is expected to hang from this node as soon as the
  // weapon is held.
  controller->BodyObjects.TopBody = spine;
  WC* w = takeFirst(weaponTemplate("Rifle"));
  ASSERT_NE(w, nullptr);
  Node* probe = controller->ColliderToObjectsDetection.get();
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->parent(), spine);
  ASSERT_TRUE(w->setHandsPositionsObjectDetection);
  if (underUpperBody) w->node().setParent(shoulder);
  // Each turn moves the arm again, so a probe placed only once would be left behind in the case
  // where the weapon hangs from the shoulder.
  for (const float turn : {-10.0f, 25.0f, 60.0f}) {
    shoulder->transform().setLocalEulerAngles({turn, 30, 15});
    frames(1);
    const engine::Transform& muzzle = w->current().AttackSpawnPoint->transform();
    EXPECT_NEAR(Vector3::distance(probe->transform().position(), muzzle.position()), 0, 1e-4f) << turn;
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared: 1 means the same facing.
    EXPECT_NEAR(std::fabs(engine::Quaternion::dot(probe->transform().rotation(), muzzle.rotation())), 1, 1e-5f) << turn;
  }
}

INSTANTIATE_TEST_SUITE_P(WeaponUnderTheUpperBodyOrNot, ObstacleProbe, testing::Bool());

TEST_F(AttackTest, TheRateLimitIsStrictlyGreater) {
  // The template's two numbers are the damage, 10, and the rate, 0.5 s between shots.
  WC* w = takeFirst(weaponTemplate("Pistol", 10, 0.5f));
  ASSERT_NE(w, nullptr);
  const float before = w->current().curAmmo;
  // The timer is set by hand to hit the boundary exactly, which running frames could not
  // guarantee.
  w->rateOfAttackTimer = w->current().RateOfAttack;
  w->BulletAttack();
  EXPECT_EQ(w->current().curAmmo, before) << "at exactly the rate, nothing fires";
  w->rateOfAttackTimer = w->current().RateOfAttack + 0.001f;
  w->BulletAttack();
  EXPECT_EQ(w->current().curAmmo, before - 1);
  // A shot restarts the wait; the refused attempt above must not spend a round.
  EXPECT_EQ(w->rateOfAttackTimer, 0);
}

TEST_F(AttackTest, SingleShotsFireOncePerPressAndSpendOneRoundEach) {
  HitCounter* boss = trainBody();
  WC* w = takeFirst(weaponTemplate("Pistol", 12, 0.1f));
  hold(Key::Mouse0, true);
  // The hold lasts well past the 0.1 s rate, so it is the fire mode and not the rate limit that
  // keeps it to one round.
  frames(30);  // holding a single-shot weapon fires once
  hold(Key::Mouse0, false);
  EXPECT_EQ(w->current().curAmmo, 11);
  EXPECT_EQ(boss->bodyHits, 1);
  EXPECT_EQ(boss->lastDamage, 12);
  frames(10);
  tap(Key::Mouse0);
  EXPECT_EQ(w->current().curAmmo, 10);
  EXPECT_EQ(boss->bodyHits, 2);
}

TEST_F(AttackTest, AGamepadFiresAndReloadsAndDoesNothingOnceUnplugged) {
  using G = Brantwell::QFX::Scripts::InputHelper::GamepadButtons;
  using PS = Brantwell::QFX::Scripts::ProjectSettings;
  using engine::PadButton;
  auto& g = settings->gamepadButtonsInProjectSettings;
  // The choices are stored before InitializeGamepadButtons runs, since settings is all that call
  // is given.
  g[PS::kPadAttack] = G::SouthButton;
  g[PS::kPadReload] = G::WestButton;
  HitCounter* boss = trainBody();
  WC* w = takeFirst(weaponTemplate("Pistol", 12, 0.1f));
  w->current().inventoryAmmo = 24;
  engine::Input& in = world.input();
  in.feedPadConnected("Pad");
  frames(1);
  Brantwell::QFX::Scripts::InputHelper::InitializeGamepadButtons(*settings);
  // One frame down, then ten frames up, so the next press counts as a new one and the rate limit
  // has passed.
  auto press = [&](PadButton b) {
    in.feedPadButton(b, true);
    frames(1);
    in.feedPadButton(b, false);
    frames(10);
  };
  press(PadButton::SouthButton);
  EXPECT_EQ(w->current().curAmmo, 11);
  EXPECT_EQ(boss->bodyHits, 1);
  // One of the 12 rounds is gone and 24 are spare, so a reload has both room and rounds, and
  // brings the count back to 12.
  press(PadButton::WestButton);
  EXPECT_TRUE(w->isReloadEnabled);
  frames(120);  // the reload clip is 1 s
  EXPECT_FALSE(w->isReloadEnabled);
  const auto loaded = w->current().curAmmo;
  EXPECT_EQ(loaded, 12);

  // Unplugged, the pad's buttons are no one's: no shot, no reload.
  in.feedPadDisconnected();
  // Gives the game a frame to notice that the pad is gone before its buttons are pressed again.
  frames(1);
  press(PadButton::SouthButton);
  EXPECT_EQ(w->current().curAmmo, loaded);
  EXPECT_EQ(boss->bodyHits, 1);
  // Leaves room in the magazine, so the missing reload can only be due to the unplugged pad.
  w->current().curAmmo = 5;
  press(PadButton::WestButton);
  EXPECT_FALSE(w->isReloadEnabled);
}

TEST_F(AttackTest, TheEmptyClickPlaysOncePerPress) {
  Node* t = weaponTemplate("SMG");
  auto& a = t->get<WC>()->Attacks[0];
  // Automatic fire keeps trying to shoot while the trigger is held, which makes it the harder case
  // for a single click.
  a.BulletsSettings[1].Active = true;
  a.bulletTypeInspectorTab = 1;  // starts in automatic fire
  WC* w = takeFirst(t);
  ASSERT_EQ(w->current().currentBulletType, 1);
  w->current().curAmmo = 0;
  // With spare rounds left, an empty magazine could be refilled; at zero only the click remains.
  w->current().inventoryAmmo = 0;
  hold(Key::Mouse0, true);
  frames(20);
  EXPECT_EQ(plays(w->node(), empty), 1);
  hold(Key::Mouse0, false);
  hold(Key::Mouse0, true);
  EXPECT_EQ(plays(w->node(), empty), 2) << "releasing allows the click again";
}

TEST_F(AttackTest, ChangeAttackTogglesTheFireModesAndStepsThroughAttacks) {
  Node* t = weaponTemplate("AssaultRifle", 15, 0.3f);
  auto* tw = t->get<WC>();
  // In order: active, damage 11, rate 0.1 s, then the x and y scatter. The checks below expect
  // these values to be copied into the attack when the mode changes.
  tw->Attacks[0].BulletsSettings[1] = {true, 11, 0.1f, 0.05f, 0.05f, nullptr};
  WC* w = takeFirst(t);
  ASSERT_EQ(w->current().currentBulletType, 0);
  EXPECT_EQ(w->current().weapon_damage, 15);
  tap(Key::B);
  EXPECT_EQ(w->current().currentBulletType, 1);
  EXPECT_EQ(w->current().weapon_damage, 11);
  EXPECT_FLOAT_EQ(w->current().RateOfAttack, 0.1f);
  EXPECT_FLOAT_EQ(w->currentBulletsScatter.x, 0.05f);
  tap(Key::B);
  EXPECT_EQ(w->current().currentBulletType, 0);
  EXPECT_EQ(w->current().weapon_damage, 15);

  // With a second attack: single, automatic, the second, the first in single mode.
  w->Attacks.push_back(w->Attacks[0]);
  // The second attack is a copy of the first and keeps both fire modes, but as a melee attack it
  // is stepped over in one go.
  w->Attacks[1].AttackType = TypeOfAttack::Melee;
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < 4; ++i) {
    w->ChangeAttack();
    seen.emplace_back(w->currentAttack, w->current().currentBulletType);
  }
  // Starting from attack 0 in single mode, the pairs are attack and fire mode: automatic, the
  // second attack, back to the first in single mode, then automatic again.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {0, 0}, {0, 1}}));
}

TEST_F(AttackTest, AimingDividesTheScatterAndLoweringRestoresTheModesOwn) {
  Node* t = weaponTemplate("AssaultRifle");
  auto& a = t->get<WC>()->Attacks[0];
  a.BulletsSettings[0] = {true, 10, 0.3f, 0.06f, 0.03f, nullptr};
  a.BulletsSettings[1] = {true, 8, 0.1f, 0.09f, 0.09f, nullptr};
  WC* w = takeFirst(t);
  frames(90);  // the hands settle: "HasWeaponTaken"
  // Repeated three times so that an error left over from one raise and lower would add up and
  // show.
  for (int i = 0; i < 3; ++i) {
    w->Aim();
    ASSERT_TRUE(w->isAimEnabled);
    // Aiming divides by 3: 0.06 / 3 = 0.02.
    EXPECT_FLOAT_EQ(w->currentBulletsScatter.x, 0.02f);
    w->Aim();
    ASSERT_FALSE(w->isAimEnabled);
    EXPECT_FLOAT_EQ(w->currentBulletsScatter.x, 0.06f);
  }
  // A fire-mode change while aimed, then lowering: the automatic mode's own scatter, not 3x it.
  w->Aim();
  w->ChangeAttack();
  // Changing the mode while aimed loads the automatic scatter undivided. Multiplying by 3 on
  // lowering would then give 0.27, so lowering must reload the mode's own 0.09.
  EXPECT_FLOAT_EQ(w->currentBulletsScatter.x, 0.09f);
  w->Aim();
  EXPECT_FLOAT_EQ(w->currentBulletsScatter.x, 0.09f);
  EXPECT_FLOAT_EQ(w->currentBulletsScatter.y, 0.09f);
}

TEST_F(AttackTest, WithoutAimPosesTheWeaponIsNeverRaised) {
  Node* t = weaponTemplate("Pistol");
  // A zero right-hand aim position counts as not set.
  t->get<WC>()->WeaponInfos[0].RightAimPosition = Vector3::zero();
  WC* w = takeFirst(t);
  frames(90);
  // Cleared so that the count covers only the two Aim calls, each of which must be refused with
  // its own message.
  log.clear();
  w->Aim();
  w->Aim();
  EXPECT_FALSE(w->isAimEnabled);
  EXPECT_EQ(log.count("You don't set positions of character's hands for aiming"), 2);
}

TEST_F(AttackTest, AShotgunShotPaysTheGameOnceWhateverItsPellets) {
  HitCounter* boss = trainBody();
  Node* t = weaponTemplate("Shotgun", 21, 0.1f);
  t->get<WC>()->isShotgun = true;
  WC* w = takeFirst(t);
  for (int shot = 0; shot < 5; ++shot) {
    // Past the 0.1 s rate, so each call fires without any frames between shots.
    w->rateOfAttackTimer = 1;
    w->BulletAttack();
  }
  EXPECT_EQ(boss->bodyHits, 5);
  EXPECT_EQ(gameHits.size(), 5u) << "pellets never pay the game";
  // The magazine starts at 12, and five shots leave 7.
  EXPECT_EQ(w->current().curAmmo, 7) << "one round per shot, not per pellet";
}

TEST_F(AttackTest, PursuersTaggedAsTheGameTagsThemTakeTheDamage) {
  struct Case {
    const char* name;
    const char* tag;
    int body, apply;
  };
  // The last two numbers are the expected hits on the two HitCounter counters. The name selects
  // the first and the tags the second; the crate gets neither, yet the game is still told of the
  // hit.
  for (const Case& c : {Case{"TrainBody", "Untagged", 1, 0}, Case{"Dog", "DogEnemy", 0, 1}, Case{"Flyer", "FlyEnemy", 0, 1},
                        Case{"Crate", "Untagged", 0, 0}}) {
    // The tag is registered before setTag uses it.
    engine::tags::add(c.tag);
    Node* target = wall(c.name, {0, 1.6f, 10}, {4, 4, 1});
    target->setTag(c.tag);
    auto* counter = target->add<HitCounter>();
    syncPhysics();
    // The first pass takes the pistol and later passes keep using it, so the damage stays 9.
    WC* w = inventory->WeaponController ? inventory->WeaponController.get() : takeFirst(weaponTemplate("Pistol", 9));
    w->rateOfAttackTimer = 1;
    w->BulletAttack();
    ASSERT_FALSE(gameHits.empty());
    EXPECT_EQ(gameHits.back(), (std::pair<std::string, int>{c.name, 9})) << "the struck object and the damage";
    EXPECT_EQ(counter->bodyHits, c.body) << c.name;
    EXPECT_EQ(counter->applyHits, c.apply) << c.name;
    // The next target stands in the same place, so this one must be gone first.
    world.destroy(target);
    frames(1);
  }
}

TEST_F(AttackTest, InThirdPersonTheFirstPressAimsAndFiresThenTheAimDropsAfterFiveSeconds) {
  controller->TypeOfCamera = CameraType::ThirdPerson;
  HitCounter* boss = trainBody();
  WC* w = takeFirst(weaponTemplate("Pistol"));
  frames(150);  // the third-person hand weight ramp
  ASSERT_TRUE(anim->getBool("HasWeaponTaken"));
  // The key is fed directly and followed by exactly one frame, so the aim and the shot must both
  // happen within it.
  world.input().feedKey(Key::Mouse0, true);
  frames(1);
  EXPECT_TRUE(w->isAimEnabled);
  EXPECT_TRUE(w->aimWasSetBeforeAttack);
  EXPECT_EQ(boss->bodyHits, 1) << "the shot follows within the same frame";
  hold(Key::Mouse0, false);
  // 4.8 s and then 0.4 s more put the two checks on either side of the five-second limit.
  seconds(4.8f);
  EXPECT_TRUE(w->isAimEnabled);
  seconds(0.4f);
  EXPECT_FALSE(w->isAimEnabled);
  EXPECT_FALSE(w->aimWasSetBeforeAttack);
}

TEST_F(AttackTest, AMinigunFiresOnlyOnceSpunUp) {
  Node* t = weaponTemplate("Minigun", 5, 0.05f);
  t->get<WC>()->Attacks[0].AttackType = TypeOfAttack::Minigun;
  WC* w = takeFirst(t);
  // Enough rounds that the magazine can't run dry while the trigger is held.
  w->current().curAmmo = w->current().maxAmmo = 1000;
  hold(Key::Mouse0, true);
  seconds(1.5f);
  EXPECT_EQ(w->current().curAmmo, 1000);
  // The spin grows by 10 a second, so 1.5 s gives 15, which is still too slow to fire.
  EXPECT_NEAR(w->BarrelRotationSpeed, 15, 0.5f);
  hold(Key::Mouse0, false);
  seconds(0.5f);
  EXPECT_NEAR(w->BarrelRotationSpeed, 10, 0.5f) << "a released trigger spins down at the same rate";
  hold(Key::Mouse0, true);
  seconds(1.5f);
  // From 10 the same 1.5 s reaches about 25 and shots are fired; from a standstill it would reach
  // only 15 again.
  EXPECT_LT(w->current().curAmmo, 1000) << "pressing again resumes from the current spin";
  EXPECT_LE(w->BarrelRotationSpeed, 30);
}

TEST_F(AttackTest, ABulletWeaponWithoutMuzzleSpendsNothing) {
  Node* t = weaponTemplate("Pistol");
  t->get<WC>()->Attacks[0].AttackSpawnPoint = nullptr;
  WC* w = takeFirst(t);
  // The rate limit is out of the way, so only the missing muzzle can stop the shot, and it must do
  // so before a round is spent.
  w->rateOfAttackTimer = 1;
  w->BulletAttack();
  EXPECT_EQ(w->current().curAmmo, 12);
  EXPECT_TRUE(log.contains("[AttackSpawnPoint]"));
}

TEST_F(AttackTest, RandomClipsNeverRepeatTwiceRunning) {
  std::vector<engine::ClipRef> clips(3, attackClip);
  // Passed in as the previous index and overwritten with the new pick; -1 means there is none yet.
  int last = -1;
  for (int i = 0; i < 200; ++i) {
    const int before = last;
    const int index = Brantwell::QFX::Scripts::WeaponsHelper::GetRandomIndex(clips, last);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 3);
    ASSERT_NE(index, before);
    ASSERT_EQ(last, index);
  }
  std::vector<engine::ClipRef> none;
  // An empty list has nothing to pick, and the caller must expect -1 instead of an index.
  EXPECT_EQ(Brantwell::QFX::Scripts::WeaponsHelper::GetRandomIndex(none, last), -1);
}

TEST_F(AttackTest, EveryTakeReusesOneTopDownHelper) {
  inventory->AddWeapon(*weaponTemplate("Pistol"), 0);
  inventory->AddWeapon(*weaponTemplate("SMG"), 1);
  untilReady();
  // Four switches between two weapons take each of them again twice, so a helper made on every
  // take would push the count above 2.
  for (int i = 0; i < 4; ++i) {
    inventory->WeaponUp();
    untilReady();
  }
  EXPECT_EQ(countNamed("tempCamera"), 2) << "one per weapon";
}

}  // namespace

namespace {

class WeaponCopyTest : public testing_support::ShooterTest {};

TEST_F(WeaponCopyTest, ACopysAttackPointsAtItsOwnMuzzleAndMagazine) {
  Node* t = weaponTemplate("Pistol");
  Node* magazine = world.createNode("Magazine", t);
  // Assigned on the template before the take, so the copy has a child reference to carry over.
  t->get<WC>()->Attacks[0].magazine = magazine;
  WC* w = takeFirst(t);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->current().AttackSpawnPoint->parent(), &w->node());
  EXPECT_EQ(w->current().magazine->parent(), &w->node());
  // A pointer copied as it stands would still lead to the template's magazine; it must lead to the
  // copy's own child.
  EXPECT_NE(w->current().magazine.get(), magazine);
  // The copy keeps a link back to the template it was made from.
  EXPECT_EQ(w->OriginalScript.get(), t->get<WC>());
}

}  // namespace
