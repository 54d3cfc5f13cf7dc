#pragma once
// An on-screen marker of where damage came from: a copy of one of the HUD's marker images that
// sits on the screen's edge (or on a circle) in the direction of the attacker, fades in, stays
// 2.5 s after its last hit and fades out. Hits from nearly the same direction share one marker.
#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace engine {
class Image;
}

namespace Brantwell::QFX::Scripts {

class Controller;

class HitMarker : public engine::Component {
  BR_COMPONENT(HitMarker)
 public:
  engine::Vector3 targetPosition;
  engine::Ref<Controller> player;
  engine::Ref<engine::Node> enemy;
  engine::Ref<engine::Image> image;
  engine::Vector2 center;
  float halfHeightScreen = 0, halfWeightScreen = 0;
  float angleBetweenEnemyAndPlayer = 0;
  // -1: on the screen's border; otherwise the radius of the circle at 1080 pixels of height.
  int circleRadius = -1;
  bool setPosition = false;

  // Distance of the marker from the screen centre for angle a, on the border of a screen of
  // half sizes (halfWidth, halfHeight).
  static float BorderDistance(float a, float halfWidth, float halfHeight);
  // Marker size by the distance to the attacker (unchanged from 30 to 60).
  static float SizeFor(float distance, float current);
  // Makes the marker full again and holds it another 2.5 s.
  void Restart();
  void CalculateSize();

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;

 private:
  engine::Routine FadeIn();
  engine::Routine FadeOutLater();
  float Angle() const;
  void Remove();
  engine::RoutineId fadeRoutine_ = 0;
  bool fading_ = false;
};

}  // namespace Brantwell::QFX::Scripts
