// Flight of every kind of projectile, what ends it, and the detonation.
#include "weapons/FlyingProjectile.h"

#include <array>

#include "character/Controller.h"
#include "common/Helper.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/render/Effects.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widgets.h"
#include "inventory/InventoryManager.h"
#include "ui/UIManager.h"
#include "weapons/Explosion.h"
#include "weapons/ProjectileHelper.h"
#include "weapons/WeaponController.h"
#include "weapons/WeaponsHelper.h"

namespace Brantwell::QFX::Scripts {

using engine::Node;
using engine::Vector3;

namespace {

// What projectiles see: everything but grass, the noise sphere and smoke.
int projectileMask() {
  // Built on the first call and shared by later projectiles. Inverting it turns the ignored layers
  // into a mask of all the others.
  static const Brantwell::QFX::Scripts::Helper::NamedLayers ignored{"Grass", "Noise Collider", "Smoke"};
  return ~ignored.mask();
}

Node& rootOf(Node& n) { return n.transform().root()->node(); }

constexpr float kFlashReach = 20;

}  // namespace

// Roots are compared, so child colliders count as the projectile too, and so does everything under
// a parent it is attached to.
bool FlyingProjectile::ownsRoot(const Node& root) const { return &root == &rootOf(node()); }

// ---- start ----

void FlyingProjectile::onFirstFrame() {
  // Grenades need only their body. The cast start, direction and layerMask set below serve
  // straight flight; FlyGrenade asks for the mask itself.
  if (isGrenade) {
    rigidBody = node().get<engine::RigidBody>();
    return;
  }
  if (!isRocket && !isBullet) return;
  // The first line cast starts here, so the path flown in the first step is tested as well.
  lastObjPosition = transform().position();
  if (directionObject) {
    // The camera keeps turning after the launch; the flight keeps the direction it had then.
    Node* keep = world().createNode("OriginalCameraPosition");
    // The node only holds a pose, so it can stay inactive.
    keep->setActive(false);
    keep->transform().setPositionAndRotation(directionObject->transform().position(),
                                             directionObject->transform().rotation());
    permanentFlyingDirection = keep;
  }
  // The id of the owner's root, since FlyStraight compares roots to pass over every collider of
  // the shooter.
  if (characterOwner) ownerId = rootOf(characterOwner->node()).instanceId();
  else if (aiOwner) ownerId = rootOf(aiOwner->node()).instanceId();
  // A zero TargetPoint stands for no target; the projectile then follows the kept direction or its
  // own forward.
  if (!(TargetPoint == Vector3::zero())) direction = (TargetPoint - transform().position()).normalized();
  layerMask = projectileMask();
}

void FlyingProjectile::onFrame() { timeout += world().time().frameDelta; }

// ---- flight ----

void FlyingProjectile::onFixedStep() {
  // Flight starts with the first frame, which sets the start of the first line cast.
  if (!started() || exploded_ || removed_) return;
  const float dt = world().time().fixedDelta();
  if (isRocket || isBullet) FlyStraight(dt);
  else if (isTracer) FlyTracer(dt);
  else if (isGrenade) FlyGrenade(dt);
}

void FlyingProjectile::FlyStraight(float dt) {
  lifetimeout += dt;
  auto& t = transform();
  spin_ += 10;
  if (!(TargetPoint == Vector3::zero())) {
    // lookAt replaces the whole rotation, so the roll gathered in spin_ is applied in full each
    // step. The branch without a target keeps its rotation and adds just 10.
    t.lookAt(TargetPoint);
    t.rotate(Vector3::forward(), spin_);
    // The goal lies 100 units beyond the target, so the projectile flies on through that point
    // instead of halting there. At Speed 50 and a step of 0.02 s it moves 1 unit.
    t.setPosition(Vector3::moveTowards(t.position(), TargetPoint + direction * 100, Speed * dt));
  } else {
    const Vector3 ahead = permanentFlyingDirection ? permanentFlyingDirection->transform().forward() : t.forward();
    t.rotate(Vector3::forward(), 10);
    t.setPosition(t.position() + ahead * (Speed * dt));
  }
  const Vector3 now = t.position();

  // The nearest hit on the way that is neither the owner nor this projectile.
  std::array<engine::RaycastHit, 8> hits;
  // The cast covers the whole stretch since the last step, so a fast projectile cannot jump over a
  // thin collider. At Speed 500 and 0.02 s that stretch is 10 units.
  const Vector3 path = now - lastObjPosition;
  const float length = path.magnitude();
  int count = 0;
  // A projectile that has not moved has no direction to cast along, and the division below would
  // be by zero.
  if (length > 0)
    count = world().service<engine::PhysicsWorld>().raycastNonAlloc(engine::Ray{lastObjPosition, path / length}, hits,
                                                                     length, layerMask);
  // Moved on before the hits are looked at, so the next cast joins this one even when every hit is
  // passed over.
  lastObjPosition = now;
  for (int i = 0; i < count; ++i) {
    const engine::RaycastHit& hit = hits[static_cast<size_t>(i)];
    Node* struck = hit.node();
    if (!struck) continue;
    Node& root = rootOf(*struck);
    if (root.instanceId() == ownerId || ownsRoot(root)) continue;
    if (isRocket) {
      // The projectile already stands at the end of the step, perhaps behind the surface. Moving
      // it back puts the centre of the blast at the point of impact.
      transform().setPosition(hit.point);
      Explosion();
    } else {
      BulletDamage(hit, direction);
    }
    return;
  }

  // Reached only when nothing was struck in this step. A rocket goes off in the air, while a
  // bullet disappears without a hit.
  if (lifetimeout > kLifetime) {
    if (isRocket) Explosion();
    else Remove();
  }
}

// A tracer tests for no hits. It stops at TargetPoint and stays there until something else ends
// it.
void FlyingProjectile::FlyTracer(float dt) {
  auto& t = transform();
  t.lookAt(TargetPoint);
  t.setPosition(Vector3::moveTowards(t.position(), TargetPoint, Speed * dt));
}

void FlyingProjectile::FlyGrenade(float dt) {
  // After the first touch the grenade either rests or belongs to the physics body, so this step
  // must no longer move it.
  if (touchGround) return;
  auto& physics = world().service<engine::PhysicsWorld>();
  std::array<engine::Collider*, 16> touching;
  const int count = physics.overlapSphereNonAlloc(transform().position(), 0.1f, touching, projectileMask());
  // Null when no character threw the grenade; the grace period below then applies to nobody.
  const Node* owner = characterOwner ? &rootOf(characterOwner->node()) : nullptr;
  for (int i = 0; i < count; ++i) {
    Node& root = rootOf(touching[static_cast<size_t>(i)]->node());
    // The grenade's own collider can lie inside the test sphere and would otherwise stop it at
    // once.
    if (ownsRoot(root)) continue;
    // The thrower's own body does not stop the grenade in the first second.
    if (&root == owner && !(timeout > kOwnerGrace)) continue;
    touchGround = true;
    break;
  }
  if (touchGround) {
    engine::RigidBody* body = rigidBody;
    if (!body) body = node().get<engine::RigidBody>();
    if (stickOnObject || !body) {
      // A grenade that stays where it touched gets no contact to go off on: it goes off now.
      if (ExplodeWhenTouchGround) Explosion();
      // Without ExplodeWhenTouchGround it stays in place, and a running fuse can still set it off.
      return;
    }
    // It drops from where it touched, so it lies where the drawn path ended.
    body->isKinematic = false;
    body->useGravity = true;
    return;
  }
  Vector3 position = transform().position();
  const float g = applyGravity ? physics.gravity().y : 0.0f;
  ProjectileHelper::UpdateProjectile(position, m_CurrentVelocity, g, dt);
  transform().setPosition(position);
}

void FlyingProjectile::onContactEnter(const engine::Contact& contact) {
  if (!isGrenade || !ExplodeWhenTouchGround || exploded_) return;
  // The thrower's body is passed over here for as long as the grenade exists, not just for the
  // first second. A contact without a node does set it off.
  if (Node* other = contact.node())
    if (characterOwner && rootOf(*other).get<Controller>() == characterOwner.get()) return;
  Explosion();
}

// ---- the fuse ----

void FlyingProjectile::GrenadeFlying() {
  // A second call while the fuse burns is ignored, so it cannot lengthen the delay or start a
  // second fuse.
  if (fuse_ || exploded_) return;
  fuse_ = startRoutine(Fuse());
}

engine::Routine FlyingProjectile::Fuse() {
  co_await engine::WaitSeconds{GrenadeExplosionTime};
  // Cleared first, because Explosion stops any fuse still noted here, and that would be the very
  // routine now running.
  fuse_ = 0;
  Explosion();
}

// ---- ends of flight ----

void FlyingProjectile::BulletDamage(const engine::RaycastHit& hit, const Vector3&) {
  if (removed_) return;
  if (characterOwner) {
    // The hit goes to the weapon in hand when the bullet lands. With no inventory or no weapon
    // held, the bullet is just removed.
    InventoryManager* inventory = characterOwner->inventoryManager;
    if (WeaponController* held = inventory ? inventory->WeaponController.get() : nullptr)
      WeaponsHelper::CheckBulletRaycast(hit, *held);
  }
  // (An AI owner's bullets are registered by the opponents' own hit routine.)
  Remove();
}

void FlyingProjectile::Explosion() {
  if (exploded_ || removed_) return;
  // Set before the blast is made, so a touch, the fuse, the time limit and another blast in reach
  // cannot set it off twice.
  exploded_ = true;
  if (fuse_) stopRoutine(fuse_);
  fuse_ = 0;

  // 1.
  if (explosion) {
    Node* blast = world().instantiate(*explosion, transform().position(), transform().rotation());
    blast->setActive(true);
    if (!isMultiplayerWeapon) {
      // The blast reads these values on its own first frame, so they are filled in right after it
      // is created. A component already on the template is reused.
      auto* e = blast->get<Scripts::Explosion>();
      if (!e) e = blast->add<Scripts::Explosion>();
      e->startPosition = startPosition;
      e->damage = damage;
      if (characterOwner) e->characterOwner = characterOwner.get();
      else e->aiOwner = aiOwner.get();
      e->ownerName = ownerName;
      e->applyForce = ApplyForce;
      if (WeaponImage) e->weaponImage = WeaponImage;
      // Lets the blast pass over the projectile it came from while still setting off others in
      // reach.
      e->instanceId = node().instanceId();
    }
  } else if (!FlashExplosion) {
    // 2.
    engine::Log::warning("(Weapon Controller) <color=yellow>Missing component</color>: [Explosion]. (" + name() + ")");
  }

  // 3.
  if (FlashExplosion) Flash();

  // 4.
  Remove();
}

void FlyingProjectile::Flash() {
  auto& physics = world().service<engine::PhysicsWorld>();
  // The reach is fixed at 20 units and does not follow the radius of the blast.
  for (engine::Collider* c : physics.overlapSphere(transform().position(), kFlashReach)) {
    Node& obj = c->node();
    // Looked for on the collider's own node and not on its root, so body part colliders on child
    // nodes do not repeat the effect.
    if (!obj.get<InventoryManager>()) continue;
    const Controller* character = obj.get<Controller>();
    Node* cameraNode = character ? character->thisCamera.get() : nullptr;
    const engine::Camera* camera = cameraNode ? cameraNode->get<engine::Camera>() : nullptr;
    if (Helper::canSeeObject(&node(), camera)) FlashEffect(obj);
  }
  // (Opponents blinded by the flash belong to the AI.)
}

void FlyingProjectile::FlashEffect(Node& obj) {
  Controller* character = obj.get<Controller>();
  if (!character || character->isRemoteCharacter) return;
  if (InventoryManager* inventory = obj.get<InventoryManager>()) inventory->flashTimeout = 0;
  Node* cameraNode = character->thisCamera;
  auto* blur = cameraNode ? cameraNode->get<engine::MotionBlur>() : nullptr;
  // Added only when the camera has none, so repeated flashes do not pile up blur components.
  if (cameraNode && !blur) blur = cameraNode->add<engine::MotionBlur>();
  if (blur) {
    blur->shutterAngle = 360;
    blur->sampleCount = 10;
    blur->frameBlending = 1;
  }
  if (UIManager* ui = character->UIManager.get())
    if (engine::Image* white = ui->CharacterUI.flashPlaceholder.get()) {
      white->color = engine::Color::white();
      white->node().setActive(true);
    }
}

void FlyingProjectile::Remove() {
  if (removed_) return;
  // Later steps, hits and explosions test this flag, so they do nothing if they come before the
  // object is gone.
  removed_ = true;
  world().destroy(&node());
}

void FlyingProjectile::onDestroy() {
  // However the flight ends, the pose it kept goes with it.
  if (permanentFlyingDirection) world().destroy(permanentFlyingDirection.get());
  permanentFlyingDirection = nullptr;
}

BR_DESCRIBE(FlyingProjectile) {
  using P = FlyingProjectile;
  d.field("Speed", &P::Speed);
  d.field("characterOwner", &P::characterOwner);
  d.field("aiOwner", &P::aiOwner);
  d.field("explosion", &P::explosion);
  d.field("directionObject", &P::directionObject);
  d.field("permanentFlyingDirection", &P::permanentFlyingDirection);
  d.field("TargetPoint", &P::TargetPoint);
  d.field("startPosition", &P::startPosition);
  d.field("m_CurrentVelocity", &P::m_CurrentVelocity);
  d.field("ownerId", &P::ownerId);
  d.field("damage", &P::damage);
  d.field("GrenadeExplosionTime", &P::GrenadeExplosionTime);
  d.field("layerMask", &P::layerMask);
  d.field("ownerName", &P::ownerName);
  d.field("applyGravity", &P::applyGravity);
  d.field("ExplodeWhenTouchGround", &P::ExplodeWhenTouchGround);
  d.field("isTracer", &P::isTracer);
  d.field("isRocket", &P::isRocket);
  d.field("isBullet", &P::isBullet);
  d.field("isGrenade", &P::isGrenade);
  d.field("stickOnObject", &P::stickOnObject);
  d.field("ApplyForce", &P::ApplyForce);
  d.field("FlashExplosion", &P::FlashExplosion);
  d.field("isMultiplayerWeapon", &P::isMultiplayerWeapon);
  d.field("lastObjPosition", &P::lastObjPosition);
  d.field("WeaponImage", &P::WeaponImage);
  d.field("timeout", &P::timeout);
  d.field("lifetimeout", &P::lifetimeout);
  d.field("isTopDown", &P::isTopDown);
  d.field("touchGround", &P::touchGround);
  d.field("direction", &P::direction);
  d.field("rigidBody", &P::rigidBody);
  // These two can be started by name, which is how ProjectileSetup::start reaches them through
  // Described::call.
  d.method("Explosion", &P::Explosion);
  d.method("GrenadeFlying", &P::GrenadeFlying);
}

}  // namespace Brantwell::QFX::Scripts
