/*
 * Forwards ray casts, sphere casts and the gravity reading to the world's physics service, which
 * is looked up afresh on every call, so no state is kept here between queries.
 */
#include "character/PhysicsQueries.h"

#include "engine/physics/PhysicsWorld.h"

namespace Brantwell::QFX::Scripts::PhysicsQueries {

bool Raycast(engine::World& world, const engine::Vector3& origin, const engine::Vector3& direction,
             engine::RaycastHit& hit, float maxDistance, int layerMask, engine::QueryTriggers triggers) {
  return world.service<engine::PhysicsWorld>().raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

// The engine takes the same arguments in the same order, and its result is returned unchanged.
bool SphereCast(engine::World& world, const engine::Vector3& origin, float radius, const engine::Vector3& direction,
                engine::RaycastHit& hit, float maxDistance, int layerMask, engine::QueryTriggers triggers) {
  return world.service<engine::PhysicsWorld>().sphereCast(origin, radius, direction, hit, maxDistance, layerMask,
                                                          triggers);
}

engine::Vector3 Gravity(engine::World& world) { return world.service<engine::PhysicsWorld>().gravity(); }

}  // namespace Brantwell::QFX::Scripts::PhysicsQueries
