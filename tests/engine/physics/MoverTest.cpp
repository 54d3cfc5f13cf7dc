// The capsule character mover: walls, slopes, steps, landing, speed, and being seen by others.
#include "PhysicsFixture.h"

using namespace engine;
using physics_test::PhysicsTest;

class MoverTest : public PhysicsTest {
 protected:
  // A 2 m tall, 0.5 m radius capsule standing on the ground (its node at the capsule's centre).
  CharacterMover* mover(Vector3 at = {0, 1.08f, 0}) {
    Node* n = world.createNode("Hero");
    n->transform().setPosition(at);
    return n->add<CharacterMover>();
  }
  // Walks with gravity for n fixed steps at the given horizontal speed.
  void walk(CharacterMover* m, Vector3 velocity, int n) {
    for (int i = 0; i < n; ++i) {
      m->Move((velocity + Vector3(0, -9.81f, 0)) * Time::kFixedStep);
      steps(1);
    }
  }
  Node* ramp(float degrees) {
    // A long slab tilted about x so that it rises towards +z, its foot at z = 2.
    Node* n = world.createNode("Ramp");
    float len = 20.0f;
    float a = degrees * kDeg2Rad;
    n->transform().setRotation(Quaternion::euler(-degrees, 0, 0));
    n->transform().setPosition({0, std::sin(a) * len / 2 - std::cos(a) * 0.5f, 2 + std::cos(a) * len / 2 + std::sin(a) * 0.5f});
    n->add<BoxCollider>()->size = {10, 1, len};
    return n;
  }
};

TEST_F(MoverTest, StandsOnTheGroundAndLands) {
  ground();
  CharacterMover* m = mover({0, 4, 0});
  float vy = 0;
  bool wasGrounded = true;
  int landedAt = -1;
  for (int i = 0; i < 120; ++i) {
    vy -= 9.81f * Time::kFixedStep;
    CollisionFlags f = m->Move({0, vy * Time::kFixedStep, 0});
    if (i == 0) wasGrounded = m->isGrounded();
    if (any(f, CollisionFlags::Below) && landedAt < 0) landedAt = i;
    if (m->isGrounded()) vy = 0;
    steps(1);
  }
  EXPECT_FALSE(wasGrounded);
  // From 3 m up (capsule bottom): about 0.78 s of falling.
  EXPECT_NEAR(landedAt, 39, 3);
  EXPECT_TRUE(m->isGrounded());
  EXPECT_NEAR(m->transform().position().y, 1.0f + m->skinWidth, 0.01f);
  EXPECT_NEAR(m->velocity().y, 0.0f, 0.01f);
}

TEST_F(MoverTest, InsideItsSkinOfTheGroundItStaysOnItAndCanStillRise) {
  // The capsule a few millimetres above the ground, so well inside its skin: falling does not
  // take it closer (let alone through); a step of walking (which lifts it by a step and lets it
  // down again) leaves it resting on its skin; rising works.
  ground();
  box("Turned", {10, -0.5f, 0}, {4, 1, 4});
  world.find("Turned")->transform().setRotation(Quaternion::euler(0, 30, 0));
  for (float x : {0.0f, 10.0f}) {
    SCOPED_TRACE(x);
    CharacterMover* m = mover({x, 1.004f, 0});
    steps(1);
    CollisionFlags f = m->Move({0, -0.2f, 0});
    EXPECT_TRUE(any(f, CollisionFlags::Below));
    EXPECT_NEAR(m->transform().position().y, 1.004f, 1e-4f);
    m->Move({0.3f, -0.2f, 0.1f});
    const float rest = 1.0f + m->skinWidth;
    EXPECT_NEAR(m->transform().position().y, rest, 3e-3f);
    EXPECT_NEAR(m->transform().position().x, x + 0.3f, 1e-4f);
    const float y = m->transform().position().y;
    m->Move({0, 0.5f, 0});
    EXPECT_NEAR(m->transform().position().y, y + 0.5f, 1e-4f);
    world.destroy(&m->node());
    frames(1);
  }
}

TEST_F(MoverTest, WalkingIntoAWallStopsAndSlidesAlongIt) {
  ground();
  box("Wall", {0, 1.5f, 3}, {20, 3, 1});  // face at z = 2.5
  CharacterMover* m = mover();
  walk(m, {0, 0, 4}, 60);
  Vector3 p = m->transform().position();
  EXPECT_NEAR(p.z, 2.5f - 0.5f - m->skinWidth, 0.02f);
  EXPECT_TRUE(any(m->collisionFlags(), CollisionFlags::Sides));
  EXPECT_TRUE(m->isGrounded());
  EXPECT_NEAR(m->velocity().z, 0.0f, 0.05f);
  // Diagonally into it: the sideways part carries on.
  walk(m, {3, 0, 3}, 50);
  p = m->transform().position();
  EXPECT_NEAR(p.x, 3.0f, 0.1f);
  EXPECT_LT(p.z, 2.0f);
  EXPECT_NEAR(p.y, 1.0f + m->skinWidth, 0.02f);
}

TEST_F(MoverTest, NoTunnellingThroughThinWallsAtAnySpeed) {
  ground();
  box("Thin", {0, 1, 10}, {4, 2, 0.02f});
  CharacterMover* m = mover();
  m->Move({0, 0, 500});
  EXPECT_LT(m->transform().position().z, 10.0f - 0.5f);
  EXPECT_TRUE(any(m->collisionFlags(), CollisionFlags::Sides));
}

TEST_F(MoverTest, ClimbsSlopesBelowTheLimitAndNotAbove) {
  struct Case {
    float degrees;
    bool climbs;
  } cases[] = {{20, true}, {35, true}, {55, false}, {70, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    world.clear();
    ground();
    ramp(c.degrees);
    CharacterMover* m = mover();
    m->slopeLimit = 45.0f;
    walk(m, {0, 0, 3}, 150);  // 9 m of walking
    Vector3 p = m->transform().position();
    if (c.climbs) {
      EXPECT_GT(p.y, 2.0f);
      EXPECT_GT(p.z, 4.0f);
      EXPECT_TRUE(m->isGrounded());
    } else {
      EXPECT_LT(p.y, 1.0f + 0.4f);
      EXPECT_LT(p.z, 2.5f);
    }
  }
}

TEST_F(MoverTest, StepsUpSmallStepsOnly) {
  struct Case {
    float stepHeight;
    bool climbs;
  } cases[] = {{0.2f, true}, {0.28f, true}, {0.45f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepHeight);
    world.clear();
    ground();
    box("Step", {0, c.stepHeight / 2, 7}, {10, c.stepHeight, 10});  // from z = 2 to 12
    CharacterMover* m = mover();
    walk(m, {0, 0, 3}, 100);
    Vector3 p = m->transform().position();
    if (c.climbs) {
      EXPECT_NEAR(p.y, 1.0f + c.stepHeight + m->skinWidth, 0.03f);
      EXPECT_GT(p.z, 4.0f);
    } else {
      EXPECT_NEAR(p.y, 1.0f + m->skinWidth, 0.03f);
      EXPECT_LT(p.z, 2.0f);
    }
  }
}

TEST_F(MoverTest, HeadHitsTheCeiling) {
  ground();
  box("Ceiling", {0, 3, 0}, {10, 1, 10});  // underside at 2.5
  CharacterMover* m = mover();
  CollisionFlags f = m->Move({0, 2, 0});
  EXPECT_TRUE(any(f, CollisionFlags::Above));
  EXPECT_NEAR(m->transform().position().y, 2.5f - 1.0f - m->skinWidth, 0.02f);
}

TEST_F(MoverTest, DoesNotPushBodiesAndIsSeenByOthers) {
  ground();
  Node* crate = box("Crate", {0, 0.5f, 3}, {1, 1, 1});
  body(crate, 50.0f);
  steps(20);
  Vector3 before = crate->transform().position();
  CharacterMover* m = mover();
  walk(m, {0, 0, 4}, 60);
  EXPECT_NEAR(Vector3::distance(crate->transform().position(), before), 0.0f, 0.01f);
  EXPECT_LT(m->transform().position().z, 2.5f - 0.5f + 0.01f);

  // A ray finds the capsule; a trigger notices it; switched off, it is gone from both.
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({-5, 1, m->transform().position().z}, {1, 0, 0}, hit, 10.0f));
  EXPECT_EQ(hit.collider, m);
  Node* zone = box("Zone", {0, 1, 0}, {2, 2, 2});
  zone->get<Collider>()->isTrigger = true;
  auto* zoneLog = zone->add<physics_test::EventLog>();
  walk(m, {0, 0, -4}, 30);
  EXPECT_EQ(zoneLog->count("enter:Hero"), 1);
  m->setEnabled(false);
  EXPECT_EQ(zoneLog->count("exit:Hero"), 1);
  EXPECT_FALSE(physics().raycast({-5, 1, m->transform().position().z}, {1, 0, 0}, 10.0f, 1, QueryTriggers::Ignore));
  EXPECT_EQ(m->Move({0, 0, 1}), CollisionFlags::None);
  EXPECT_TRUE(log.contains("inactive character mover"));
}

TEST_F(MoverTest, FollowsTheLayerMatrix) {
  ground();
  Node* glass = box("Glass", {0, 1.5f, 3}, {20, 3, 1}, 9);
  CharacterMover* m = mover();
  m->node().layer = 8;
  physics().setLayerCollision(8, 9, false);
  walk(m, {0, 0, 4}, 60);
  EXPECT_GT(m->transform().position().z, 3.5f);  // walked through
  (void)glass;
}

TEST_F(MoverTest, ManySmallMovesCoverTheSameGroundAsFewLargeOnes) {
  // One second of walking at 1.5 m/s, in moves of a sixtieth and of a two-thousandth of a
  // second: the short ones are each under the minimum move distance.
  for (int movesPerSecond : {60, 2000}) {
    SCOPED_TRACE(movesPerSecond);
    world.clear();
    ground();
    CharacterMover* m = mover();
    const float dt = 1.0f / movesPerSecond;
    if (movesPerSecond == 2000) {
      ASSERT_LT(1.5f * dt, m->minMoveDistance);
    }
    steps(1);
    const float z0 = m->transform().position().z;
    for (int i = 0; i < movesPerSecond; ++i) m->Move(Vector3{0, -0.5f, 1.5f} * dt);
    EXPECT_NEAR(m->transform().position().z - z0, 1.5f, 0.01f);
    EXPECT_NEAR(m->transform().position().y, 1.0f + m->skinWidth, 0.01f);
  }
}
