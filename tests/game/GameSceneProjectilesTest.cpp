// Rockets, grenades and the phone's controls in the Game scene: a rocket's blast on the boss's
// body colliders, a grenade among wounded dogs, a rocket into the open sky; the inventory button
// in hold mode, the level's panels over the phone's buttons, and the first level won by touch.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ChaseFixture.h"
#include "character/Controller.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "camera/CameraController.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiSystem.h"
#include "game/DamageTrain.h"
#include "game/DogEnemy.h"
#include "game/EnemyPool.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/Explosion.h"
#include "weapons/FlyingProjectile.h"
#include "weapons/WeaponController.h"

namespace {

using Brantwell::QFX::Scripts::FlyingProjectile;
using Brantwell::QFX::Scripts::InventoryManager;
using Brantwell::QFX::Scripts::UIManager;
using Brantwell::QFX::Scripts::WeaponController;
using engine::Node;
using engine::Vector3;

class GameSceneProjectiles : public game_test::GameTest {
 protected:
  // The platform is set before the scene loads, so the level is built for the phone from the
  // start. The 120 frames after the start panel closes give the first weapon time to come to hand.
  void load(int level, std::initializer_list<int> bought = {}, bool phone = false) {
    if (phone) world.setPlatform(engine::Platform::Phone);
    world.store().setInt("Coin", 0);
    manager = loadGame(level, bought);
    inventory = manager->inventoryManager;
    manager->CloseStart();
    frames(120);
  }
  WeaponController* held() const { return inventory->WeaponController; }
  // Steps through the slots (as the next-weapon button does) until the named weapon is ready.
  void take(const std::string& weapon) {
    // Takes no step when the weapon is already held, and gives up after eight, so a weapon that
    // was not bought ends in the assertions below and not in an endless loop. Nothing may be in
    // hand between two weapons, hence the null test.
    for (int i = 0; i < 8 && !(held() && held()->node().name == weapon); ++i) {
      inventory->WeaponUp();
      frames(90);
    }
    ASSERT_NE(held(), nullptr);
    ASSERT_EQ(held()->node().name, weapon);
  }
  int coins() { return world.store().getInt("Coin"); }
  Node* explosionTemplate() { return world.resources().loadTemplate("Explosion"); }
  // Finds a button that is hidden too, which lets the tests ask whether one is inactive.
  Node* mobileButton(const char* name) const {
    return world.findAny(std::string("UI Manager/Canvas/Mobile Buttons/") + name);
  }
  // The centre of a UI element on the screen, in pixels from the lower left.
  engine::Vector2 centreOf(Node* n) const { return engine::uiRectOf(*n).screenRect().center(); }
  // The finger goes down and up in separate frames, so that one whole frame sees it held.
  void tap(engine::Vector2 at, int finger = 7) {
    world.input().feedTouch(finger, engine::TouchPhase::Began, at);
    frames(1);
    world.input().feedTouch(finger, engine::TouchPhase::Ended, at);
    frames(1);
  }

  NewGameManager* manager = nullptr;
  InventoryManager* inventory = nullptr;
};

TEST_F(GameSceneProjectiles, ARocketBlastOnTheBossTakesAHundredAndPaysFivePerBodyCollider) {
  load(0, {5});
  take("RocketLauncher");
  BossMgr* boss = manager->Boss;
  // A second body collider over the first, as a boss built of two would have.
  Node* body = world.find("TrainBody");
  ASSERT_NE(body, nullptr);
  const auto* first = body->get<engine::BoxCollider>();
  {
    engine::World::BuildScope scope(world);
    // The same centre and size as the first, so that a blast reaching one collider reaches the
    // other as well.
    Node* second = world.createNode("TrainBody", body);
    auto* box = second->add<engine::BoxCollider>();
    box->center = first->center;
    box->size = first->size;
    // Its own DamageTrain leads to the same boss, so both hits come off one Bosshealth: 2 x 100
    // health and 2 x 5 coins.
    second->add<DamageTrain>()->bossM = boss;
  }
  frames(1);
  const float before = boss->Bosshealth;
  const int paid = coins();
  ASSERT_FALSE(held()->current().TempMagazine.empty()) << "a rocket is loaded";
  held()->rateOfAttackTimer = 5;
  // The shot is aimed by turning the camera, and RocketAttack is then called directly, without any
  // input.
  inventory->Controller->thisCamera->transform().lookAt(body->transform().position());
  held()->RocketAttack();
  // The flight time is not fixed, so this waits for the first loss of health, 120 frames at most.
  // The five frames after it leave room for a late second hit before the sums are compared; a miss
  // shows as 0 instead of 200.
  for (int i = 0; i < 120 && boss->Bosshealth == before; ++i) frames(1);
  frames(5);
  EXPECT_EQ(before - boss->Bosshealth, 200.0f) << "100 for each of the two";
  EXPECT_EQ(coins() - paid, 10) << "5 for each of the two";
}

TEST_F(GameSceneProjectiles, AGrenadeAmongThreeWoundedDogsPaysEachKillOnce) {
  load(0);
  // With the boss's own dogs and flyers off, only the three dogs taken from the pool below should
  // pay, which keeps the sum at 3 x 15.
  manager->Boss->CreatDog = manager->Boss->CreatFly = false;
  take("HandGrenade");
  const Vector3 spot = inventory->Controller->transform().position() + Vector3{0, 0, 9};
  std::vector<DogEnemy*> dogs;
  for (int i = 0; i < 3; ++i) {
    Node* d = EnemyPool::Live()->GetEnemy(EnemyType::RunE, manager->Boss->DogEnemy.get());
    ASSERT_NE(d, nullptr);
    auto* dog = d->get<DogEnemy>();
    dog->health = 30;  // one blast of 30 is their end
    dog->Speed = 0;
    dogs.push_back(dog);
  }
  // Called before each frame to put the living dogs back in a row at x offsets -1, 0 and 1 from
  // the spot, so none drifts out of the blast. Dead ones are left where they are.
  auto hold = [&] {
    for (size_t i = 0; i < dogs.size(); ++i)
      if (dogs[i]->health > 0) dogs[i]->transform().setPosition(spot + Vector3{static_cast<float>(i) - 1, 0, 0});
  };
  const int before = coins();
  // A grenade lying among them, the player's own, with the level's explosion.
  Node* g = nullptr;
  {
    engine::World::BuildScope scope(world);
    g = world.createNode("Grenade");
    g->transform().setPosition(spot + Vector3{0, 0.3f, 0});
    auto* p = g->add<FlyingProjectile>();
    p->isGrenade = true;
    p->explosion = explosionTemplate();
    p->characterOwner = inventory->Controller.get();
    p->GrenadeExplosionTime = 0.5f;
    // No velocity and the ground already touched: the grenade lies where it was put and only its
    // half-second fuse remains. The 60 frames below are about a second, enough for the fuse and
    // the blast.
    p->m_CurrentVelocity = Vector3::zero();
    p->touchGround = true;
  }
  // Started only after the scope has closed and all the fields above are set, since the fuse,
  // owner and explosion have to be in place first.
  g->get<FlyingProjectile>()->GrenadeFlying();
  for (int i = 0; i < 60; ++i) {
    hold();
    frames(1);
  }
  for (DogEnemy* dog : dogs) EXPECT_LE(dog->health, 0);
  EXPECT_EQ(coins() - before, 3 * 15) << "15 a dog, once each";
  // A second blast on the dead dogs pays nothing more.
  auto* again = world.instantiate(*explosionTemplate(), spot, engine::Quaternion::identity());
  again->setActive(true);
  // The player owns this blast too, so a missing reward comes from the dogs being dead already and
  // not from a blast without an owner.
  again->add<Brantwell::QFX::Scripts::Explosion>()->characterOwner = inventory->Controller.get();
  frames(3);
  EXPECT_EQ(coins() - before, 3 * 15);
}

TEST_F(GameSceneProjectiles, ARocketIntoTheOpenSkyIsGoneAfterTenSecondsWithItsKeptDirection) {
  load(0, {5});
  take("RocketLauncher");
  manager->Boss->node().setActive(false);  // nothing between the launcher and the sky
  engine::Transform& cam = inventory->Controller->thisCamera->transform();
  // A unit vector, as 0.36 + 0.64 = 1, pointing about 37 degrees above the horizon.
  cam.setForward({0, 0.6f, 0.8f});
  held()->rateOfAttackTimer = 5;
  held()->RocketAttack();
  frames(2);
  auto* rocket = world.findObjectOfType<FlyingProjectile>();
  ASSERT_NE(rocket, nullptr);
  // Refs, not plain pointers: both nodes are expected to be destroyed, and a Ref can still be
  // asked about that afterwards.
  engine::Ref<Node> flying = &rocket->node();
  engine::Ref<Node> kept = rocket->permanentFlyingDirection.get();
  ASSERT_TRUE(kept);
  // The two waits bracket the ten seconds: the rocket still flies after about 9.5 and is gone by
  // about 10.2.
  seconds(9.5f);
  EXPECT_TRUE(flying);
  seconds(0.7f);
  EXPECT_FALSE(flying);
  EXPECT_FALSE(kept);
  EXPECT_NE(world.find("Explosion(Clone)"), nullptr) << "it went off up there";
}

TEST_F(GameSceneProjectiles, ThePhonesInventoryButtonStopsTheLevelAndCallsTheAdvertOnce) {
  load(0, {}, true);
  Node* button = mobileButton("Inventory Button");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->activeInHierarchy());
  // Drops the calls made while the level loaded, so the counts below start from this tap.
  host->clearCalls();
  tap(centreOf(button));
  // Read after the tap, whose two frames may still move the timer; from here on it must not change
  // at all.
  const float timerBefore = manager->timer;
  frames(30);
  EXPECT_TRUE(inventory->inventoryIsOpened);
  EXPECT_TRUE(world.findAny("UI Manager/Canvas/Inventory")->activeInHierarchy());
  EXPECT_EQ(world.time().timeScale, 0);
  EXPECT_EQ(manager->timer, timerBefore) << "the level's timer stands";
  EXPECT_EQ(std::count(host->calls().begin(), host->calls().end(), "OnPanelCha"), 1);
  for (const char* other : {"Attack Button", "Jump Button", "Reload Button", "Aim Button", "Weapon Up Button"})
    EXPECT_FALSE(mobileButton(other)->activeInHierarchy()) << other;
  EXPECT_FALSE(mobileButton("Move Stick")->activeInHierarchy());
  // The same button closes the inventory, so it has to stay reachable while the others are hidden.
  tap(centreOf(button));
  frames(30);
  EXPECT_FALSE(inventory->inventoryIsOpened);
  EXPECT_EQ(world.time().timeScale, 1);
  EXPECT_TRUE(mobileButton("Attack Button")->activeInHierarchy());
  EXPECT_EQ(std::count(host->calls().begin(), host->calls().end(), "OnPanelCha"), 1) << "closing calls nothing";
  EXPECT_GT(manager->timer, timerBefore);
}

TEST_F(GameSceneProjectiles, TheLevelsPanelsKeepThePhonesButtonsFromActing) {
  load(0, {}, true);
  Node* button = mobileButton("Inventory Button");
  // The position is taken before the pause, while the button is certainly laid out in play.
  const engine::Vector2 at = centreOf(button);
  manager->Pause_btn();
  frames(2);
  tap(at);
  frames(10);
  // Checks the press itself as well as its effect: the button must not even note the tap, not
  // merely fail to open the inventory.
  EXPECT_FALSE(inventory->pressedUIInventoryButton) << "under the pause panel";
  EXPECT_FALSE(inventory->inventoryIsOpened);
}

TEST_F(GameSceneProjectiles, TheLockedTopDownViewAimsWithTheCameraStickOnThePhone) {
  load(0, {}, true);
  auto* c = inventory->Controller.get();
  c->CameraParameters.lockCamera = true;
  c->ChangeCameraType(2);
  frames(120);
  ASSERT_EQ(c->TypeOfCamera, Brantwell::QFX::Scripts::CharacterHelper::CameraType::TopDown);
  auto* rig = c->CameraController.get();
  ASSERT_NE(rig, nullptr);
  Node* knob = mobileButton("Camera Stick");
  // A thumb lands on the right half, low down, away from the buttons, and pushes right.
  const engine::Vector2 screen = world.service<engine::UiSystem>().screenSize();
  // On a screen 1280 by 720 this is the point (704, 144), just right of the middle.
  const engine::Vector2 from{screen.x * 0.55f, screen.y * 0.2f};
  world.input().feedTouch(8, engine::TouchPhase::Began, from);
  frames(1);
  world.input().feedTouch(8, engine::TouchPhase::Moved, from + engine::Vector2{60, 0});
  frames(2);
  EXPECT_GT(rig->mobileCameraStickDirection.x, 0.3f);
  // Compared with the stick's own value and not a fixed number: what the stick reads must reach
  // the camera's axis unchanged.
  EXPECT_NEAR(rig->GamePadAxis.x, rig->mobileCameraStickDirection.x, 1e-5f);
  EXPECT_TRUE(knob->activeInHierarchy());
  world.input().feedTouch(8, engine::TouchPhase::Ended, from + engine::Vector2{60, 0});
  frames(2);
  // Exactly zero, since any remainder would keep turning the aim after the thumb has left.
  EXPECT_EQ(rig->mobileCameraStickDirection, engine::Vector2::zero());
}

TEST_F(GameSceneProjectiles, TheFirstLevelIsWonWithThePhonesControlsAlone) {
  std::ifstream in(std::string(BOSSRUN_TEST_DIR) + "/game/phone-win-level0.txt");
  ASSERT_TRUE(in.good());
  std::stringstream script;
  // The script is kept as text because it serves twice: it is fed to the run, then searched for
  // desktop commands.
  script << in.rdbuf();
  // The fixed seed keeps the run repeatable, so the script's timed touches meet the same level
  // each time.
  const auto r = testing_support::runBossrun(script.str(), "--platform mobile --seed 4");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(r.output.find("Canvas/WinPanel active = true"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("error:"), std::string::npos) << r.output;
  // Phone input only: no keys, no mouse, no clicks by path.
  for (const char* desk : {"\nkey ", "\nmouse ", "\nclick ", "\ncall ", "\nset "})
    EXPECT_EQ(script.str().find(desk), std::string::npos) << desk;
}

}  // namespace
