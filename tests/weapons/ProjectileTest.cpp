// Projectiles and explosions: the ballistic formulas, rockets and bullets between walls and in
// the open sky, grenades and their thrower, contact and fuse, one detonation per projectile,
// chain reactions, what a blast deals to the game's targets, the hand-grenade throw and its path.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/GameCallbacks.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/LineRenderer.h"
#include "support/framework/ShooterScene.h"
#include "weapons/Explosion.h"
#include "weapons/FlyingProjectile.h"
#include "weapons/ProjectileHelper.h"

namespace {

using Brantwell::QFX::Scripts::Explosion;
using Brantwell::QFX::Scripts::FlyingProjectile;
using Brantwell::QFX::Scripts::gameCallbacks;
using Brantwell::QFX::Scripts::CharacterHelper::CameraType;
using Brantwell::QFX::Scripts::WeaponsHelper::TypeOfAttack;
namespace PH = Brantwell::QFX::Scripts::ProjectileHelper;
using engine::Node;
using engine::Vector3;

// ---- the formulas ----

struct Throw {
  Vector3 from, to;
  // g is signed along y, so -9.81 pulls down and 0 leaves a straight line. t is the flight time
  // and has to be positive and finite.
  float g, t;
};

class BallisticsTest : public ::testing::TestWithParam<Throw> {};

// The start velocity is checked in two ways: against the closed formula, to a millimetre, and by
// stepping the flight. Each step moves with the old velocity, so stepping ends about g * dt * t /
// 2 off, which is roughly 0.01 m for the 2 s throw; hence the wider tolerance.
TEST_P(BallisticsTest, TheStartVelocityReachesTheTargetInTheGivenTime) {
  const Throw k = GetParam();
  const Vector3 v = PH::ComputeVelocityToHitTargetAtTime(k.from, k.to, k.g, k.t);
  const Vector3 at = PH::ComputePositionAtTimeAhead(k.from, v, k.g, k.t);
  EXPECT_NEAR(at.x, k.to.x, 1e-3f);
  EXPECT_NEAR(at.y, k.to.y, 1e-3f);
  EXPECT_NEAR(at.z, k.to.z, 1e-3f);
  // Stepping the flight lands close to the same point.
  Vector3 p = k.from, u = v;
  // Rounding matters because t / 0.001 can come out just below a whole number, and a plain cast
  // would then lose a step.
  const int steps = static_cast<int>(std::lround(k.t / 0.001f));
  for (int i = 0; i < steps; ++i) PH::UpdateProjectile(p, u, k.g, 0.001f);
  EXPECT_NEAR(Vector3::distance(p, k.to), 0, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Throws, BallisticsTest,
                         ::testing::Values(Throw{{0, 1, 0}, {10, 0, 5}, -9.81f, 1.2f},
                                           Throw{{0, 0, 0}, {0, 4, 0}, -9.81f, 0.5f},  // straight up
                                           Throw{{2, 0, 2}, {-6, 3, 8}, 0.0f, 0.7f},   // no gravity
                                           Throw{{0, 5, 0}, {0, 0, 0}, -9.81f, 2.0f}));

TEST(Ballistics, UpdateMovesFirstThenFalls) {
  Vector3 p{0, 0, 0}, v{1, 2, 0};
  // The position uses the velocity from before the step: y = 2 * 0.5 = 1, and only then v.y = 2 -
  // 10 * 0.5 = -3. Falling first would put y at -1.5.
  PH::UpdateProjectile(p, v, -10, 0.5f);
  EXPECT_EQ(p, (Vector3{0.5f, 1, 0}));
  EXPECT_EQ(v, (Vector3{1, -3, 0}));
}

TEST(Ballistics, AnInvalidFlightTimeGivesNoVelocityAndSaysSo) {
  engine::LogCapture log;
  // NaN is the case that a check for t <= 0 alone would let through, because every ordered
  // comparison with NaN is false.
  for (float t : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    // Cleared for each value, so that the message has to come from this call and not from an
    // earlier one.
    log.clear();
    const Vector3 v = PH::ComputeVelocityToHitTargetAtTime({0, 0, 0}, {5, 0, 5}, -9.81f, t);
    EXPECT_EQ(v, Vector3::zero()) << t;
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << t;
    EXPECT_TRUE(log.contains("ComputeStartVelocity called with invalid timeToTargetPosition")) << t;
  }
}

// ---- flight ----

class ProjectileTest : public testing_support::ShooterTest {
 protected:
  ProjectileTest() {
    controller->TypeOfCamera = CameraType::FirstPerson;
    // The callbacks outlive the fixture and this one captures it, so the destructor has to reset
    // the hook; otherwise a later blast would write into a dead vector.
    gameCallbacks().explosionHit = [this](Node& hit) { blastHits.push_back(hit.name); };
    // A bare node without an Explosion. The component that the tests find on a clone is put there
    // by the detonation.
    blast = world.createNode("Blast", templates);
  }
  ~ProjectileTest() override { gameCallbacks().explosionHit = nullptr; }

  // Sets what all projectiles here share: the blast template, the player as owner and a damage of
  // 40. The caller chooses the kind afterwards, before the next frame runs.
  FlyingProjectile* launch(const std::string& name, const Vector3& at, const Vector3& forward) {
    engine::World::BuildScope scope(world);
    Node* n = world.createNode(name);
    n->transform().setPosition(at);
    n->transform().setForward(forward);
    auto* p = n->add<FlyingProjectile>();
    p->explosion = blast;
    p->characterOwner = controller;
    p->damage = 40;
    return p;
  }
  FlyingProjectile* rocket(const Vector3& at, const Vector3& target, float speed = 30) {
    // The node already faces the target, so the forward direction and TargetPoint agree from the
    // start.
    auto* p = launch("Rocket", at, (target - at).normalized());
    p->isRocket = true;
    p->Speed = speed;
    p->TargetPoint = target;
    p->directionObject = camera;
    return p;
  }
  // A grenade as a launcher or a hand leaves it: a kinematic ball that flies by itself.
  FlyingProjectile* grenade(const Vector3& at, const Vector3& velocity, bool gravity = true) {
    FlyingProjectile* p = launch("Grenade", at, Vector3::forward());
    // The scope inside launch() has closed by now, so the collider and the body are added under a
    // new one.
    engine::World::BuildScope scope(world);
    p->node().add<engine::SphereCollider>()->radius = 0.05f;
    auto* body = p->node().add<engine::RigidBody>();
    body->isKinematic = true;
    // Two separate switches: this one is the physics body's gravity, while applyGravity below
    // decides whether the projectile bends its own path through m_CurrentVelocity.
    body->useGravity = false;
    p->isGrenade = true;
    p->applyGravity = gravity;
    p->m_CurrentVelocity = velocity;
    p->ExplodeWhenTouchGround = true;
    return p;
  }
  int blasts() const { return countNamed("Blast(Clone)"); }
  // Returns the first live blast among the scene roots, or null. With several blasts alive it is
  // not necessarily the newest, so it is used where exactly one is expected.
  Explosion* lastBlast() const {
    for (Node* r : world.sceneRoots())
      if (r->name == "Blast(Clone)" && !r->isDestroyed()) return r->get<Explosion>();
    return nullptr;
  }

  Node* blast = nullptr;
  std::vector<std::string> blastHits;
};

TEST_F(ProjectileTest, AFastRocketAimedBehindAWallGoesOffAtTheWall) {
  wall("Wall", {0, 1.6f, 10}, {6, 6, 0.2f});
  syncPhysics();
  // A frame is 0.02 s, so the rocket would stand at z = 1, 5, 9 and then 13, while the wall fills
  // only 9.9 to 10.1. Looking for contact at those positions alone would miss it; the path between
  // them has to be tested.
  auto* r = rocket({0, 1.6f, 1}, {0, 1.6f, 30}, 200);  // 4 m per step: past the wall in one
  engine::Ref<Node> keep = &r->node();
  frames(30);
  EXPECT_FALSE(keep) << "the rocket is gone";
  ASSERT_EQ(blasts(), 1);
  Explosion* e = lastBlast();
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->transform().position().z, 9.9f, 0.05f) << "at the wall's face, not behind it";
  EXPECT_EQ(e->damage, 40);
  EXPECT_EQ(e->characterOwner.get(), controller);
}

TEST_F(ProjectileTest, RocketsAndBulletsEndAfterTenSecondsWithTheirKeptDirection) {
  for (bool isRocket : {true, false}) {
    SCOPED_TRACE(isRocket ? "rocket" : "bullet");
    // Flying straight up keeps everything out of the way, so only the time limit can end the
    // flight.
    auto* p = launch(isRocket ? "Rocket" : "Bullet", {0, 2, 0}, Vector3::up());
    p->isRocket = isRocket;
    p->isBullet = !isRocket;
    p->Speed = 20;
    p->directionObject = camera;
    engine::Ref<Node> keep = &p->node();
    frames(2);
    // The kept direction is a node of its own, so it has to be destroyed along with the
    // projectile. The Ref shows whether that happened.
    engine::Ref<Node> kept = p->permanentFlyingDirection.get();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "OriginalCameraPosition");
    // With the two frames above the flight is 9.84 s old here, and 10.24 s after the next wait.
    seconds(9.8f);
    EXPECT_TRUE(keep) << "still flying before 10 s";
    seconds(0.4f);
    EXPECT_FALSE(keep);
    EXPECT_FALSE(kept) << "the kept direction goes with it";
    // Running out of time sets off a rocket, while a bullet just disappears.
    EXPECT_EQ(blasts(), isRocket ? 1 : 0);
    // A blast lives for about five seconds, so the rocket's is removed by hand; it would otherwise
    // be counted in the bullet's pass.
    for (Node* r : world.sceneRoots())
      if (r->name == "Blast(Clone)") world.destroy(r);
    frames(1);
  }
}

TEST_F(ProjectileTest, TheKeptDirectionGoesWithEveryEndOfFlight) {
  // Hit without a template, and removed from outside.
  auto* a = rocket({0, 1.6f, 1}, {0, 1.6f, 30});
  // Without a template there is nothing to spawn: the rocket logs the missing component and still
  // has to clean up after itself.
  a->explosion = nullptr;
  wall("Wall", {0, 1.6f, 6}, {6, 6, 0.2f});
  syncPhysics();
  auto* b = launch("Bullet", {5, 2, 0}, Vector3::up());
  b->isBullet = true;
  b->directionObject = camera;
  frames(2);
  engine::Ref<Node> keptA = a->permanentFlyingDirection.get(), keptB = b->permanentFlyingDirection.get();
  ASSERT_TRUE(keptA && keptB);
  // Here the projectile's own end-of-flight code is not what removes it, so the kept direction
  // must also go when the node is destroyed by someone else.
  world.destroy(&b->node());
  frames(30);
  EXPECT_FALSE(keptA);
  EXPECT_FALSE(keptB);
  EXPECT_TRUE(log.contains("(Weapon Controller) <color=yellow>Missing component</color>: [Explosion]."));
  EXPECT_EQ(blasts(), 0);
}

TEST_F(ProjectileTest, TheOwnersBodyDoesNotStopItsRocket) {
  Node* body = wall("OwnBody", {0, 1.6f, 2}, {1, 1, 1});
  // Being a child of the player is what makes this box part of the owner; the same box as a scene
  // root would stop the rocket.
  body->setParent(player);
  syncPhysics();
  auto* r = rocket({0, 1.6f, 1}, {0, 1.6f, 30});
  engine::Ref<Node> keep = &r->node();
  // Ten frames at 30 m/s cover 6 m, from z = 1 to 7, well past the box that ends at 2.5.
  frames(10);
  EXPECT_TRUE(keep) << "flew through its owner";
  EXPECT_EQ(blasts(), 0);
}

TEST_F(ProjectileTest, AGrenadeThrownAtItsThrowerPassesInTheFirstSecondOnly) {
  Node* body = wall("OwnBody", {0, 1, 3}, {2, 2, 0.5f});
  body->setParent(player);
  syncPhysics();
  for (float delay : {0.0f, 1.5f}) {
    SCOPED_TRACE(delay);
    auto* g = grenade({0, 1, 0}, {0, 0, 4}, false);
    // With detonation on contact off, the grenade survives the touch and its state can be read
    // afterwards.
    g->ExplodeWhenTouchGround = false;
    // The slab begins at z = 2.75, which takes about 0.69 s at 4 m/s. A fresh grenade gets there
    // within its first second and passes; one that starts at 1.5 s is already beyond it and is
    // stopped.
    g->timeout = delay;  // as if it had been flying that long already
    frames(60);
    if (delay == 0) {
      EXPECT_FALSE(g->touchGround);
      EXPECT_GT(g->transform().position().z, 3.5f) << "passed through";
    } else {
      EXPECT_TRUE(g->touchGround);
      EXPECT_LT(g->transform().position().z, 3);
    }
    world.destroy(&g->node());
    frames(1);
  }
}

TEST_F(ProjectileTest, ALaunchedShellFliesStraightAndGoesOffOnce) {
  wall("Wall", {0, 1, 8}, {6, 6, 0.3f});
  syncPhysics();
  auto* g = grenade({0, 1, 0}, {0, 0, 20}, false);
  engine::Ref<Node> keep = &g->node();
  // 12 frames at 20 m/s are 4.8 m, still short of the wall's face at 7.85, so g may be read here.
  frames(12);
  EXPECT_NEAR(g->transform().position().y, 1, 1e-4f) << "no gravity: a straight line";
  frames(60);
  EXPECT_FALSE(keep);
  EXPECT_EQ(blasts(), 1) << "every contact with the wall after the first does nothing";
}

TEST_F(ProjectileTest, ContactFuseAndRepeatedCallsMakeOneExplosion) {
  auto* g = grenade({0, 3, 0}, {0, 0, 0});
  g->GrenadeExplosionTime = 0.2f;
  g->GrenadeFlying();
  g->GrenadeFlying();  // a second start does not light a second fuse
  frames(60);          // falls onto the ground, touches it, and the fuse runs out meanwhile
  EXPECT_EQ(blasts(), 1);
  // The earlier blast is still alive, so the total of 2 below means that the two direct calls
  // added just one.
  auto* h = grenade({4, 3, 0}, {0, 0, 0});
  h->Explosion();
  h->Explosion();
  frames(2);
  EXPECT_EQ(blasts(), 2);
}

TEST_F(ProjectileTest, AStickingImpactGrenadeGoesOffWhereItSticks) {
  wall("Wall", {0, 1, 4}, {6, 6, 0.3f});
  syncPhysics();
  auto* g = grenade({0, 1, 0}, {0, 0, 10}, false);
  g->stickOnObject = true;
  engine::Ref<Node> keep = &g->node();
  frames(40);
  EXPECT_FALSE(keep);
  ASSERT_EQ(blasts(), 1);
  // The wall's face is at 4 - 0.15 = 3.85, and the grenade's radius of 0.05 puts its centre at 3.8
  // when it sticks.
  EXPECT_NEAR(lastBlast()->transform().position().z, 3.8f, 0.25f);
}

TEST_F(ProjectileTest, AFusedGrenadeTouchesDownFallsAndWaitsForItsFuse) {
  auto* g = grenade({0, 1, 0}, {0, 3, 6});
  g->ExplodeWhenTouchGround = false;
  g->GrenadeExplosionTime = 2;
  g->GrenadeFlying();
  // Thrown from 1 m with 3 m/s upwards, it is back at y = 0 after about 0.85 s, inside these 1.2
  // s. The 70 frames further down bring the time to 2.6 s, past the 2 s fuse.
  frames(60);
  EXPECT_TRUE(g->touchGround);
  EXPECT_FALSE(g->node().get<engine::RigidBody>()->isKinematic) << "falls and rolls as a body";
  EXPECT_EQ(blasts(), 0);
  frames(70);
  EXPECT_EQ(blasts(), 1);
}

// ---- the blast ----

TEST_F(ProjectileTest, TheBlastHandsEveryColliderOfTheGameTargetsOnAndTakesItsDamage) {
  {
    engine::World::BuildScope scope(world);
    Node* boss = world.createNode("Boss");
    boss->transform().setPosition({0, 1, 5});
    // Two colliders under one boss, both within half a metre of the blast, tell a call for each
    // collider from a call for each target.
    for (float x : {-0.5f, 0.5f}) {
      Node* part = world.createNode("TrainBody", boss);
      part->transform().setLocalPosition({x, 0, 0});
      part->add<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    }
  }
  syncPhysics();
  auto* g = grenade({0, 1, 5}, {0, 0, 0}, false);
  g->Explosion();
  frames(2);
  EXPECT_EQ(std::count(blastHits.begin(), blastHits.end(), "TrainBody"), 2) << "once per collider";
}

TEST_F(ProjectileTest, ACharacterReachedThroughSeveralCollidersIsHurtOnce) {
  {
    engine::World::BuildScope scope(world);
    // Three spheres up the player's body all lie in the blast. Counting each of them would take 90
    // health instead of 30.
    for (float y : {0.5f, 1.0f, 1.5f}) {
      Node* part = world.createNode("Part", player);
      part->transform().setLocalPosition({0, y, 0});
      part->add<engine::SphereCollider>()->radius = 0.2f;
    }
  }
  frames(2);
  syncPhysics();
  const float before = controller->health;
  auto* g = grenade({0.5f, 1, 0.5f}, {0, 0, 0}, false);
  g->damage = 30;
  g->Explosion();
  frames(2);
  // The grenade is about 0.7 m from the player's axis and still deals exactly 30, so the damage is
  // not reduced at this distance.
  EXPECT_FLOAT_EQ(controller->health, before - 30) << "the full damage, once";
  EXPECT_TRUE(log.contains("伤害30----explosion"));
}

TEST_F(ProjectileTest, OneBlastSetsOffAnotherProjectileInReachAtOnce) {
  auto* first = grenade({0, 1, 5}, {0, 0, 0}, false);
  auto* second = grenade({1, 1, 5}, {0, 0, 0}, false);
  // At 10 m this one is out of reach. It guards against a blast that sets off every projectile in
  // the scene.
  auto* far = grenade({10, 1, 5}, {0, 0, 0}, false);
  engine::Ref<Node> keepSecond = &second->node(), keepFar = &far->node();
  frames(2);
  // Only the first grenade is told to explode; the second has to be found by the first one's
  // blast.
  first->Explosion();
  frames(1);  // the first blast looks round: the second grenade goes off in that frame
  EXPECT_FALSE(keepSecond);
  frames(2);
  EXPECT_TRUE(keepFar);
  EXPECT_EQ(blasts(), 2);
}

TEST_F(ProjectileTest, ABlastPushesLooseBodiesAndRemovesItselfAfterFiveSeconds) {
  Node* crate = nullptr;
  {
    engine::World::BuildScope scope(world);
    crate = world.createNode("Crate");
    crate->transform().setPosition({1, 0.5f, 5});
    crate->add<engine::BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    crate->add<engine::RigidBody>()->mass = 5;
  }
  syncPhysics();
  auto* g = grenade({0, 0.5f, 5}, {0, 0, 0}, false);
  g->ApplyForce = true;
  g->Explosion();
  frames(10);
  // The blast is at x = 0 and the crate at x = 1, so a push away from it is a positive speed along
  // x.
  EXPECT_GT(crate->get<engine::RigidBody>()->velocity().x, 0.5f) << "pushed away from the blast";
  EXPECT_EQ(blasts(), 1);
  seconds(5.2f);
  EXPECT_EQ(blasts(), 0);
}

// ---- the throw ----

class ThrowTest : public ProjectileTest {
 protected:
  // The template is completed before takeFirst, so that the weapon in the hand carries the
  // collider, the body and the grenade settings.
  WC* takeGrenade() {
    Node* t = weaponTemplate("HandGrenade");
    {
      engine::World::BuildScope scope(world);
      t->add<engine::SphereCollider>()->radius = 0.05f;
      t->add<engine::RigidBody>();
    }
    auto& a = t->get<WC>()->Attacks[0];
    a.AttackType = TypeOfAttack::Grenade;
    a.Explosion = blast;
    a.flightSpeed = 12;
    a.GrenadeExplosionTime = 3;
    a.ExplodeWhenTouchGround = false;
    // All three counts start at 3, which makes one throw readable as a curAmmo of 2.
    a.maxAmmo = a.curAmmo = a.inventoryAmmo = 3;
    return takeFirst(t, 7);
  }
  // The held weapon's copy may bear the same name, so the FlyingProjectile is what identifies the
  // thrown one. Only scene roots are searched, because a thrown grenade has left the hand.
  Node* thrown() const {
    for (Node* r : world.sceneRoots())
      if (r->name == "HandGrenade(Clone)" && !r->isDestroyed() && r->get<FlyingProjectile>()) return r;
    return nullptr;
  }
};

TEST_F(ThrowTest, TheHeldGrenadeLeavesTheHandAsASolidProjectileWithItsFuse) {
  WC* w = takeGrenade();
  ASSERT_NE(w, nullptr);
  camera->transform().setForward({0, 0.5f, 1});
  w->LaunchGrenade();
  w->LaunchGrenade();  // the clip event and the routine both ask: one throw
  frames(1);
  Node* g = thrown();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->parent(), nullptr);
  // The flying copy is stripped of what belongs to a held weapon, the WC and the path line, and
  // its collider becomes solid.
  EXPECT_EQ(g->get<WC>(), nullptr);
  EXPECT_EQ(g->get<engine::LineRenderer>(), nullptr);
  EXPECT_FALSE(g->get<engine::SphereCollider>()->isTrigger);
  auto* p = g->get<FlyingProjectile>();
  EXPECT_TRUE(p->isGrenade);
  EXPECT_EQ(p->characterOwner.get(), controller);
  // The tolerance covers the frame already flown, in which gravity changes the speed by at most
  // about 0.2 m/s.
  EXPECT_NEAR(p->m_CurrentVelocity.magnitude(), 12, 0.3f);
  EXPECT_EQ(w->current().curAmmo, 2);
  // The held weapon is hidden, not destroyed, so w stays valid and its ammunition can still be
  // read.
  EXPECT_FALSE(w->node().activeSelf());
  EXPECT_FALSE(w->canDrawGrenadesPath);
  seconds(2.5f);
  EXPECT_EQ(blasts(), 0);
  seconds(0.7f);
  EXPECT_EQ(blasts(), 1) << "the fuse: 3 s";
}

TEST_F(ThrowTest, ThePathFollowsTheThrowAndStopsAtTheFirstObstacle) {
  WC* w = takeGrenade();
  ASSERT_NE(w, nullptr);
  auto* line = inventory->lineRenderer.get();
  ASSERT_NE(line, nullptr);
  camera->transform().setForward({0, 0.3f, 1});
  w->transform().setPosition({0.25f, 1.4f, 0.3f});  // in the raised hand
  w->isAimEnabled = true;  // shown while aiming
  // The line fades in, so it needs some frames of aiming before its alpha is worth checking.
  frames(20);
  ASSERT_TRUE(line->enabled());
  EXPECT_GT(line->colors.end.a, 0.8f);
  ASSERT_EQ(line->positionCount(), 50);
  const Vector3 v = Brantwell::QFX::Scripts::WeaponsHelper::GrenadeStartVelocity(*w, w->transform().position());
  const float g = world.service<engine::PhysicsWorld>().gravity().y;
  // Points are 0.05 s apart, so point 10 is the position after 0.5 s. The velocity comes from
  // GrenadeStartVelocity, so the drawn path is compared with that start velocity.
  const Vector3 p10 = PH::ComputePositionAtTimeAhead(w->transform().position(), v, g, 0.5f);
  EXPECT_NEAR(Vector3::distance(line->getPosition(10), p10), 0, 1e-3f);

  // A thick wall 3 m ahead (the points are 0.05 s of flight apart): the path ends in it, the
  // rest of the points wait there.
  wall("Wall", {0, 1, 3.5f}, {6, 6, 1});
  syncPhysics();
  frames(1);
  // Walks back from the end while the points are equal, which leaves in last the index where the
  // path stopped. A path that met nothing has no repeated tail and would leave 49.
  int last = 49;
  while (last > 0 && line->getPosition(last - 1) == line->getPosition(49)) --last;
  EXPECT_LT(last, 49);
  // The wall starts at z = 3, and neighbouring points are a little under 0.6 m apart at this
  // speed, so the last one can lie anywhere in the first stretch of the wall.
  EXPECT_NEAR(line->getPosition(49).z, 3.2f, 0.4f);

  // Put away: the path fades out and hides.
  w->isAimEnabled = false;
  // The line stays enabled while it fades and is switched off only at the end, so it is given 2.4
  // s.
  frames(120);
  EXPECT_FALSE(line->enabled());
  EXPECT_EQ(line->colors.end.a, 0);
}

}  // namespace
