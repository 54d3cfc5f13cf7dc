// A small proving ground for the character: a road floor and grass beside it, ceilings at three
// heights, a wall, a ramp up to a platform whose far edge drops 3 m. Tests and players try
// movement here; the character starts on the road facing +z with the wall ahead.
#include <cmath>

#include "character/Controller.h"
#include "content/actors/CameraRig.h"
#include "content/actors/Footsteps.h"
#include "content/actors/Player.h"
#include "content/scenes/SceneIndex.h"
#include "engine/physics/Primitives.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderService.h"
#include "engine/render/Renderer.h"

namespace content {

using engine::Color;
using engine::Node;
using engine::Vector3;

namespace {

Node* block(engine::World& w, const char* name, Vector3 centre, Vector3 size, Color color, float pitch = 0) {
  Node* n = engine::createSolidPrimitive(w, engine::PrimitiveType::Cube, name);
  n->transform().setPosition(centre);
  n->transform().setEulerAngles({pitch, 0, 0});
  n->transform().setLocalScale(size);
  if (auto* r = n->get<engine::MeshRenderer>()) r->material().setColor(color);
  return n;
}

void buildCharacterLab(engine::World& w) {
  auto& render = w.service<engine::RenderService>();
  render.settings.ambientColor = {0.4f, 0.42f, 0.46f, 1.0f};

  Node* sun = w.createNode("Sun");
  sun->transform().setEulerAngles({50, -30, 0});
  auto* light = sun->add<engine::Light>();
  light->type = engine::LightType::Directional;

  const Color road{0.32f, 0.3f, 0.28f, 1}, grass{0.3f, 0.45f, 0.25f, 1}, stone{0.55f, 0.53f, 0.5f, 1};
  // Floors: the road down the middle (x -5..5), grass on both sides; tops at height 0.
  addSurface(block(w, "Road", {0, -0.5f, 10}, {10, 1, 60}, road), roadSurface());
  addSurface(block(w, "GrassLeft", {-15, -0.5f, 10}, {20, 1, 60}, grass), grassSurface());
  addSurface(block(w, "GrassRight", {15, -0.5f, 10}, {20, 1, 60}, grass), grassSurface());

  // The wall across the road, 12 m ahead of the start.
  addSurface(block(w, "Wall", {0, 1.5f, 12.5f}, {10, 3, 1}, stone), roadSurface());

  // Ceilings over the right-hand grass, their undersides at 2 m (crouch under it), 3.2 m (too
  // low to jump) and 4.3 m (a jump rises to 2.34 m under it, above the usual 2 m).
  block(w, "CeilingCrouch", {9, 2.25f, -6}, {4, 0.5f, 4}, stone);
  block(w, "CeilingLow", {9, 3.45f, 0}, {4, 0.5f, 4}, stone);
  block(w, "CeilingHigh", {9, 4.55f, 6}, {4, 0.5f, 4}, stone);

  // A ramp up the left-hand grass onto a platform 3 m high whose far edge drops to the grass.
  const float rise = 3.0f, run = 8.0f;
  const float angle = std::atan2(rise, run) * 57.29578f;
  const float length = std::sqrt(rise * rise + run * run);
  Node* ramp = block(w, "Ramp", {-12, rise / 2 - 0.2f, 8 + run / 2}, {6, 0.4f, length}, stone, -angle);
  addSurface(ramp, roadSurface());
  addSurface(block(w, "Platform", {-12, rise / 2, 20}, {6, rise, 8}, stone), roadSurface());

  buildCameraRig(w, *buildPlayer(w, {0, 0, 0}, 0), {0.6f, 0.68f, 0.78f, 1.0f});
}

[[maybe_unused]] const bool registered = [] {
  engine::Scenes::registerScene("CharacterLab", kCharacterLabIndex, buildCharacterLab);
  return true;
}();

}  // namespace

}  // namespace content
