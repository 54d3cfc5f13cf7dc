// One blast: who is in reach, what each of them takes, and the object's removal.
#include "weapons/Explosion.h"

#include <algorithm>

#include "character/CharacterHelper.h"
#include "character/Controller.h"
#include "common/GameCallbacks.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture.h"
#include "weapons/FlyingProjectile.h"

namespace Brantwell::QFX::Scripts {

using engine::Node;

namespace {

Node& rootOf(Node& n) { return n.transform().root()->node(); }

bool noted(std::vector<int>& ids, int id) {
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return true;
  ids.push_back(id);
  return false;
}

}  // namespace

void Explosion::onFirstFrame() {
  if (processed_) return;
  processed_ = true;
  auto& physics = world().service<engine::PhysicsWorld>();
  // A list of its own: the visits set off other projectiles and damage things that may react.
  const std::vector<engine::Collider*> reached = physics.overlapSphere(transform().position(), radius);
  std::vector<engine::Ref<engine::Collider>> colliders(reached.begin(), reached.end());
  for (auto& c : colliders)
    if (c) Visit(*c);

  // Removal: a particle system that removes the object when it is done has the last word.
  const auto* particles = node().get<engine::ParticleSystem>();
  if (!particles || particles->stopAction != engine::ParticleStopAction::Destroy) world().destroy(&node(), kLifetime);
}

void Explosion::Visit(engine::Collider& collider) {
  Node& hit = collider.node();
  Node& root = rootOf(hit);
  const engine::Vector3 at = transform().position();

  // The boss's body and the pursuers: the game's own fixed amounts, per collider.
  if (const auto& game = gameCallbacks().explosionHit) game(hit);

  // (Opponents of the AI take the explosion through their own controller.)

  Controller* character = root.get<Controller>();
  if (applyForce && !character)
    if (engine::RigidBody* body = collider.attachedBody())
      body->addExplosionForce(force * 50, at, radius, 0);

  if (character && hit.name != "Noise Collider" && !noted(charactersIds, root.instanceId())) {
    if (characterOwner) {
      character->Damage(damage, "explosion", nullptr);
      // The thrower caught in its own blast sees where it came from.
      if (character == characterOwner.get())
        CharacterHelper::CreateHitMarker(*character, nullptr, at + (at - character->transform().position()) * 1000);
    } else if (aiOwner) {
      character->Damage(damage, "explosion", nullptr);
      // Pointing back to where the grenade was thrown from.
      CharacterHelper::CreateHitMarker(*character, nullptr,
                                       startPosition + (startPosition - character->transform().position()) * 1000);
    }
  }

  if (FlyingProjectile* other = hit.getInParent<FlyingProjectile>())
    if (other->node().instanceId() != instanceId) other->Explosion();
}

BR_DESCRIBE(Explosion) {
  using E = Explosion;
  d.field("radius", &E::radius);
  d.field("force", &E::force);
  d.field("time", &E::time);
  d.field("damage", &E::damage);
  d.field("instanceId", &E::instanceId);
  d.field("ownerName", &E::ownerName);
  d.field("applyForce", &E::applyForce);
  d.field("characterOwner", &E::characterOwner);
  d.field("aiOwner", &E::aiOwner);
  d.field("startPosition", &E::startPosition);
  d.field("weaponImage", &E::weaponImage);
  d.field("charactersIds", &E::charactersIds);
  d.field("enemiesIds", &E::enemiesIds);
  d.field("anyDamage", &E::anyDamage);
}

}  // namespace Brantwell::QFX::Scripts
