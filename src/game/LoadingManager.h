#pragma once
// The loading screen: loads the scene named by LoadName in the background and lets it in only
// once the bar, which eases towards full at its own pace, has got there.
#include <memory>

#include "engine/core/Scenes.h"
#include "engine/core/World.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Widgets.h"

class LoadingManager : public engine::Component {
  BR_COMPONENT(LoadingManager)
 public:
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Slider> slider;

  void onFirstFrame() override;
  void onFrame() override;

 private:
  engine::Routine LoadScene();

  std::shared_ptr<engine::AsyncLoad> operation;
  float loadingSpeed = 1.0f;
  float targetValue = 0.0f;
};
