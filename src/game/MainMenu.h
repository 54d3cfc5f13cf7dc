#pragma once
// The main menu: the start button and the three service buttons.
#include "engine/core/World.h"
#include "engine/ui/Widgets.h"

class MainMenu : public engine::Component {
  BR_COMPONENT(MainMenu)
 public:
  engine::Ref<engine::Text> inter_text;

  void onFirstFrame() override;
  void KeFu();
  void YinSi();
  void ZembaZhuXiao();
  void StartGame();
};
