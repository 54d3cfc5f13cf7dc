#pragma once
// The 3-D part of the game scene. The track scrolls towards +z under a playing area that stays
// put: the player holds x = 30 just short of z = 24.61, facing +z, where the boss and its
// pursuers come from, running along -z.
#include "engine/math/Math.h"

namespace engine {
class Node;
class ParticleSystem;
class World;
}  // namespace engine
class BossMgr;
class EnemyPool;
class RoadMgr;
namespace Brantwell::QFX::Scripts {
class InventoryManager;
}

namespace content {

// Where the player's character stands; its character and camera rig build on this spot.
inline constexpr engine::Vector3 kPlayerSpot{30.0f, 0.0f, 23.4f};

struct Stage {
  BossMgr* boss = nullptr;
  Brantwell::QFX::Scripts::InventoryManager* inventory = nullptr;
  engine::Node* player = nullptr;
  EnemyPool* pool = nullptr;
  RoadMgr* road = nullptr;
  // Carries the post-processing volume.
  engine::Node* volume = nullptr;
};

Stage buildStage(engine::World& w);

// Pursuers pass through one another and through the player's character in the layer matrix
// (GamePhysics.cpp).
void separateEnemies(engine::World& w);

// The landscape: segment sets, scenery and skies (GameTrack.cpp).
RoadMgr* buildTrack(engine::World& w);
// The light and the haze that go with a level's sky.
struct LevelLook {
  engine::Color haze, sun;
  float sunIntensity;
  engine::Color ambient;
};
LevelLook levelLook(int level);

// The dog and flyer templates, the "Enemies" parent and the pool (GamePursuers.cpp); the
// boss's template fields are filled in.
EnemyPool* buildPursuers(engine::World& w, BossMgr& boss);
// A burst of blood at a point of parent, played on each hit; scale sizes it to the creature.
engine::ParticleSystem* addBlood(engine::World& w, engine::Node* parent, const engine::Vector3& at, float scale);

}  // namespace content
