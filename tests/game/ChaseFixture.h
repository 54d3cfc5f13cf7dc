#pragma once
// A small chase: a level manager, a player that records the strikes it takes, a boss on the
// road, the pool with dog and flyer templates. Built plainly (no models) unless a test asks
// for the real creatures.
#include <vector>

#include "GameTest.h"
#include "content/actors/Boss.h"
#include "content/actors/Dog.h"
#include "content/actors/Flyer.h"
#include "engine/anim/AnimController.h"
#include "engine/render/ParticleSystem.h"
#include "engine/store/KeyValueStore.h"
#include "game/BossMgr.h"
#include "game/DamageTrain.h"
#include "game/DogEnemy.h"
#include "game/EnemyPool.h"
#include "game/FlyEnemy.h"
#include "game/NewGameManager.h"

namespace chase_test {

// Stands in for the player's character: takes Damage(float) by name and remembers each.
class StrikeReceiver : public engine::Component {
  BR_COMPONENT(StrikeReceiver)
 public:
  std::vector<float> strikes;
  std::vector<double> times;
  void Damage(float d) {
    strikes.push_back(d);
    times.push_back(world().time().time);
  }
};

struct Chase {
  NewGameManager* gm = nullptr;
  engine::Node* player = nullptr;
  StrikeReceiver* receiver = nullptr;
  BossMgr* boss = nullptr;
  engine::Node* body = nullptr;  // "TrainBody"
  EnemyPool* pool = nullptr;
  engine::Node* enemies = nullptr;
  engine::Node *dogTemplate = nullptr, *flyTemplate = nullptr;
  engine::Node *winPanel = nullptr, *healthPanel = nullptr;
  engine::Slider* healthbar = nullptr;
};

struct ChaseOptions {
  bool models = false;  // the real boss, dog and flyer with their animation graphs
  bool manager = true;
  bool player = true;
  bool pool = true;
  float bossDistance = 20.0f;
};

class ChaseTest : public game_test::GameTest {
 protected:
  static constexpr float kPlayerZ = 23.4f;

  // Level 99 is outside the level table: the boss keeps what the test sets.
  Chase build(ChaseOptions o = {}) {
    world.store().setInt("Cur_Level", 99);
    engine::World::BuildScope scope(world);
    Chase c;
    if (o.manager) {
      c.gm = world.createNode("GameManager")->add<NewGameManager>();
      c.gm->WinPanel = c.winPanel = world.createNode("WinPanel");
      c.winPanel->setActive(false);
    }
    if (o.player) {
      c.player = world.createNode("Player");
      c.player->setTag("Player");
      c.player->transform().setPosition({30.0f, 0.0f, kPlayerZ});
      c.receiver = c.player->add<StrikeReceiver>();
    }
    engine::Node* bossNode = world.createNode("Boss");
    bossNode->transform().setPosition({30.0f, 0.0f, kPlayerZ + o.bossDistance});
    bossNode->transform().setRotation(engine::Quaternion::euler(0, 180, 0));
    if (o.models) {
      content::BossParts parts = content::buildBoss(world, bossNode);
      c.body = parts.body;
    } else {
      c.body = world.createNode("TrainBody", bossNode);
    }
    c.boss = bossNode->add<BossMgr>();
    c.boss->Player = c.player;
    c.boss->HorSpeed = 1.0f;
    c.boss->Bosshealth = c.boss->BossMaxHealth = 400.0f;
    c.boss->Face = std::make_shared<engine::Material>();
    c.healthPanel = world.createNode("HealthPanel");
    c.healthPanel->setActive(false);
    c.boss->HealthPanel = c.healthPanel;
    c.boss->healthbar = c.healthbar = world.createNode("HealthBar")->add<engine::Slider>();
    c.body->add<DamageTrain>()->bossM = c.boss;
    engine::Node* dogPos = world.createNode("DogCreatePos", bossNode);
    dogPos->transform().setLocalPosition({0, 0, -7.0f});
    c.boss->DogCreatePos = dogPos;
    if (c.gm) c.gm->Boss = c.boss;

    engine::Node* templates = world.createNode("EnemyTemplates");
    templates->setActive(false);
    c.dogTemplate = world.createNode("DogEnemy", templates);
    c.flyTemplate = world.createNode("FlyEnemy", templates);
    if (o.models) {
      content::buildDog(world, c.dogTemplate);
      content::buildFlyer(world, c.flyTemplate);
    }
    for (engine::Node* t : {c.dogTemplate, c.flyTemplate}) t->transform().setRotation(engine::Quaternion::euler(0, 180, 0));
    c.dogTemplate->setTag("DogEnemy");
    c.flyTemplate->setTag("FlyEnemy");
    auto* dog = c.dogTemplate->add<DogEnemy>();
    dog->health = dog->Maxhealth = 40.0f;
    dog->Damage = 5.0f;
    dog->Speed = 7.0f;
    auto* fly = c.flyTemplate->add<FlyEnemy>();
    fly->health = fly->Maxhealth = 30.0f;
    fly->Damage = 4.0f;
    fly->Speed = 6.0f;
    c.boss->DogEnemy = c.dogTemplate;
    c.boss->FlyEnemy = c.flyTemplate;
    if (o.pool) {
      c.enemies = world.createNode("Enemies");
      c.pool = world.createNode("EnemyPool")->add<EnemyPool>();
      c.pool->EnemyParent = c.enemies;
      c.pool->maxflye = 2.0f;
    }
    return c;
  }

  // Frames with the start of the level behind us: the level manager stops time on its first
  // frame, as the scene does until the start panel closes.
  void begin(Chase& c) {
    frames(1);
    if (c.gm) c.gm->CloseStart();
    world.time().timeScale = 1.0f;
  }

  int coins() { return world.store().getInt("Coin"); }
  float bossDistance(const Chase& c) {
    return engine::Vector3::distance(c.boss->transform().position(), c.player->transform().position());
  }
  int countOf(const char* text) { return log.count(text); }
};

}  // namespace chase_test
