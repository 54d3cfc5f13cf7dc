/*
 * Closed-form and stepped flight under constant gravity. Gravity is added with its sign in all
 * three functions, so a positive value would push upwards.
 */
#include "weapons/ProjectileHelper.h"

#include <cmath>

#include "engine/core/Log.h"

namespace Brantwell::QFX::Scripts::ProjectileHelper {

using engine::Vector3;

Vector3 ComputeVelocityToHitTargetAtTime(const Vector3& startPosition, const Vector3& targetPosition,
                                         float gravity_negative, float timeToTargetPosition) {
  const float t = timeToTargetPosition;
  if (!(t > 0) || !std::isfinite(t)) {
    engine::Log::error("ComputeStartVelocity called with invalid timeToTargetPosition");
    return Vector3::zero();
  }
  Vector3 h = targetPosition - startPosition;
  h.y = 0;
  const float distance = h.magnitude();
  // A target straight above or below has no horizontal direction, and dividing by its zero
  // distance would give NaN.
  const Vector3 horizontal = distance > 0 ? h / distance * (distance / t) : Vector3::zero();
  // With equal heights, g = -10 and t = 2 this gives 20 / 2 = 10 upwards.
  const float vertical = ((targetPosition.y - startPosition.y) - 0.5f * gravity_negative * t * t) / t;
  return {horizontal.x, vertical, horizontal.z};
}

void UpdateProjectile(Vector3& position, Vector3& velocity, float gravity_negative, float deltaTime) {
  // Moving before the fall uses the velocity from the start of the step.
  position += velocity * deltaTime;
  velocity.y += gravity_negative * deltaTime;
}

Vector3 ComputePositionAtTimeAhead(const Vector3& currentPosition, const Vector3& velocity, float gravity_negative,
                                   float timeAhead) {
  return currentPosition + velocity * timeAhead + Vector3{0, gravity_negative, 0} * (0.5f * timeAhead * timeAhead);
}

}  // namespace Brantwell::QFX::Scripts::ProjectileHelper
