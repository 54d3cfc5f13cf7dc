#pragma once
// The few physics queries the character makes, kept behind plain functions so that its sources
// need not include the physics world (whose joint type clashes with the animation's IK joint).
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {
class World;
}

namespace Brantwell::QFX::Scripts::PhysicsQueries {

bool Raycast(engine::World& world, const engine::Vector3& origin, const engine::Vector3& direction,
             engine::RaycastHit& hit, float maxDistance, int layerMask,
             engine::QueryTriggers triggers = engine::QueryTriggers::UseGlobal);
bool SphereCast(engine::World& world, const engine::Vector3& origin, float radius, const engine::Vector3& direction,
                engine::RaycastHit& hit, float maxDistance, int layerMask,
                engine::QueryTriggers triggers = engine::QueryTriggers::UseGlobal);
engine::Vector3 Gravity(engine::World& world);

}  // namespace Brantwell::QFX::Scripts::PhysicsQueries
