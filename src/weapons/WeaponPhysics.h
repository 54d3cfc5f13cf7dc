#pragma once
// The physics queries of the weapons, kept out of the sources that also drive animation (the
// physics and animation headers do not go together in one source).
#include "engine/math/Math.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {
class World;
}

namespace Brantwell::QFX::Scripts::WeaponPhysics {

bool Raycast(engine::World& world, const engine::Vector3& origin, const engine::Vector3& direction,
             engine::RaycastHit& hit, float maxDistance, int layerMask);

}  // namespace Brantwell::QFX::Scripts::WeaponPhysics
