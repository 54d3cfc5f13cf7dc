/*
 * Lists the editable fields of the effect components, ties decals and volumes to the render
 * service, and computes how strongly a volume acts at a camera position. Decals and volumes add
 * themselves when enabled and take themselves out when disabled or destroyed, so the service does
 * not keep a pointer to a dead component.
 */
#include "engine/render/Effects.h"

#include "engine/core/World.h"
#include "engine/render/RenderService.h"

namespace engine {

BR_DESCRIBE(DecalProjector) {
  d.field("size", &DecalProjector::size);
  d.field("pivot", &DecalProjector::pivot);
  d.field("fadeFactor", &DecalProjector::fadeFactor);
  d.field("drawDistance", &DecalProjector::drawDistance);
}

BR_DESCRIBE(PostProcessVolume) {
  d.field("isGlobal", &PostProcessVolume::isGlobal);
  d.field("weight", &PostProcessVolume::weight);
  d.field("priority", &PostProcessVolume::priority);
  d.field("blendDistance", &PostProcessVolume::blendDistance);
  d.field("size", &PostProcessVolume::size);
  d.field("bloomIntensity", &PostProcessVolume::bloomIntensity);
  d.field("vignetteIntensity", &PostProcessVolume::vignetteIntensity);
  d.field("exposure", &PostProcessVolume::exposure);
  d.field("colorFilter", &PostProcessVolume::colorFilter);
}

BR_DESCRIBE(MotionBlur) {
  d.field("shutterAngle", &MotionBlur::shutterAngle);
  d.field("sampleCount", &MotionBlur::sampleCount);
  d.field("frameBlending", &MotionBlur::frameBlending);
}

void DecalProjector::onEnable() { world().service<RenderService>().add(this); }
void DecalProjector::onDisable() {
  // Looks the service up without insisting on it, since there is nothing to leave when none is
  // found.
  if (auto* s = world().findService<RenderService>()) s->remove(this);
}
// Removal can run twice for one component, once on disable and again here.
void DecalProjector::onDestroy() { onDisable(); }

float PostProcessVolume::influenceAt(const Vector3& cameraPosition) const {
  float w = mathf::clamp01(weight);
  if (isGlobal) return w;
  // Distance from the box in the volume's own space, scaled back to metres.
  Vector3 local = transform().inverseTransformPoint(cameraPosition);
  // Inside the box each axis contributes zero, so the distance is measured to the nearest face,
  // edge or corner.
  Vector3 half = size * 0.5f;
  Vector3 out(std::max(0.0f, std::fabs(local.x) - half.x), std::max(0.0f, std::fabs(local.y) - half.y),
              std::max(0.0f, std::fabs(local.z) - half.z));
  float dist = Vector3::scale(out, transform().lossyScale()).magnitude();
  if (dist <= 0.0f) return w;
  // Without a blend distance the edge is hard, and this exit also keeps the division below from
  // dividing by zero.
  if (blendDistance <= 0.0f || dist >= blendDistance) return 0.0f;
  // With weight 0.8, blend distance 4 and a camera 1 m outside, this gives 0.8 * 0.75 = 0.6.
  return w * (1.0f - dist / blendDistance);
}

void PostProcessVolume::onEnable() { world().service<RenderService>().add(this); }
void PostProcessVolume::onDisable() {
  if (auto* s = world().findService<RenderService>()) s->remove(this);
}
void PostProcessVolume::onDestroy() { onDisable(); }

}  // namespace engine
