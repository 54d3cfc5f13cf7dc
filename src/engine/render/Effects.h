#pragma once
// Scene effects the renderer applies: decals, post-processing volumes and camera motion blur.
#include <memory>

#include "engine/core/Component.h"

namespace engine {

class Material;

// Projects its material along its +z onto whatever lies in its box (blood, scorch marks).
class DecalProjector : public Component {
  BR_COMPONENT(DecalProjector)
 public:
  std::shared_ptr<Material> material;
  Vector3 size{1, 1, 1};    // width, height, projection depth
  Vector2 pivot{0, 0};      // offset of the box centre in its own x, y
  float fadeFactor = 1.0f;  // 0 invisible .. 1 opaque
  float drawDistance = 1000.0f;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

// Screen effects that apply everywhere (global) or inside the node's box, blended by weight;
// with several, higher priority wins.
class PostProcessVolume : public Component {
  BR_COMPONENT(PostProcessVolume)
 public:
  bool isGlobal = true;
  float weight = 1.0f;  // 0..1
  float priority = 0.0f;
  float blendDistance = 0.0f;
  Vector3 size{1, 1, 1};  // local box for non-global volumes

  // Effects; 0 turns one off.
  float bloomIntensity = 0.0f;
  float vignetteIntensity = 0.0f;
  float exposure = 0.0f;  // stops
  Color colorFilter = Color::white();

  // How much of the volume applies at a camera position: weight inside, fading out over
  // blendDistance outside the box, 0 beyond.
  float influenceAt(const Vector3& cameraPosition) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

// Camera motion blur: put it on the camera's node.
class MotionBlur : public Component {
  BR_COMPONENT(MotionBlur)
 public:
  float shutterAngle = 270.0f;  // degrees; 360 blurs over the whole frame
  int sampleCount = 10;
  float frameBlending = 0.0f;  // 0..1 of the previous frame kept
};

}  // namespace engine
