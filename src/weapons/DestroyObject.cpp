/*
 * Starts a timed removal on the first frame, while onFrame fades the colours on a clock of its
 * own.
 */
#include "weapons/DestroyObject.h"

#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"

namespace Brantwell::QFX::Scripts {

void DestroyObject::onFirstFrame() { startRoutine(Remove()); }

engine::Routine DestroyObject::Remove() {
  co_await engine::WaitSeconds{destroyTime};
  world().destroy(&node());
}

void DestroyObject::onFrame() {
  currentTime += world().time().frameDelta;
  // Each frame fades from the last frame's alpha, so the fade compounds.
  const float t = destroyTime > 0 ? currentTime / destroyTime : 1.0f;
  // With destroyTime 1 and frames of 0.1 s, an alpha of 1 becomes 0.9, then 0.72, ahead of an even
  // fade. A destroyTime of 0 clears it at once.
  auto fade = [t](engine::ColorRange& c) {
    c.start.a = c.start.a + (0.0f - c.start.a) * t;
    c.end.a = c.end.a + (0.0f - c.end.a) * t;
  };
  if (auto* line = node().get<engine::LineRenderer>()) fade(line->colors);
  else if (auto* trail = node().get<engine::TrailRenderer>()) fade(trail->colors);
}

BR_DESCRIBE(DestroyObject) { d.field("destroyTime", &DestroyObject::destroyTime); }

}  // namespace Brantwell::QFX::Scripts
