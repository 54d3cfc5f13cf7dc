/*
 * Loads the next scene with its activation held back while onFrame eases the slider towards full.
 * The two meet in operation: the bar's arrival, not the end of loading, gives the scene leave to
 * start.
 */
#include "game/LoadingManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "game/LoadName.h"

BR_DESCRIBE(LoadingManager) {
  d.field("text", &LoadingManager::text);
  d.field("slider", &LoadingManager::slider);
}

void LoadingManager::onFirstFrame() {
  if (world().scenes().activeName() == "Loading") startRoutine(LoadScene());
  targetValue = 1.0f;
}

engine::Routine LoadingManager::LoadScene() {
  operation = world().scenes().loadAsync(LoadName::LoadNameing);
  // An unknown or empty name has already been logged by the loader; the bar fills and we stay.
  if (!operation) co_return;
  operation->allowActivation = false;
  co_await engine::WaitLoad{operation};
}

void LoadingManager::onFrame() {
  if (!slider) return;
  float value = slider->value();
  if (value != targetValue) {
    // Each frame closes a share of the remaining gap, 2% at a delta of 0.02, so the bar alone
    // would never quite arrive; within 0.01 it snaps to the target.
    value = engine::mathf::lerp(value, targetValue, world().time().delta() * loadingSpeed);
    if (std::fabs(value - targetValue) < 0.01f) {
      value = targetValue;
      if (operation) operation->allowActivation = true;
    }
    slider->setValue(value);
  }
  if (text) text->text = std::to_string(static_cast<int>(slider->value() * 100.0f)) + "%";
}
