#pragma once
// Lights: a sun, lamps and spotlights.
#include "engine/core/Component.h"

namespace engine {

enum class LightType { Directional, Point, Spot };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
  BR_COMPONENT(Light)
 public:
  LightType type = LightType::Point;
  Color color = Color::white();
  float intensity = 1.0f;
  float range = 10.0f;      // point and spot
  float spotAngle = 30.0f;  // full cone angle, degrees
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.0f;
  int cullingMask = -1;

  // Light reaching a point from this light, before surface angle (1 for directional lights).
  float attenuationAt(const Vector3& p) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

}  // namespace engine
