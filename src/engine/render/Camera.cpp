/*
 * Computes a camera's matrices and converts points between world, viewport (0 to 1 across the
 * camera's rect) and screen pixels. Nearly all of it rests on the pixel rect, which follows the
 * target texture or the display and feeds the aspect ratio, and through it the projection. Nothing
 * is cached, so changed fields count at the next call. Enabling and disabling keep the camera
 * registered with the render service, which the static lookups search.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/render/DisplaySettings.h"
#include "engine/render/RenderService.h"
#include "engine/render/Texture.h"

namespace engine {

BR_DESCRIBE(Camera) {
  d.field("fieldOfView", &Camera::fieldOfView);
  d.field("nearClipPlane", &Camera::nearClipPlane);
  d.field("farClipPlane", &Camera::farClipPlane);
  d.field("orthographic", &Camera::orthographic);
  d.field("orthographicSize", &Camera::orthographicSize);
  d.field("cullingMask", &Camera::cullingMask);
  d.field("depth", &Camera::depth);
  d.field("clearFlags", &Camera::clearFlags);
  d.field("backgroundColor", &Camera::backgroundColor);
  d.field("viewportRect", &Camera::viewportRect);
  // Goes through the accessors, so reading it without an override gives the computed ratio, not
  // the stored aspect_.
  d.property("aspect", &Camera::aspect, &Camera::setAspect);
}

Rect Camera::pixelRect() const {
  float tw, th;
  if (targetTexture) {
    tw = static_cast<float>(targetTexture->width());
    th = static_cast<float>(targetTexture->height());
  } else {
    auto& ds = world().service<DisplaySettings>();
    tw = static_cast<float>(ds.screenWidth());
    th = static_cast<float>(ds.screenHeight());
  }
  // The viewport is cut to the target: a rect hanging off the edge draws only its inside.
  float x0 = mathf::clamp01(viewportRect.x), y0 = mathf::clamp01(viewportRect.y);
  float x1 = mathf::clamp01(viewportRect.x + viewportRect.width), y1 = mathf::clamp01(viewportRect.y + viewportRect.height);
  // Cutting both edges first keeps the size right: x 0.5 with width 1 on a 1280 target gives 640
  // pixels starting at 640. A negative width or height becomes zero.
  return {x0 * tw, y0 * th, std::max(0.0f, x1 - x0) * tw, std::max(0.0f, y1 - y0) * th};
}

int Camera::pixelWidth() const { return static_cast<int>(pixelRect().width + 0.5f); }
int Camera::pixelHeight() const { return static_cast<int>(pixelRect().height + 0.5f); }

// A positive aspect_ overrides the rect. An empty rect gives 1, avoiding a division by zero.
float Camera::aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  Rect r = pixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// orthographicSize is half the visible height: size 5 at aspect 2 shows 20 by 10 units.
Matrix4x4 Camera::projectionMatrix() const {
  float a = aspect();
  if (orthographic)
    return Matrix4x4::orthographic(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                   nearClipPlane, farClipPlane);
  return Matrix4x4::perspective(fieldOfView, a, nearClipPlane, farClipPlane);
}

// Built from position and rotation only, so scale on the node does not distort the view.
Matrix4x4 Camera::worldToCameraMatrix() const {
  return Matrix4x4::view(transform().position(), transform().rotation());
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  return Matrix4x4::trs(transform().position(), transform().rotation(), Vector3::one());
}

Matrix4x4 Camera::viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

// x and y go from clip space to 0..1, but z is the distance along the camera's axis, which
// viewportToWorldPoint expects back. A w near zero is replaced to avoid dividing by it.
Vector3 Camera::worldToViewportPoint(const Vector3& p) const {
  Vector3 local = worldToCameraMatrix().multiplyPoint3x4(p);
  Vector4 clip = projectionMatrix() * Vector4(local, 1.0f);
  float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, local.z};
}

Vector3 Camera::viewportToWorldPoint(const Vector3& v) const {
  float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
  float a = aspect();
  Vector3 local;
  if (orthographic) {
    local = {nx * orthographicSize * a, ny * orthographicSize, v.z};
  } else {
    // Half the view height at distance 1, so fieldOfView is the vertical angle: at 90 degrees t is
    // 1, and the top edge at distance 10 lies 10 units up.
    float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    local = {nx * v.z * t * a, ny * v.z * t, v.z};
  }
  return transform().position() + transform().rotation() * local;
}

Vector3 Camera::viewportToScreenPoint(const Vector3& v) const {
  Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::screenToViewportPoint(const Vector3& s) const {
  Rect r = pixelRect();
  // An empty rect gives 0 instead of dividing by zero.
  return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::worldToScreenPoint(const Vector3& p) const { return viewportToScreenPoint(worldToViewportPoint(p)); }
Vector3 Camera::screenToWorldPoint(const Vector3& s) const { return viewportToWorldPoint(screenToViewportPoint(s)); }

// Rays start on the near plane. Orthographic ones are parallel; perspective ones point from the
// camera's position through that start, so their direction needs a nonzero nearClipPlane.
Ray Camera::viewportPointToRay(const Vector3& v) const {
  Vector3 onNear = viewportToWorldPoint({v.x, v.y, nearClipPlane});
  if (orthographic) return Ray(onNear, transform().forward());
  return Ray(onNear, onNear - transform().position());
}

Ray Camera::screenPointToRay(const Vector3& s) const { return viewportPointToRay(screenToViewportPoint(s)); }

FrustumPlanes Camera::frustumPlanes() const { return frustumPlanesOf(viewProjectionMatrix()); }

// Returns the first registered camera with the tag, in the service's order and regardless of
// depth; null if there is none.
Camera* Camera::main(World& world) {
  auto* rs = world.findService<RenderService>();
  if (!rs) return nullptr;
  for (Camera* c : rs->cameras())
    if (c->node().compareTag("MainCamera")) return c;
  return nullptr;
}

Camera* Camera::main() { return World::exists() ? main(World::current()) : nullptr; }

std::vector<Camera*> Camera::all(World& world) {
  auto* rs = world.findService<RenderService>();
  return rs ? rs->camerasByDepth() : std::vector<Camera*>{};
}

void Camera::onEnable() { world().service<RenderService>().add(this); }
void Camera::onDisable() {
  // Uses the lookup that may return null, so a camera can be disabled when the service is absent.
  if (auto* s = world().findService<RenderService>()) s->remove(this);
}
// May follow an earlier onDisable, so remove has to accept a camera that is no longer registered.
void Camera::onDestroy() { onDisable(); }

}  // namespace engine
