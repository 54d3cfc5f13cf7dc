// The character helpers that place the camera rig: orbit and top-down points, and the
// near-plane test that tells whether anything stands between the head and the camera.
#include <algorithm>

#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace Brantwell::QFX::Scripts::CharacterHelper {

using engine::Quaternion;
using engine::Vector3;

namespace {

Vector3 orbitCentre(const Controller& thisController, float height, bool isJump) {
  const Vector3 at = thisController.transform().position();
  const engine::Node* head = thisController.BodyObjects.Head.get();
  // In the air the orbit rides with the head, so the camera rises with the jump.
  const float y = isJump && head ? head->transform().position().y : height + 2;
  return {at.x, y, at.z};
}

}  // namespace

Vector3 CalculatePosition(float RotationX, float RotationY, float distance, const Controller& thisController,
                          float height, bool isJump) {
  return orbitCentre(thisController, height, isJump) + Quaternion::euler(RotationX, RotationY, 0) * Vector3{0, 0, -distance};
}

std::array<Vector3, 2> CalculatePositions(float RotationX, float RotationY, float distance1, float distance2,
                                          const Controller& thisController, float height, bool isJump) {
  const Vector3 centre = orbitCentre(thisController, height, isJump);
  const Quaternion turn = Quaternion::euler(RotationX, RotationY, 0);
  return {centre + turn * Vector3{0, 0, -distance1}, centre + turn * Vector3{0, 0, -distance2}};
}

Vector3 CalculatePosition(float RotationY, float distance, const Controller& thisController, float tdAngle,
                          float height, const std::string& type) {
  const Vector3 at = thisController.transform().position();
  const bool bodyLevel = type == "body";
  const float y = bodyLevel ? 0.0f : height + 2;
  const float pitch = bodyLevel ? 0.0f : tdAngle;
  return Vector3{at.x, y, at.z} + Quaternion::euler(pitch, RotationY, 0) * Vector3{0, 0, -distance};
}

float CheckCameraPoints(const Vector3& from, const Vector3& to, std::vector<engine::Ref<engine::Node>>& disabledObjects,
                        const engine::Transform& transform, const engine::Camera& camera) {
  for (auto& ref : disabledObjects)
    if (ref)
      for (auto* r : ref->getAllInChildren<engine::MeshRenderer>(true)) r->setEnabled(true);
  disabledObjects.clear();

  // One walk up the parents for the facing when the camera sits on the given transform.
  const engine::Quaternion facing = transform.rotation();
  const Helper::ClipPlanePoints corners = &camera.transform() == &transform ? Helper::NearPoints(to, camera, facing)
                                                                            : Helper::NearPoints(to, camera);
  const Vector3 targets[5] = {corners.UpperLeft, corners.UpperRight, corners.LowerRight, corners.LowerLeft,
                              to - facing * Vector3::forward() * camera.nearClipPlane};
  auto& physics = camera.world().service<engine::PhysicsWorld>();
  // Walls hide the character; invisible volumes (triggers) do not. The nearest line from the
  // head to any of the points.
  return physics.nearestLineCast(from, targets, Helper::LayerMask(), engine::QueryTriggers::Ignore);
}

}  // namespace Brantwell::QFX::Scripts::CharacterHelper
