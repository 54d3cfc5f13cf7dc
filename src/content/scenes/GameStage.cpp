#include "content/scenes/GameStage.h"

#include "camera/CameraController.h"
#include "character/Controller.h"
#include "content/actors/CameraRig.h"
#include "content/actors/Boss.h"
#include "content/actors/Footsteps.h"
#include "content/actors/Player.h"
#include "content/weapons/WeaponTemplates.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "game/BossMgr.h"
#include "game/DamageTrain.h"
#include "game/EnemyPool.h"
#include "game/RoadMgr.h"
#include "game/SavaDataMgr.h"
#include "inventory/InventoryManager.h"

namespace content {

using engine::Color;
using engine::Node;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The boss stands this far behind the player at the start: close enough to loom, far enough
// that at the first level's pace it needs about a minute to get within striking range.
constexpr float kBossStartDistance = 20.0f;
constexpr float kBossScale = 1.5f;

BossMgr* boss(engine::World& w, Node* playerNode) {
  Node* root = w.createNode("Boss");
  root->transform().setPosition(kPlayerSpot + Vector3{0, 0, kBossStartDistance});
  // Facing -z: its forward axis runs at the player, its sideways axis along x.
  root->transform().setRotation(Quaternion::euler(0, 180, 0));
  root->transform().setLocalScale({kBossScale, kBossScale, kBossScale});
  BossParts parts = buildBoss(w, root);

  auto* mgr = root->add<BossMgr>();
  mgr->Player = playerNode;
  mgr->HorSpeed = 1.0f;

  // The one collider that takes the player's shots; no body on it or above it, so a ray's
  // hit is this node and no other.
  Node* body = parts.body;
  body->layer = engine::layers::nameToLayer("Enemy");
  auto* box = body->add<engine::BoxCollider>();
  box->center = {0, 0.1f, -0.4f};
  box->size = {3.4f, 3.2f, 8.2f};
  body->add<DamageTrain>()->bossM = mgr;
  addSurface(body, struckSurface(w, StruckSurface::Flesh));

  // Its own copy of the face material: a flash must not repaint every part drawn with it.
  engine::Material& face = parts.face->material();
  face.name = "Boss Face (Instance)";
  mgr->Face = parts.face->sharedMaterial();
  mgr->blood = addBlood(w, body, {0, 0.8f, 2.6f}, 2.0f);

  // Dogs set off from behind the boss's hind legs and overtake it.
  Node* dogs = w.createNode("DogCreatePos", root);
  dogs->transform().setLocalPosition({0, 0, -7.0f});
  mgr->DogCreatePos = dogs;
  return mgr;
}

}  // namespace

Stage buildStage(engine::World& w) {
  Stage s;
  const int level = SavaDataMgr::Instance().Cur_Level;
  const LevelLook look = levelLook(level);

  auto& render = w.service<engine::RenderService>();
  render.settings.ambientColor = look.ambient;
  render.settings.fog = true;
  render.settings.fogMode = engine::FogMode::Linear;
  render.settings.fogColor = look.haze;
  render.settings.fogStart = 45.0f;
  render.settings.fogEnd = 150.0f;

  separateEnemies(w);

  Node* sun = w.createNode("Sun");
  sun->transform().setEulerAngles({42.0f, -35.0f, 0.0f});
  auto* light = sun->add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->intensity = look.sunIntensity;
  light->color = look.sun;

  // What the player and the pursuers stand on stays put; the scrolling road is only seen.
  Node* floor = w.createNode("Floor");
  floor->layer = engine::layers::nameToLayer("Ground");
  floor->transform().setPosition({30.0f, -0.5f, 30.0f});
  floor->add<engine::BoxCollider>()->size = {80.0f, 1.0f, 400.0f};
  addSurface(floor, struckSurface(w, StruckSurface::Road));

  s.road = buildTrack(w);
  // Facing the oncoming boss (+z), with the camera behind, so the boss is in view from the start.
  Brantwell::QFX::Scripts::Controller* character = buildPlayer(w, kPlayerSpot, 0.0f);
  Brantwell::QFX::Scripts::CameraController* rig = buildCameraRig(w, *character, look.haze);
  // The game camera draws the level's sky, out to the far scenery.
  if (auto* cam = rig->node().get<engine::Camera>()) {
    cam->clearFlags = engine::ClearFlags::Skybox;
    cam->farClipPlane = 600.0f;
  }
  s.player = &character->node();
  s.inventory = character->inventoryManager;
  s.boss = boss(w, s.player);
  s.pool = buildPursuers(w, *s.boss);

  // Authored local; the level manager makes it cover the whole level.
  Node* volumeNode = w.createNode("PostProcessVolume");
  auto* volume = volumeNode->add<engine::PostProcessVolume>();
  volume->isGlobal = false;
  volume->vignetteIntensity = 0.3f;
  volume->bloomIntensity = 0.2f;
  s.volume = volumeNode;
  return s;
}

}  // namespace content
