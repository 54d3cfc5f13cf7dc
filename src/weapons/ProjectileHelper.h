#pragma once
// Ballistics of thrown and launched grenades: the start velocity that reaches a point in a given
// time, one step of flight, and where a flight will be some time ahead. g is the world gravity's
// y component (negative), or 0 for a flight without gravity.
#include "engine/math/Math.h"

namespace Brantwell::QFX::Scripts::ProjectileHelper {

// Zero, with an error in the log, for a time that is not a positive finite number (a flight
// speed of 0 gives an endless time): nothing that is not a number ever reaches physics.
engine::Vector3 ComputeVelocityToHitTargetAtTime(const engine::Vector3& startPosition,
                                                 const engine::Vector3& targetPosition, float gravity_negative,
                                                 float timeToTargetPosition);
// position += velocity × dt, then the fall: velocity.y += g × dt.
void UpdateProjectile(engine::Vector3& position, engine::Vector3& velocity, float gravity_negative, float deltaTime);
engine::Vector3 ComputePositionAtTimeAhead(const engine::Vector3& currentPosition, const engine::Vector3& velocity,
                                           float gravity_negative, float timeAhead);

}  // namespace Brantwell::QFX::Scripts::ProjectileHelper
