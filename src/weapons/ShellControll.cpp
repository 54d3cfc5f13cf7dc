/*
 * Equips a casing with its own body, sound source and trigger, detaches it and throws it out with
 * a random speed and tilt. The first trigger contact with a Surface then starts the sound, the
 * freeze and the removal.
 */
#include "weapons/ShellControll.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "weapons/Surface.h"

namespace Brantwell::QFX::Scripts {

void ShellControll::onFirstFrame() {
  auto& random = world().random();
  // 1.
  _rigidbody = node().add<engine::RigidBody>();
  _audio = node().add<engine::AudioSource>();
  _audio->playOnAwake = false;
  _audio->spatialBlend = 1;
  _audio->volume = 0.5f;
  _audio->minDistance = 1;
  _audio->maxDistance = 100;
  // 2. a generous trigger, so a small fast casing does not pass through the ground
  auto* box = node().add<engine::BoxCollider>();
  box->isTrigger = true;
  box->size = box->size * 5;
  // 3.
  node().setParent(nullptr);
  // 4.
  const engine::Vector3 out = ShellPoint ? ShellPoint->transform().forward() : transform().forward();
  // A speed from 1 to 3 keeps casings from all following the same path.
  _rigidbody->setVelocity(out * random.range(1.0f, 3.0f));
  _rigidbody->useGravity = true;
  _rigidbody->isKinematic = false;
  // 5.
  auto& t = transform();
  t.rotateAround(t.position(), t.right(), static_cast<float>(random.range(-30, 30)));
  t.rotateAround(t.position(), t.up(), static_cast<float>(random.range(-20, 20)));
}

void ShellControll::onTriggerEnter(engine::Collider& other) {
  const Surface* surface = other.node().get<Surface>();
  // Contacts with objects that have no Surface are ignored and leave the trigger armed for the
  // next one.
  if (!surface || touched_) return;
  touched_ = true;
  // Once: without its trigger the casing touches nothing more.
  if (auto* box = node().get<engine::BoxCollider>()) world().destroy(box);
  startRoutine(Freeze());
  if (!surface->ShellDropSounds.empty() && _audio) {
    const int i = world().random().range(0, static_cast<int>(surface->ShellDropSounds.size()));
    _audio->playOneShot(surface->ShellDropSounds[static_cast<size_t>(i)]);
  }
  world().destroy(&node(), 10);
}

engine::Routine ShellControll::Freeze() {
  // The enlarged trigger reports the ground before the casing reaches it, so this wait leaves time
  // to drop. Once kinematic, the body no longer reacts to gravity or pushes.
  co_await engine::WaitSeconds{0.5f};
  if (_rigidbody) _rigidbody->isKinematic = true;
}

BR_DESCRIBE(ShellControll) { d.field("ShellPoint", &ShellControll::ShellPoint); }

}  // namespace Brantwell::QFX::Scripts
