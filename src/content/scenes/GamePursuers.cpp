// The boss's pursuers: the dog and flyer templates, held inactive in the scene, the "Enemies"
// parent their copies live under and the pool that hands them out.
#include "content/actors/Dog.h"
#include "content/actors/Flyer.h"
#include "content/actors/Footsteps.h"
#include "content/weapons/WeaponTemplates.h"
#include "content/scenes/GameStage.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "game/BossMgr.h"
#include "game/DogEnemy.h"
#include "game/EnemyPool.h"
#include "game/FlyEnemy.h"

namespace content {

using namespace engine;

namespace {

constexpr float kDogScale = 1.4f;
constexpr float kFlyerScale = 1.6f;

// One collider on the tagged root, moved by a kinematic body on the same node: the weapons'
// rays find the root (and its component), and the physics world moves bodies cheaply.
void makeHittable(Node* root, const char* tag, const Vector3& centre, const Vector3& size) {
  root->setTag(tag);
  root->layer = layers::nameToLayer("Enemy");
  auto* box = root->add<BoxCollider>();
  box->center = centre;
  box->size = size;
  auto* body = root->add<RigidBody>();
  body->isKinematic = true;
  body->useGravity = false;
  addSurface(root, struckSurface(root->world(), StruckSurface::Flesh));
}

}  // namespace

ParticleSystem* addBlood(World& w, Node* parent, const Vector3& at, float scale) {
  static const auto splash = [] {
    auto m = std::make_shared<Material>(shaders::kParticles);
    m->name = "Blood";
    return m;
  }();
  Node* n = w.createNode("Blood", parent);
  n->transform().setLocalPosition(at);
  auto* ps = n->add<ParticleSystem>();
  ps->setSharedMaterial(splash);
  ps->playOnAwake = false;
  ps->looping = false;
  ps->duration = 0.3f;
  ps->emissionRate = 0.0f;
  ps->bursts = {{0.0f, 26}};
  ps->shape = EmitterShape::Sphere;
  ps->shapeRadius = 0.2f * scale;
  ps->startLifetime = 0.6f;
  ps->startLifetimeSpread = 0.2f;
  ps->startSpeed = 3.5f * scale;
  ps->startSpeedSpread = 1.5f * scale;
  ps->startSize = 0.25f * scale;
  ps->startSizeSpread = 0.1f * scale;
  ps->startColor = {0.85f, 0.04f, 0.03f, 1.0f};
  ps->gravityModifier = 1.0f;
  ps->simulationSpace = SimulationSpace::World;
  ps->colorOverLifetime = {{1, 1, 1, 1}, {0.7f, 0.7f, 0.7f, 0.2f}};
  ps->maxParticles = 60;
  return ps;
}

EnemyPool* buildPursuers(World& w, BossMgr& boss) {
  // Templates never act by themselves: they wait under an inactive holder.
  Node* templates = w.createNode("EnemyTemplates");
  templates->setActive(false);
  const Quaternion facingPlayer = Quaternion::euler(0, 180, 0);

  Node* dogRoot = w.createNode("DogEnemy", templates);
  buildDog(w, dogRoot);
  dogRoot->transform().setLocalRotation(facingPlayer);
  dogRoot->transform().setLocalScale({kDogScale, kDogScale, kDogScale});
  makeHittable(dogRoot, "DogEnemy", {0, 0.55f, 0.05f}, {0.45f, 0.65f, 1.25f});
  auto* dog = dogRoot->add<DogEnemy>();
  dog->isEnemyType = EnemyType::RunE;
  dog->health = dog->Maxhealth = 40.0f;
  dog->Damage = 5.0f;
  dog->Speed = 7.0f;
  dog->blood = addBlood(w, dogRoot, {0, 0.6f, 0.3f}, 0.6f);

  Node* flyRoot = w.createNode("FlyEnemy", templates);
  buildFlyer(w, flyRoot);
  flyRoot->transform().setLocalRotation(facingPlayer);
  flyRoot->transform().setLocalScale({kFlyerScale, kFlyerScale, kFlyerScale});
  makeHittable(flyRoot, "FlyEnemy", {0, 0, 0.05f}, {1.1f, 0.4f, 0.75f});
  auto* fly = flyRoot->add<FlyEnemy>();
  fly->isEnemyType = EnemyType::FlyE;
  fly->health = fly->Maxhealth = 30.0f;
  fly->Damage = 4.0f;
  fly->Speed = 6.0f;
  fly->Blood = addBlood(w, flyRoot, {0, 0, 0.2f}, 0.5f);

  boss.DogEnemy = dogRoot;
  boss.FlyEnemy = flyRoot;

  Node* enemies = w.createNode("Enemies");
  Node* poolNode = w.createNode("EnemyPool");
  auto* pool = poolNode->add<EnemyPool>();
  pool->EnemyParent = enemies;
  pool->maxflye = 6.0f;
  return pool;
}

}  // namespace content
