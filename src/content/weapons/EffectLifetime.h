#pragma once
// Short-lived effects remove themselves: this one after a set time of game time, fading out on
// the way whatever shines or is painted by it (lights, lines, decals, on its node and below),
// which the weapons' DestroyObject (lines and trails only) does not. Particle effects that end
// by themselves use their particle system's stop action instead.
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class DecalProjector;
class Light;
class LineRenderer;
}  // namespace engine

namespace content {

class EffectLifetime : public engine::Component {
  BR_COMPONENT(EffectLifetime)
 public:
  EffectLifetime() = default;
  EffectLifetime(const EffectLifetime& o) : Component(o), lifetime(o.lifetime), fadeTime(o.fadeTime) {}

  // Seconds from the first frame until the node is removed.
  float lifetime = 1.0f;
  // The fade takes the last fadeTime seconds; 0 (or more than the lifetime) fades the whole life.
  float fadeTime = 0.0f;

  void onFirstFrame() override;
  void onFrame() override;

  // How much of the start brightness is left, 1 down to 0.
  float remaining() const;

 private:
  // A part and what it showed at the first frame (for lines: the start and end alpha).
  template <class T>
  struct Start {
    engine::Ref<T> part;
    float value = 0, value2 = 0;
  };
  float age_ = 0.0f;
  std::vector<Start<engine::Light>> lights_;
  std::vector<Start<engine::LineRenderer>> lines_;
  std::vector<Start<engine::DecalProjector>> decals_;
};

}  // namespace content
