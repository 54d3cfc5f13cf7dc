/*
 * Records the starting strength of the lights, lines and decals at and below its node on the first
 * frame, then scales those recorded values down each frame until the node's timed removal.
 */
#include "content/weapons/EffectLifetime.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/Effects.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"

namespace content {

using namespace engine;

BR_DESCRIBE(EffectLifetime) {
  d.field("lifetime", &EffectLifetime::lifetime);
  d.field("fadeTime", &EffectLifetime::fadeTime);
}

void EffectLifetime::onFirstFrame() {
  for (Light* l : node().getAllInChildren<Light>()) lights_.push_back({l, l->intensity});
  // Lines keep their colours and lose alpha.
  for (LineRenderer* l : node().getAllInChildren<LineRenderer>()) lines_.push_back({l, l->colors.start.a, l->colors.end.a});
  for (DecalProjector* d : node().getAllInChildren<DecalProjector>()) decals_.push_back({d, d->fadeFactor});
  world().destroy(&node(), std::max(lifetime, 0.0f));
}

// With lifetime 12 and fadeTime 2 the result stays 1 up to age 10, is 0.5 at 11 and 0 at 12. A
// zero or negative lifetime gives 0 before the division is reached.
float EffectLifetime::remaining() const {
  const float fade = fadeTime > 0.0f && fadeTime < lifetime ? fadeTime : lifetime;
  if (fade <= 0.0f) return 0.0f;
  return std::clamp((lifetime - age_) / fade, 0.0f, 1.0f);
}

void EffectLifetime::onFrame() {
  age_ += time().delta();
  const float k = remaining();
  for (auto& s : lights_)
    if (s.part) s.part->intensity = s.value * k;
  for (auto& s : lines_)
    if (s.part) {
      s.part->colors.start.a = s.value * k;
      s.part->colors.end.a = s.value2 * k;
    }
  for (auto& s : decals_)
    if (s.part) s.part->fadeFactor = s.value * k;
}

}  // namespace content
