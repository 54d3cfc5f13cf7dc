#include "content/scenes/GameStage.h"

#include "character/Controller.h"
#include "content/actors/CameraRig.h"
#include "content/actors/Footsteps.h"
#include "content/actors/Player.h"

#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/PostProcessVolume.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"
#include "game/BossMgr.h"
#include "inventory/InventoryManager.h"

namespace content {

using engine::Color;
using engine::Node;
using engine::PrimitiveType;
using engine::Vector3;

namespace {

Node* part(engine::World& w, PrimitiveType type, const char* name, Node* parent, Vector3 pos, Vector3 scale, Color color) {
  Node* n = engine::createPrimitive(w, type, name, parent);
  n->transform().setLocalPosition(pos);
  n->transform().setLocalScale(scale);
  if (auto* r = n->get<engine::MeshRenderer>()) r->material().setColor(color);
  return n;
}

// A hulking placeholder made of boxes and spheres; the boss's own model replaces it.
void bossBody(engine::World& w, Node* boss) {
  const Color hide{0.36f, 0.28f, 0.24f, 1.0f};
  const Color dark{0.2f, 0.15f, 0.13f, 1.0f};
  const Color eye{1.0f, 0.35f, 0.1f, 1.0f};
  Node* body = part(w, PrimitiveType::Cube, "TrainBody", boss, {0, 4.5f, 0}, {6, 5, 9}, hide);
  body->layer = 14;  // Enemy
  part(w, PrimitiveType::Sphere, "Head", boss, {0, 6.5f, 5.5f}, {4.2f, 3.8f, 4.2f}, {0.42f, 0.42f, 0.42f, 1});
  part(w, PrimitiveType::Sphere, "EyeLeft", boss, {-1.1f, 7.2f, 7.3f}, {0.8f, 0.8f, 0.8f}, eye);
  part(w, PrimitiveType::Sphere, "EyeRight", boss, {1.1f, 7.2f, 7.3f}, {0.8f, 0.8f, 0.8f}, eye);
  part(w, PrimitiveType::Cube, "Jaw", boss, {0, 5.0f, 7.0f}, {3.0f, 0.8f, 1.6f}, dark);
  for (int i = 0; i < 4; ++i) {
    float x = i % 2 == 0 ? -2.4f : 2.4f;
    float z = i < 2 ? 3.0f : -3.0f;
    part(w, PrimitiveType::Cylinder, i < 2 ? "FrontLeg" : "HindLeg", boss, {x, 1.2f, z}, {1.4f, 1.2f, 1.4f}, dark);
  }
  part(w, PrimitiveType::Cube, "Spine", boss, {0, 7.3f, -1.0f}, {1.0f, 0.9f, 7.0f}, dark);
}

}  // namespace

Stage buildStage(engine::World& w) {
  Stage s;
  auto& render = w.service<engine::RenderService>();
  render.settings.ambientColor = {0.38f, 0.4f, 0.45f, 1.0f};
  render.settings.fog = true;
  render.settings.fogMode = engine::FogMode::Linear;
  render.settings.fogColor = {0.62f, 0.66f, 0.72f, 1.0f};
  render.settings.fogStart = 40.0f;
  render.settings.fogEnd = 140.0f;

  Node* sun = w.createNode("Sun");
  sun->transform().setEulerAngles({50.0f, -30.0f, 0.0f});
  auto* light = sun->add<engine::Light>();
  light->type = engine::LightType::Directional;
  light->intensity = 1.1f;
  light->color = {1.0f, 0.96f, 0.88f, 1.0f};

  Node* ground = part(w, PrimitiveType::Plane, "Ground", nullptr, {30.0f, 0.0f, -30.0f}, {3.0f, 1.0f, 16.0f},
                      {0.36f, 0.42f, 0.3f, 1.0f});
  ground->layer = 16;
  addSurface(ground, grassSurface());
  Node* road = part(w, PrimitiveType::Cube, "Road", nullptr, {30.0f, 0.01f, -30.0f}, {10.0f, 0.02f, 160.0f},
                    {0.3f, 0.28f, 0.26f, 1.0f});
  addSurface(road, roadSurface());

  // The player holds the middle of the road facing the oncoming boss (-z), with the camera
  // behind, so the boss is in view from the start.
  Brantwell::QFX::Scripts::Controller* player = buildPlayer(w, {30.0f, 0.0f, 0.0f}, 180.0f);
  buildCameraRig(w, *player, render.settings.fogColor);
  s.inventory = player->inventoryManager;

  // The boss comes up from behind along +z.
  Node* boss = w.createNode("Boss");
  boss->transform().setPosition({30.0f, 0.0f, -40.0f});
  bossBody(w, boss);
  s.boss = boss->add<BossMgr>();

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
