#pragma once
// Level selection: the level buttons unlocked by LevelAcess, and the story panel that the very
// first choice opens.
#include <vector>

#include "engine/core/World.h"

class LevelSelect : public engine::Component {
  BR_COMPONENT(LevelSelect)
 public:
  // Objects carrying the level buttons that can be unlocked, in level order.
  std::vector<engine::Ref<engine::Node>> lockList;
  engine::Ref<engine::Node> juqing;

  void onFirstFrame() override;
  void Back();
  void levelSelect(int i);
  void StartGame();
};
