#pragma once
// The 3-D part of the game scene: camera, light, ground, the boss and the player.
namespace engine {
class Node;
class World;
}  // namespace engine
class BossMgr;
namespace Brantwell::QFX::Scripts {
class InventoryManager;
}

namespace content {

struct Stage {
  BossMgr* boss = nullptr;
  Brantwell::QFX::Scripts::InventoryManager* inventory = nullptr;
  // Carries the post-processing volume.
  engine::Node* volume = nullptr;
};

Stage buildStage(engine::World& w);

}  // namespace content
