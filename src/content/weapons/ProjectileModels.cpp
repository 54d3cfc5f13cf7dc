// What flies: the rocket, the launcher's shell and the hand grenade.
#include "content/weapons/ModelKit.h"
#include "content/weapons/WeaponModels.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/ParticleSystem.h"

namespace content {

using namespace engine;
using model::Kit;

namespace {

// A world-space particle stream off the rocket's tail, off until the rocket is launched.
void addExhaust(World& w, Node* rocket, const Vector3& tail) {
  Node* smoke = w.createNode("Exhaust", rocket);
  smoke->transform().setLocalPosition(tail);
  // Turns the node's +z towards the rocket's tail, so the cone blows backwards.
  smoke->transform().setLocalRotation(Quaternion::lookRotation(Vector3::back()));
  auto* ps = smoke->add<ParticleSystem>();
  ps->looping = true;
  // Looping alone emits nothing while this is off. The flame below has a switch of its own, so a
  // launch must turn on both.
  ps->emissionEnabled = false;
  ps->emissionRate = 70.0f;
  ps->startLifetime = 1.3f;
  ps->startLifetimeSpread = 0.3f;
  ps->startSpeed = 1.5f;
  ps->startSize = 0.14f;
  // Puffs stay where they were emitted while the rocket flies on, which draws the trail.
  ps->simulationSpace = SimulationSpace::World;
  ps->shape = EmitterShape::Cone;
  ps->shapeAngle = 8.0f;
  ps->shapeRadius = 0.02f;
  // 70 puffs a second living about 1.3 s make some 91 at once, so the cap leaves room for the
  // longer-lived ones.
  ps->maxParticles = 200;
  ps->sizeOverLifetime = Curve({{0.0f, 0.6f}, {1.0f, 3.5f}});
  ps->colorOverLifetime = {{1, 1, 1, 0.7f}, {1, 1, 1, 0.0f}};
  ps->setSharedMaterial(model::particleMaterial({0.72f, 0.72f, 0.7f, 1}, false));
  ps->shadowCasting = ShadowCasting::Off;

  // The motor's flame, short and bright, inside the smoke.
  Node* fire = w.createNode("Flame", smoke);
  // As a child of the smoke node it inherits the tail position and backward direction, and needs
  // no pose of its own.
  auto* flame = fire->add<ParticleSystem>();
  flame->looping = true;
  flame->emissionEnabled = false;
  flame->emissionRate = 90.0f;
  flame->startLifetime = 0.12f;
  flame->startSpeed = 2.5f;
  flame->startSize = 0.12f;
  flame->simulationSpace = SimulationSpace::World;
  flame->shape = EmitterShape::Cone;
  flame->shapeAngle = 5.0f;
  flame->shapeRadius = 0.015f;
  flame->maxParticles = 60;
  flame->sizeOverLifetime = Curve({{0.0f, 1.0f}, {1.0f, 0.3f}});
  flame->colorOverLifetime = {{1, 1, 1, 1}, {1, 0.5f, 0.2f, 0}};
  flame->setSharedMaterial(model::particleMaterial({1.0f, 0.72f, 0.3f, 1}, true));
  flame->shadowCasting = ShadowCasting::Off;
}

}  // namespace

namespace model {

// The radius is half the 0.08 height of the grenade's body; fuse and lever reach outside it. As a
// trigger on a kinematic body it neither falls nor bounces, so both settings and gravity must
// change before it can be thrown.
void addGrenadeBody(Node* root) {
  auto* ball = root->add<SphereCollider>();
  ball->radius = 0.04f;
  ball->isTrigger = true;
  auto* body = root->add<RigidBody>();
  body->mass = 0.4f;
  body->isKinematic = true;
  body->useGravity = false;
  body->angularDrag = 0.5f;
  auto* audio = root->add<AudioSource>();
  audio->playOnAwake = false;
  audio->spatialBlend = 1.0f;
  audio->minDistance = 3.0f;
  audio->maxDistance = 200.0f;
}

}  // namespace model

Node* buildRocketModel(World& w, Node* into) {
  World::BuildScope scope(w);
  // A given node keeps its name and pose and receives the parts directly, as the launcher does
  // with its "Magazine" node.
  Node* root = into ? into : w.createNode("Rocket");
  // This kit's box is lost on return; a caller that needs the size measures the finished parts
  // with include().
  Kit k(w, root);
  const auto& p = model::palette();
  // The origin is where the warhead meets the motor.
  k.rod(root, {0, 0, -0.36f}, {0, 0, 0.0f}, 0.034f, p.darkOlive);          // motor
  k.rod(root, {0, 0, -0.37f}, {0, 0, -0.36f}, 0.026f, p.black);            // nozzle
  // Spans z -0.01 to 0.21, so it overlaps both the motor's front and the fuse's start and leaves
  // no gap.
  k.ball(root, {0, 0, 0.1f}, {0.09f, 0.09f, 0.22f}, p.olive);              // warhead
  k.rod(root, {0, 0, 0.0f}, {0, 0, 0.02f}, 0.044f, p.red);                 // band
  k.rod(root, {0, 0, 0.19f}, {0, 0, 0.25f}, 0.011f, p.steel);              // fuse
  for (int i = 0; i < 4; ++i) {
    Quaternion around = Quaternion::euler(0, 0, 90.0f * static_cast<float>(i));
    // The same turn moves the fin round the axis and tilts it to point outward. Each fin covers
    // 0.033 to 0.049 from the axis, so its foot sinks 0.001 into the motor.
    k.box(root, around * Vector3{0, 0.041f, -0.32f}, {0.004f, 0.016f, 0.07f}, p.black, around);
  }
  addExhaust(w, root, {0, 0, -0.38f});
  return root;
}

Node* buildLauncherGrenadeModel(World& w, Node* into) {
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode("Launcher Grenade");
  Kit k(w, root);
  const auto& p = model::palette();
  k.rod(root, {0, 0, -0.035f}, {0, 0, 0.0f}, 0.02f, p.brass);      // case
  k.ball(root, {0, 0, 0.012f}, {0.04f, 0.04f, 0.06f}, p.olive);    // ogive
  // 0.0005 wider than the case, so that the surfaces don't coincide and flicker where they
  // overlap.
  k.rod(root, {0, 0, 0.0f}, {0, 0, 0.006f}, 0.0205f, p.steel);     // driving band
  k.ball(root, {0, 0, 0.04f}, {0.012f, 0.012f, 0.012f}, p.brass);  // fuse tip
  return root;
}

Node* buildHandGrenadeModel(World& w, Node* into, bool withBody) {
  World::BuildScope scope(w);
  Node* root = into ? into : w.createNode("Hand Grenade");
  Kit k(w, root);
  const auto& p = model::palette();
  k.ball(root, {0, 0, 0}, {0.062f, 0.08f, 0.062f}, p.olive);                  // body
  // The body is 0.031 in radius here, so the seam stands out by about 0.0015.
  k.rod(root, {0, 0.012f, 0}, {0, 0.014f, 0}, 0.0325f, p.darkOlive);         // seam
  k.rod(root, {0, 0.034f, 0}, {0, 0.056f, 0}, 0.011f, p.steel);              // fuse
  k.box(root, {0.02f, 0.022f, 0}, {0.006f, 0.055f, 0.016f}, p.steel, Quaternion::euler(0, 0, 20.0f));  // lever
  k.rod(root, {-0.02f, 0.05f, -0.002f}, {-0.02f, 0.05f, 0.002f}, 0.011f, p.steel);  // ring
  // The held weapon passes false because buildWeaponModel() adds the body itself; true there would
  // give the root two.
  if (withBody) model::addGrenadeBody(root);
  return root;
}

}  // namespace content
