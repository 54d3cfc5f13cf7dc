/*
 * Works out how strongly a light reaches a point and keeps the light listed with the world's
 * render service. Enabling adds it and disabling removes it; destroying repeats the removal. The
 * strength is computed afresh from the transform and public fields on each call.
 */
#include "engine/render/Light.h"

#include "engine/core/World.h"
#include "engine/render/RenderService.h"

namespace engine {

BR_DESCRIBE(Light) {
  d.field("type", &Light::type);
  d.field("color", &Light::color);
  d.field("intensity", &Light::intensity);
  d.field("range", &Light::range);
  d.field("spotAngle", &Light::spotAngle);
  d.field("shadows", &Light::shadows);
  d.field("shadowStrength", &Light::shadowStrength);
  d.field("cullingMask", &Light::cullingMask);
}

float Light::attenuationAt(const Vector3& p) const {
  if (type == LightType::Directional) return intensity;
  Vector3 to = p - transform().position();
  float d = to.magnitude();
  if (range <= 0.0f || d >= range) return 0.0f;
  // Smooth fall-off that reaches zero exactly at the range.
  float f = 1.0f - (d / range) * (d / range);
  // Halfway to the range f is 0.75, so 0.5625 of the intensity is left.
  float a = intensity * f * f;
  if (type == LightType::Spot) {
    float half = spotAngle * 0.5f;
    float angle = d > 0.0f ? Vector3::angle(transform().forward(), to) : 0.0f;
    if (angle > half) return 0.0f;
    // Soft edge over the outer tenth of the cone.
    float edge = std::max(half * 0.1f, 1e-3f);
    // A 30 degree spot has half 15 and edge 1.5, so 14.25 degrees off axis gives 0.5.
    a *= mathf::clamp01((half - angle) / edge);
  }
  return a;
}

void Light::onEnable() { world().service<RenderService>().add(this); }
void Light::onDisable() {
  if (auto* s = world().findService<RenderService>()) s->remove(this);
}
void Light::onDestroy() { onDisable(); }

}  // namespace engine
