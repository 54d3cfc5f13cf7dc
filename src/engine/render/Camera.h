#pragma once
// A camera: how the world is projected onto the screen (or onto a render texture), and the
// conversions between world, viewport (0..1) and screen (pixels, origin bottom-left) points.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Geometry.h"
#include "engine/math/Rect.h"

namespace engine {

class RenderTexture;
class World;

enum class ClearFlags { Skybox, SolidColor, DepthOnly, Nothing };

class Camera : public Component {
  BR_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view's height in metres
  int cullingMask = -1;           // bit n draws layer n
  float depth = 0.0f;             // cameras draw from low to high depth
  ClearFlags clearFlags = ClearFlags::Skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
  Rect viewportRect{0, 0, 1, 1};  // fraction of the target
  std::shared_ptr<RenderTexture> targetTexture;

  // Width over height: the set value, else the target's (texture or screen part).
  float aspect() const;
  void setAspect(float a) { aspect_ = a; }
  void resetAspect() { aspect_ = -1.0f; }
  bool hasAspectOverride() const { return aspect_ > 0.0f; }

  // Pixel area drawn into, on the target texture or the screen.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;

  Matrix4x4 projectionMatrix() const;
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;
  // Projection times view.
  Matrix4x4 viewProjectionMatrix() const;

  // x, y in pixels (or viewport 0..1); z is the distance in metres in front of the camera.
  Vector3 worldToScreenPoint(const Vector3& p) const;
  Vector3 screenToWorldPoint(const Vector3& p) const;
  Vector3 worldToViewportPoint(const Vector3& p) const;
  Vector3 viewportToWorldPoint(const Vector3& p) const;
  Vector3 screenToViewportPoint(const Vector3& p) const;
  Vector3 viewportToScreenPoint(const Vector3& p) const;
  // From the near plane through the point (z ignored).
  Ray screenPointToRay(const Vector3& p) const;
  Ray viewportPointToRay(const Vector3& p) const;

  // Left, right, bottom, top, near, far; normals point inwards.
  FrustumPlanes frustumPlanes() const;
  bool canSee(const Vector3& p) const { return insideAllPlanes(frustumPlanes(), p); }
  bool canSee(const Bounds& b) const { return boundsTouchPlanes(frustumPlanes(), b); }
  bool drawsLayer(int layer) const { return (cullingMask & (1 << (layer & 31))) != 0; }

  // The first enabled camera on an active node tagged "MainCamera"; nullptr when none.
  static Camera* main(World& world);
  static Camera* main();
  // Enabled cameras on active nodes, by depth (then by when they were enabled).
  static std::vector<Camera*> all(World& world);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  float aspect_ = -1.0f;
};

}  // namespace engine
