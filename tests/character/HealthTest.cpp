// The character's health: the two damage forms, sound pacing, the HUD's text, bar bands and
// blood overlay, death (ragdoll, HUD and inputs off, the stored view, the loss), and the
// faults that must not stop a death half way.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "common/GameCallbacks.h"
#include "engine/anim/AnimController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/DisplaySettings.h"
#include "engine/store/KeyValueStore.h"
#include "engine/ui/Ui.h"
#include "inventory/InventoryManager.h"
#include "support/TestWorld.h"
#include "ui/UIManager.h"
#include "weapons/HitMarker.h"
#include "weapons/WeaponController.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Color;
using engine::Node;

// Follows a hit through the character: health drops, the HUD text, bar and blood overlay are
// redrawn, a sound plays, and at zero or below the death sequence runs. The Health fixture builds
// a whole character with body parts, HUD and camera rig, and counts the level's hit and death
// callbacks. Damage with one argument reports a hit to the level; the form with a type and
// attacker logs instead. Attackers adds a second character whose fists or weapon supply the
// damage. Physics-step damage is simulated by switching the world's clock to fixed steps.
constexpr Color kOrange{1.0f, 140.0f / 255.0f, 0.0f, 1.0f};

// One character at 100 health with all that a death touches. The callbacks are state shared by the
// whole program, so they are saved first and put back in the destructor; the lambdas capture this
// fixture and would dangle otherwise.
class Health : public testing_support::WorldTest {
 protected:
  Node* player = nullptr;
  Controller* c = nullptr;
  engine::AudioSource* hurt = nullptr;
  UIManager* ui = nullptr;
  engine::Text* text = nullptr;
  engine::Image* bar = nullptr;
  engine::RawImage* blood = nullptr;
  CameraController* rig = nullptr;
  int hits = 0, deaths = 0;
  GameCallbacks saved;

  Health() {
    saved = gameCallbacks();
    gameCallbacks().characterHit = [this] { ++hits; };
    gameCallbacks().characterDied = [this] { ++deaths; };
    // Components do not start until this scope closes, so the character and HUD find their
    // references already set.
    engine::World::BuildScope scope(world);
    player = world.createNode("Player");
    hurt = player->add<engine::AudioSource>();
    hurt->playOnAwake = false;
    hurt->clip = engine::AudioClip::tone(200, 0.2f);
    player->add<engine::AnimController>();
    auto* inventory = player->add<InventoryManager>();
    c = player->add<Controller>();
    c->inventoryManager = inventory;
    c->anim = player->get<engine::AnimController>();
    for (size_t i = 0; i < c->BodyParts.size(); ++i) {
      Node* part = world.createNode("Part " + std::to_string(i), player);
      // Kinematic bodies are held by the animation; a death is recognised by this flag turning
      // false on the parts.
      part->add<engine::RigidBody>()->isKinematic = true;
      c->BodyParts[i] = part;
    }

    Node* hudRoot = world.createNode("UI Manager");
    ui = hudRoot->add<UIManager>();
    auto& hud = ui->CharacterUI;
    hud.MainObject = world.createNode("HUD", hudRoot);
    text = world.createNode("Health Text", hud.MainObject.get())->add<engine::Text>();
    bar = world.createNode("Health Bar", hud.MainObject.get())->add<engine::Image>();
    bar->type = engine::ImageType::Filled;
    blood = world.createNode("Blood", hud.MainObject.get())->add<engine::RawImage>();
    // Starts hidden, so a test can tell that the hit itself switched the overlay on.
    blood->node().setActive(false);
    hud.Health = text;
    hud.HealthBar = bar;
    hud.bloodSplatter = blood;
    c->UIManager = ui;

    Node* cam = world.createNode("Camera", player);
    cam->add<engine::Camera>();
    rig = cam->add<CameraController>();
    rig->Controller = c;
    c->CameraController = rig;
  }
  ~Health() override { gameCallbacks() = saved; }

  // Counts one-shot sounds since the last stop(), which clears the list; the pacing tests rely on
  // that between cases.
  int soundsPlayed() const { return static_cast<int>(hurt->oneShots().size()); }
};

TEST_F(Health, ABossStrikeTakesAQuarterAndFlashes) {
  c->Damage(25.0f);
  EXPECT_FLOAT_EQ(c->health, 75);
  EXPECT_EQ(text->text, "75");
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
  EXPECT_EQ(bar->color, Color::green());
  // The overlay becomes active on a light hit too, but with alpha 0 it stays invisible until
  // health is low.
  EXPECT_TRUE(blood->node().activeSelf());
  EXPECT_FLOAT_EQ(blood->color.a, 0.0f);
  EXPECT_TRUE(hurt->clipPlaying());  // the hurt sound
  EXPECT_EQ(hits, 1);                // the level's flash
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(c->enabled());
}

TEST_F(Health, TheBarTakesItsColourBandAtEachThreshold) {
  // Bands are judged on the health left after the hit, and each lower bound belongs to the better
  // band: 75 is green and 74 yellow, 50 yellow and 49 orange, 25 orange and 24 red. Low health
  // sets the blood alpha to 1 - health / 30, so 24 gives 0.2. At 35 the formula already applies
  // and yields about -0.17, unclamped, whereas at 40 the alpha is plain 0.
  struct Case {
    float from, hit;
    const char* text;
    Color colour;
    float alpha;
  } cases[] = {
      {100, 25, "75", Color::green(), 0},      {100, 26, "74", Color::yellow(), 0},
      {100, 50, "50", Color::yellow(), 0},     {100, 51, "49", kOrange, 0},
      {100, 75, "25", kOrange, 1 - 25 / 30.0f}, {30, 5, "25", kOrange, 1 - 25 / 30.0f},
      {100, 76, "24", Color::red(), 1 - 24 / 30.0f}, {100, 65, "35", kOrange, 1 - 35 / 30.0f},
      {100, 60, "40", kOrange, 0},             {100, 37.5f, "63", Color::yellow(), 0},
  };
  for (const Case& k : cases) {
    // Each case sets its own starting health, so hits do not add up across the table.
    c->health = k.from;
    c->Damage(k.hit);
    EXPECT_EQ(text->text, k.text) << k.from << " - " << k.hit;
    EXPECT_EQ(bar->color, k.colour) << k.from << " - " << k.hit;
    EXPECT_NEAR(blood->color.a, k.alpha, 1e-5f) << k.from << " - " << k.hit;
    EXPECT_FLOAT_EQ(bar->fillAmount(), (k.from - k.hit) / 100) << k.from << " - " << k.hit;
  }
}

TEST_F(Health, TheHealthTextRoundsHalvesAwayFromZero) {
  // Rounding to even would show 62.5 as 62 and 2.5 as 2. Below zero the text stays at "0", and a
  // living character with 0.4 left also reads "0".
  const std::pair<float, const char*> cases[] = {{62.5f, "63"}, {2.5f, "3"},    {0.4f, "0"},   {0.5f, "1"},
                                                 {99.5f, "100"}, {74.49f, "74"}, {-3.0f, "0"}, {100, "100"}};
  for (auto [h, t] : cases) EXPECT_EQ(Controller::HealthText(h), t) << h;
}

TEST_F(Health, ALethalHitThrowsTheCharacterIntoARagdollAndLosesTheLevel) {
  // The cursor is hidden and locked beforehand, so the checks below prove that the death released
  // it.
  world.service<engine::DisplaySettings>().setCursorVisible(false);
  world.service<engine::DisplaySettings>().setCursorLockMode(engine::CursorLockMode::Locked);
  c->health = 10;
  c->Damage(25.0f);
  EXPECT_FLOAT_EQ(c->health, -15);
  EXPECT_EQ(text->text, "0");
  EXPECT_EQ(bar->color, Color::red());
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);  // -0.15 drawn empty
  // The same overlay formula at -15: 1 + 15 / 30 = 1.5, not limited to 1.
  EXPECT_FLOAT_EQ(blood->color.a, 1.5f);
  for (const auto& part : c->BodyParts) EXPECT_FALSE(part->get<engine::RigidBody>()->isKinematic) << part->name;
  EXPECT_FALSE(ui->CharacterUI.MainObject->activeSelf());
  EXPECT_FALSE(c->enabled());
  EXPECT_FALSE(c->anim->enabled());
  EXPECT_FALSE(c->inventoryManager->enabled());
  EXPECT_FALSE(rig->enabled());
  EXPECT_TRUE(world.service<engine::DisplaySettings>().cursorVisible());
  EXPECT_EQ(world.service<engine::DisplaySettings>().cursorLockMode(), engine::CursorLockMode::None);
  // The fallback of -1 tells a missing entry apart from the stored 0 for third person.
  EXPECT_EQ(world.store().getInt("CameraType", -1), 0);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(hits, 1);  // the flash comes after the death
}

TEST_F(Health, AHitAfterDeathChangesNothingButTheSoundAndTheFlash) {
  c->health = 5;
  c->Damage(25.0f);
  ASSERT_EQ(deaths, 1);
  // Silences the fatal hit's sound, so the clip found playing at the end must come from a later
  // hit.
  hurt->stop();
  c->Damage(25.0f);
  c->Damage(10.0f, "bullet", nullptr);
  // 5 - 25 = -20 from the first hit, and neither later hit lowers it. Of the three hits only the
  // two one-argument ones reach the level, hence two flashes and a single death.
  EXPECT_FLOAT_EQ(c->health, -20);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(hits, 2);
  EXPECT_TRUE(hurt->clipPlaying());
}

TEST_F(Health, OneShotOneKillTurnsAnyHitIntoAKill) {
  c->oneShotOneKill = true;
  c->health = 37.9f;
  c->Damage(1.0f);
  // The hit asked for 1 point but 87 were taken: 37.9 - 87 = -49.1. That matches the whole part of
  // the health plus 50; adding 50 to the uncut 37.9 would end at -50.
  EXPECT_NEAR(c->health, -49.1f, 1e-4f);
  EXPECT_EQ(deaths, 1);
}

// A null attacker is accepted, and the amount is logged without trailing zeros. The hits leave 100
// - 25 - 12.5 = 62.5, which the HUD shows as 63.
TEST_F(Health, TheFrameworkFormLogsItsHitAndDoesNotFlash) {
  const Helper::ActorID attacker{7, "instanceID"};
  c->Damage(25.0f, "bullet", &attacker);
  c->Damage(12.5f, "headshot", nullptr);
  EXPECT_TRUE(log.contains("伤害25----bullet"));
  EXPECT_TRUE(log.contains("伤害12.5----headshot"));
  EXPECT_FLOAT_EQ(c->health, 62.5f);
  EXPECT_EQ(text->text, "63");
  EXPECT_EQ(hits, 0);
}

TEST_F(Health, DamageSoundsKeepTheirPace) {
  c->damageSounds = {engine::AudioClip::click(1000), engine::AudioClip::click(2000)};
  c->audioSource = hurt;
  // Health and its maximum are raised so that no case ends in a death, which would stop the sounds
  // being comparable.
  c->health = 1000;
  c->healthPercent = 1000;
  // Every hit sounds with no delay; with 3, the first (the pace starts full) and then every third.
  struct Case {
    int delay;
    int hits;
    int sounds;
  } cases[] = {{0, 5, 5}, {3, 7, 3}, {1, 4, 4}};
  for (const Case& k : cases) {
    hurt->stop();
    c->playDamageSoundsDelay = k.delay;
    // Starting the counter at the full delay lets the first hit sound at once. With a delay of 3,
    // hits 1, 4 and 7 are heard, so seven hits give three sounds.
    c->currentDamageSoundsDelay = static_cast<float>(k.delay);
    for (int i = 0; i < k.hits; ++i) c->TakingDamage(1.0f, "enemy", false, nullptr);
    EXPECT_EQ(soundsPlayed(), k.sounds) << "delay " << k.delay;
  }
}

TEST_F(Health, BurningSoundsEveryFewSecondsWhateverTheStepCount) {
  c->damageSounds = {engine::AudioClip::click(1000)};
  c->audioSource = hurt;
  c->health = 1000;
  c->healthPercent = 1000;
  c->playDamageSoundsDelay = 3;
  c->currentDamageSoundsDelay = 0;
  // Ten points per second of fire, applied each physics step for 7 s.
  world.time().inFixedStep = true;
  // The clock's delta is the physics step here, 0.02 s, so 350 calls make 7 s and take 70 points.
  // Fire is paced by elapsed time: counting calls as for other damage would give over a hundred
  // sounds instead of two.
  for (int step = 0; step < 350; ++step) c->TakingDamage(10.0f * world.time().delta(), "fire", false, nullptr);
  world.time().inFixedStep = false;
  // The tolerance allows for rounding gathered over 350 small subtractions.
  EXPECT_NEAR(c->health, 930.0f, 1e-2f);
  EXPECT_EQ(soundsPlayed(), 2);  // at 3 s and at 6 s
}

// Here 49 / 0 would be infinity, and clamped to 1 that would draw a full bar. A zero maximum must
// give an empty one.
TEST_F(Health, AFullHealthOfZeroGivesAnEmptyBar) {
  c->healthPercent = 0;
  c->health = 50;
  c->Damage(1.0f);
  EXPECT_FALSE(std::isnan(bar->fillAmount()));
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.0f);
}

TEST_F(Health, APartWithoutABodyDoesNotStopTheDeath) {
  world.destroy(c->BodyParts[4]->get<engine::RigidBody>());
  // Lets the destruction complete before the hit looks for the body.
  frames(1);
  c->health = 1;
  c->Damage(5.0f);
  for (size_t i = 0; i < c->BodyParts.size(); ++i) {
    // Part 4 has no body left to ask. Parts 5 to 10 come after it and must still be released,
    // which shows the loop went on past the gap.
    if (i != 4) {
      EXPECT_FALSE(c->BodyParts[i]->get<engine::RigidBody>()->isKinematic) << i;
    }
  }
  EXPECT_TRUE(log.contains("Part 4 has no rigid body"));
  EXPECT_FALSE(c->enabled());
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(world.store().getInt("CameraType", -1), 0);
}

// The first hit goes through the ordinary path, 100 - 30 = 70, and the second through death, 70 -
// 80 = -10, so both have to cope with the missing references.
TEST_F(Health, MissingPiecesAreSkipped) {
  // No audio source, no HUD, no rig, no animation, a short body list with holes.
  world.destroy(hurt);
  world.destroy(c->anim.get());
  frames(1);
  c->UIManager = nullptr;
  c->CameraController = nullptr;
  c->BodyParts.resize(3);
  c->BodyParts[1] = nullptr;
  c->Damage(30.0f);
  EXPECT_FLOAT_EQ(c->health, 70);
  EXPECT_EQ(hits, 1);
  c->Damage(80.0f);
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(c->enabled());
  EXPECT_FALSE(c->BodyParts[0]->get<engine::RigidBody>()->isKinematic);
}

TEST_F(Health, WithoutALevelToTellTheDamageStillLands) {
  // Clears each callback, so the hit and the death both run with nothing to call; the destructor
  // still restores the saved set.
  gameCallbacks() = GameCallbacks{};
  c->Damage(25.0f);
  c->health = 1;
  c->Damage(25.0f);
  EXPECT_FLOAT_EQ(c->health, -24);
  EXPECT_FALSE(c->enabled());
}

TEST_F(Health, TheViewAtDeathIsStoredAsItsNumber) {
  struct Case {
    CharacterHelper::CameraType view;
    bool emulated;
    int stored;
  } cases[] = {{CharacterHelper::CameraType::ThirdPerson, false, 0},
               {CharacterHelper::CameraType::FirstPerson, false, 1},
               {CharacterHelper::CameraType::TopDown, false, 2},
               {CharacterHelper::CameraType::ThirdPerson, true, 2}};
  for (const Case& k : cases) {
    // The previous case's death switched the character off and left its health below zero. Both
    // are reset so that the next hit is lethal again.
    c->setEnabled(true);
    c->health = 1;
    c->TypeOfCamera = k.view;
    // A third-person view that emulates top-down is stored as 2, the number of TopDown, not as 0.
    c->emulateTDModeLikeTP = k.emulated;
    c->Damage(5.0f);
    EXPECT_EQ(world.store().getInt("CameraType", -1), k.stored);
  }
}

// Adds a second character with bare-hand damage of 20 and an axe it does not hold until arm() is
// called. The victim gets 1000 health so that series of hits stay clear of death.
class Attackers : public Health {
 protected:
  Attackers() {
    engine::World::BuildScope scope(world);
    other = world.createNode("Other");
    otherInventory = other->add<InventoryManager>();
    otherCharacter = other->add<Controller>();
    otherCharacter->inventoryManager = otherInventory;
    otherInventory->FistDamage = 20;
    Node* weaponNode = world.createNode("Axe", other);
    weaponNode->setActive(false);
    weapon = weaponNode->add<WeaponController>();
    c->health = c->healthPercent = 1000;
  }
  // Rewrites the axe's first attack and puts the axe in the other character's hands; from then on
  // its damage counts instead of the fists'.
  void arm(WeaponsHelper::TypeOfAttack type, int damage) {
    weapon->Attacks[0].AttackType = type;
    weapon->Attacks[0].weapon_damage = damage;
    otherInventory->WeaponController = weapon;
  }
  Node* other = nullptr;
  InventoryManager* otherInventory = nullptr;
  Controller* otherCharacter = nullptr;
  WeaponController* weapon = nullptr;
};

TEST_F(Attackers, AnotherCharactersFistsWeaponOrFlameHurt) {
  c->TakingDamageFromColliders(other, "melee");
  EXPECT_FLOAT_EQ(c->health, 980);  // bare hands: the inventory's fist damage
  arm(WeaponsHelper::TypeOfAttack::Melee, 30);
  c->TakingDamageFromColliders(other, "melee");
  EXPECT_FLOAT_EQ(c->health, 950);
  arm(WeaponsHelper::TypeOfAttack::Flame, 10);
  world.time().inFixedStep = true;
  // Flame damage is a rate per second while melee damage is taken whole per call: 50 steps of 0.02
  // s at 10 per second take 10, from 950 to 940.
  for (int i = 0; i < 50; ++i) c->TakingDamageFromColliders(other, "fire");  // one second of steps
  world.time().inFixedStep = false;
  EXPECT_NEAR(c->health, 940, 1e-3f);
  EXPECT_TRUE(log.contains("伤害30----melee"));
  EXPECT_EQ(hits, 0);  // the framework's form: no level flash
}

TEST_F(Attackers, TheDamageRuleAndOtherAttackersDecide) {
  struct Case {
    CanKillOthers rule;
    Teams own, theirs;
    bool hurts;
  } cases[] = {
      {CanKillOthers::Everyone, Teams::FirstTeam, Teams::FirstTeam, true},
      {CanKillOthers::OnlyOpponents, Teams::Null, Teams::Null, true},
      {CanKillOthers::OnlyOpponents, Teams::FirstTeam, Teams::SecondTeam, true},
      {CanKillOthers::OnlyOpponents, Teams::FirstTeam, Teams::FirstTeam, false},
      {CanKillOthers::NoOne, Teams::Null, Teams::SecondTeam, false},
  };
  for (const Case& k : cases) {
    c->canKillOthers = k.rule;
    c->multiplayerTeam = k.own;
    otherCharacter->multiplayerTeam = k.theirs;
    // Compared with the health just before the hit, since cases that hurt keep lowering it by 20.
    const float before = c->health;
    c->TakingDamageFromColliders(other, "melee");
    EXPECT_EQ(c->health < before, k.hurts) << static_cast<int>(k.rule) << " " << static_cast<int>(k.own) << " "
                                           << static_cast<int>(k.theirs);
  }
  const float before = c->health;
  c->TakingDamageFromColliders(player, "melee");           // itself
  c->TakingDamageFromColliders(world.createNode("Rock"), "melee");  // not a character
  c->TakingDamageFromColliders(nullptr, "fire");
  EXPECT_FLOAT_EQ(c->health, before);
}

TEST_F(Health, AHitMarkerIsACopyOfAHudTemplateUnderItsParent) {
  EXPECT_EQ(CharacterHelper::CreateHitMarker(*c, nullptr, {}), nullptr);  // the HUD has no templates
  Node* markers = world.createNode("Hit Markers", ui->CharacterUI.MainObject.get());
  // Both templates are alike, so the checks hold whichever one is copied.
  for (int i = 0; i < 2; ++i) {
    Node* t = world.createNode("Marker " + std::to_string(i), markers);
    t->add<engine::Image>()->color = Color{1, 0, 0, 0.8f};
    t->setActive(false);
    ui->CharacterUI.hitMarkers.push_back(t->get<engine::Image>());
  }
  Node* enemy = world.createNode("Enemy");
  ui->CharacterUI.hitIndicatorsBorder = UIHelper::HitIndicatorsBorder::Circle;
  ui->CharacterUI.circleRadius = 250;
  Node* copy = CharacterHelper::CreateHitMarker(*c, enemy, {5, 0, 5});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent(), markers);
  EXPECT_TRUE(copy->activeSelf());
  auto* image = copy->get<engine::Image>();
  // The copy keeps the template's colour but starts with alpha 0 instead of 0.8, and unlike the
  // template it is active.
  EXPECT_EQ(image->color, (Color{1, 0, 0, 0}));
  auto* marker = copy->get<HitMarker>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->circleRadius, 250);
  EXPECT_EQ(marker->player.get(), c);
  EXPECT_EQ(marker->enemy.get(), enemy);
  EXPECT_EQ(marker->targetPosition, (engine::Vector3{5, 0, 5}));
  ui->CharacterUI.hitIndicatorsBorder = UIHelper::HitIndicatorsBorder::Screen;
  // The radius is passed on only for a circular border; with the Screen border the marker gets -1.
  // A null enemy still yields a marker.
  EXPECT_EQ(CharacterHelper::CreateHitMarker(*c, nullptr, {})->get<HitMarker>()->circleRadius, -1);
}

}  // namespace
