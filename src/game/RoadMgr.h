#pragma once
// The scrolling track: the playing area stays put and three landscape segments, 60 m each,
// slide towards +z under it every physics step. When the front one reaches the end of its run
// the three swap roles, the front one going round to the rear, so the road never ends. Each
// level has its own segment set, scenery and sky.
#include <memory>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/Material.h"

class RoadMgr : public engine::Component {
  BR_COMPONENT(RoadMgr)
 public:
  // Where each role starts; every step moves it towards start + kSegmentLength along z.
  static constexpr float kSegmentLength = 60.0f;
  static const engine::Vector3 kRearStart, kMiddleStart, kFrontStart;

  std::vector<engine::Ref<engine::Node>> Level1, Level2, level3, level4;
  engine::Ref<engine::Node> Level1_T, Level2_T, Level3_T, Level4_T;
  engine::Ref<engine::Node> T01, T02, T03;
  std::vector<std::shared_ptr<engine::Material>> Skybox;
  float Speed = 0.2f;

  void onFirstFrame() override;
  void onFixedStep() override;

  // Sets the scene's sky material.
  void ChangSkyBox(std::shared_ptr<engine::Material> material);

 private:
  bool UseSet(const std::vector<engine::Ref<engine::Node>>& set, const engine::Ref<engine::Node>& scenery, const char* name);
};
