#pragma once
// The splash scene: starts the host activity and moves on to the main menu after 2 s.
#include <string>

#include "engine/core/World.h"

class splansh : public engine::Component {
  BR_COMPONENT(splansh)
 public:
  void onFirstFrame() override;
  void loadNext();
  // Host message: the text the host hands the game at start-up, kept under "init".
  void InitCallback(std::string str);
};
