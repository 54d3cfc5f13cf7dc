#pragma once
// Removes a short-lived object (a muzzle flash, a dropped magazine) destroyTime seconds after its
// first frame, fading the colours of its line or trail renderer meanwhile.
#include "engine/core/Component.h"

namespace Brantwell::QFX::Scripts {

class DestroyObject : public engine::Component {
  BR_COMPONENT(DestroyObject)
 public:
  float destroyTime = 0;

  void onFirstFrame() override;
  void onFrame() override;

 private:
  engine::Routine Remove();
  float currentTime = 0;
};

}  // namespace Brantwell::QFX::Scripts
