/*
 * Passes a ray query to the physics service of the given world and hands back its answer and hit
 * unchanged.
 */
#include "weapons/WeaponPhysics.h"

#include "engine/physics/PhysicsWorld.h"

namespace Brantwell::QFX::Scripts::WeaponPhysics {

bool Raycast(engine::World& world, const engine::Vector3& origin, const engine::Vector3& direction,
             engine::RaycastHit& hit, float maxDistance, int layerMask) {
  return world.service<engine::PhysicsWorld>().raycast(origin, direction, hit, maxDistance, layerMask);
}

}  // namespace Brantwell::QFX::Scripts::WeaponPhysics
