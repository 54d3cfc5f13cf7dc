// Rigid bodies: gravity, forces, explosions, constraints, kinematic motion, compounds, joints.
#include "PhysicsFixture.h"
#include "engine/physics/Primitives.h"
#include "engine/render/Renderer.h"

using namespace engine;
using physics_test::PhysicsTest;

TEST_F(PhysicsTest, BodiesFallUnderTheWorldsGravity) {
  Node* a = sphere("A", {0, 100, 0}, 0.5f);
  body(a);
  Node* b = sphere("B", {5, 100, 0}, 0.5f);
  body(b)->useGravity = false;
  steps(50);  // one second
  // Semi-implicit steps fall a little further than the exact 4.905 m.
  float fell = 100.0f - a->transform().position().y;
  EXPECT_NEAR(fell, 0.5f * 9.81f * 1.02f, 0.05f);
  EXPECT_NEAR(a->get<RigidBody>()->velocity().y, -9.81f, 0.01f);
  EXPECT_EQ(b->transform().position().y, 100.0f);

  physics().setGravity({0, 0, 0});
  Vector3 at = a->transform().position();
  Vector3 v = a->get<RigidBody>()->velocity();
  steps(10);
  EXPECT_NEAR(a->get<RigidBody>()->velocity().y, v.y, 1e-4f);
  EXPECT_NEAR(a->transform().position().y, at.y + v.y * 0.2f, 1e-3f);
  physics().setGravity({2, 0, 0});
  steps(50);
  EXPECT_NEAR(a->get<RigidBody>()->velocity().x, 2.0f, 0.01f);
  EXPECT_EQ(physics().gravity(), Vector3(2, 0, 0));
}

TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float push;
    float expectSpeed;  // after one step
  } cases[] = {
      {ForceMode::Force, 2.0f, 10.0f, 10.0f / 2.0f * 0.02f},
      {ForceMode::Acceleration, 2.0f, 10.0f, 10.0f * 0.02f},
      {ForceMode::Impulse, 2.0f, 10.0f, 5.0f},
      {ForceMode::VelocityChange, 2.0f, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Node* n = sphere("Ball", {0, 0, 0}, 0.5f);
    auto* rb = body(n, c.mass);
    rb->useGravity = false;
    steps(1);
    rb->addForce({c.push, 0, 0}, c.mode);
    steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expectSpeed, 1e-4f);
    // A push off the centre also turns the body.
    rb->addForceAtPosition({0, 0, c.push}, {1, 0, 0}, c.mode);
    steps(1);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.0f);
    world.destroy(n);
    frames(1);
  }
}

TEST_F(PhysicsTest, VelocitiesGivenBeforeJoiningAreKept) {
  Node* n = sphere("Ball", {0, 0, 0}, 0.5f);
  RigidBody* rb;
  {
    World::BuildScope scope(world);
    rb = n->add<RigidBody>();
    rb->useGravity = false;
    rb->setVelocity({1, 0, 0});
    rb->addForce({0, 3, 0}, ForceMode::VelocityChange);
    rb->setAngularVelocity({0, 90, 0});
  }
  steps(50);
  EXPECT_NEAR(n->transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(n->transform().position().y, 3.0f, 1e-3f);
  EXPECT_NEAR(rb->angularVelocity().y, 90.0f * std::pow(1.0f - 0.05f * 0.02f, 50.0f), 0.5f);
}

TEST_F(PhysicsTest, ExplosionsPushAwayWithDistanceFalloffAndLift) {
  Node* near = sphere("Near", {1, 0, 0}, 0.25f);
  Node* far = sphere("Far", {3, 0, 0}, 0.25f);
  Node* out = sphere("Out", {8, 0, 0}, 0.25f);
  for (Node* n : {near, far, out}) body(n)->useGravity = false;
  steps(1);
  for (Node* n : {near, far, out}) n->get<RigidBody>()->addExplosionForce(100.0f, {0, 0, 0}, 5.0f, 1.0f, ForceMode::Impulse);
  steps(1);
  Vector3 vn = near->get<RigidBody>()->velocity(), vf = far->get<RigidBody>()->velocity();
  EXPECT_GT(vn.x, vf.x);
  EXPECT_GT(vf.x, 0.0f);
  EXPECT_GT(vn.y, 0.0f);  // the lowered centre lifts
  EXPECT_NEAR(vn.magnitude(), 100.0f * (1.0f - 1.0f / 5.0f), 0.1f);
  EXPECT_EQ(out->get<RigidBody>()->velocity(), Vector3::zero());
}

TEST_F(PhysicsTest, ConstraintsFreezeAxes) {
  Node* n = box("Crate", {0, 10, 0}, {1, 1, 1});
  auto* rb = body(n);
  rb->constraints = BodyConstraints::FreezePositionY | BodyConstraints::FreezeRotation;
  steps(1);
  rb->addTorque({0, 50, 0}, ForceMode::Impulse);
  rb->addForce({5, 0, 0}, ForceMode::VelocityChange);
  steps(20);
  EXPECT_NEAR(n->transform().position().y, 10.0f, 1e-4f);
  EXPECT_NEAR(n->transform().position().x, 5.0f * 0.4f, 1e-3f);
  EXPECT_EQ(n->transform().rotation(), Quaternion::identity());
  // Lifting the freeze lets gravity act again.
  rb->constraints = BodyConstraints::None;
  steps(10);
  EXPECT_LT(n->transform().position().y, 9.9f);
}

TEST_F(PhysicsTest, KinematicBodiesFollowCodeAndPushDynamicOnes) {
  ground();
  Node* paddle = box("Paddle", {-3, 0.5f, 0}, {1, 1, 1});
  body(paddle)->isKinematic = true;
  Node* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  body(crate);
  steps(5);
  for (int i = 0; i < 60; ++i) {
    paddle->transform().translate({0.05f, 0, 0}, Space::World);
    steps(1);
  }
  // The paddle went where code put it; the crate was shoved ahead of it.
  EXPECT_NEAR(paddle->transform().position().x, 0.0f, 1e-4f);
  EXPECT_GT(crate->transform().position().x, 0.9f);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({-0.2f, 5, 0}, {0, -1, 0}, hit, 10.0f));
  EXPECT_EQ(hit.collider->name(), "Paddle");
}

class KinematicVelocityTest : public PhysicsTest, public testing::WithParamInterface<bool> {};

// With a box, and with no collider at all (a body nothing can meet still has its speeds).
INSTANTIATE_TEST_SUITE_P(Colliders, KinematicVelocityTest, testing::Bool());

TEST_P(KinematicVelocityTest, AKinematicBodysVelocityIsHowCodeMovedItOverTheLastStep) {
  Node* n = GetParam() ? box("Lift", {0, 1, 0}, {1, 1, 1}) : world.createNode("Lift");
  n->transform().setPosition({0, 1, 0});
  auto* rb = body(n);
  rb->isKinematic = true;
  steps(2);
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  const float dt = Time::kFixedStep;
  for (int round = 0; round < 2; ++round) {
    // Moved and turned every step: the speeds of that.
    for (int i = 0; i < 3; ++i) {
      n->transform().translate({0.05f, 0, 0}, Space::World);
      n->transform().rotate({0, 2, 0}, Space::World);
      steps(1);
      // A point a metre out along x also swings towards -z with the turn.
      const Vector3 pv = rb->pointVelocity(n->transform().position() + Vector3{1, 0, 0});
      EXPECT_NEAR(pv.x, 0.05f / dt, 1e-3f) << round << " " << i;
      EXPECT_NEAR(pv.z, -2.0f * kDeg2Rad / dt, 1e-2f) << round << " " << i;
      EXPECT_NEAR(rb->velocity().x, 0.05f / dt, 1e-3f) << round << " " << i;
      EXPECT_NEAR(rb->angularVelocity().y, 2.0f / dt, 0.05f) << round << " " << i;
    }
    // Left alone, it stands still from the next step on.
    for (int i = 0; i < 2; ++i) {
      steps(1);
      EXPECT_EQ(rb->velocity(), Vector3::zero()) << round << " " << i;
      EXPECT_EQ(rb->angularVelocity(), Vector3::zero()) << round << " " << i;
    }
    // And the same after a spell as a dynamic body held in place.
    rb->isKinematic = false;
    rb->useGravity = false;
    steps(1);
    rb->isKinematic = true;
    steps(1);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
  }
}

TEST_F(PhysicsTest, ATurningKinematicTableCarriesWhatRestsOnIt) {
  Node* table = box("Table", {0, -0.1f, 0}, {4, 0.2f, 4});
  body(table)->isKinematic = true;
  Node* crate = box("Crate", {1.5f, 0.25f, 0}, {0.5f, 0.5f, 0.5f});
  body(crate);
  steps(20);  // settled
  for (int i = 0; i < 30; ++i) {
    table->transform().rotate({0, 2, 0}, Space::World);
    steps(1);
  }
  // Friction takes the crate round with the table (60 degrees: some way along the arc), which
  // it can only do knowing how fast the table's top moves.
  const Vector3 p = crate->transform().position();
  EXPECT_LT(p.z, -0.5f);
  EXPECT_NEAR(Vector2(p.x, p.z).magnitude(), 1.5f, 0.3f);
}

TEST_F(PhysicsTest, ABodyOfNoCollidersFallsAndIsFoundWhereItIsOnceItGetsOne) {
  Node* n = world.createNode("Drop");
  n->transform().setPosition({0, 10, 0});
  auto* rb = body(n);
  steps(30);
  const float y = n->transform().position().y;
  EXPECT_LT(y, 8.5f);
  EXPECT_NEAR(rb->velocity().y, -9.81f * 30 * Time::kFixedStep, 0.05f);
  EXPECT_FALSE(physics().raycast({0, 20, 0}, {0, -1, 0}, 40.0f));
  n->add<SphereCollider>()->radius = 0.25f;
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 20, 0}, {0, -1, 0}, hit, 40.0f));
  EXPECT_EQ(hit.collider->name(), "Drop");
  EXPECT_NEAR(hit.point.y, y + 0.25f, 1e-3f);
}

TEST_F(PhysicsTest, DynamicToKinematicAndBackAtRunTime) {
  ground();
  Node* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  auto* rb = body(crate);
  steps(10);
  float y = crate->transform().position().y;
  rb->isKinematic = true;
  steps(30);
  EXPECT_NEAR(crate->transform().position().y, y, 1e-4f);  // it hangs where it was
  rb->isKinematic = false;
  steps(100);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ChildCollidersMakeOneBody) {
  ground();
  Node* root = world.createNode("Dumbbell");
  root->transform().setPosition({0, 2, 0});
  box("Left", {-1, 2, 0}, {0.5f, 0.5f, 0.5f}, 0, root);
  box("Right", {1, 2, 0}, {0.5f, 0.5f, 0.5f}, 0, root);
  auto* rb = body(root);
  steps(1);
  EXPECT_EQ(physics().bodyCount(), 1);
  EXPECT_NEAR(rb->worldCenterOfMass().x, 0.0f, 1e-4f);
  steps(150);
  // Both ends rest on the ground; the root between them hovers at the same height.
  EXPECT_NEAR(world.find("Left")->transform().position().y, 0.25f, 0.05f);
  EXPECT_NEAR(world.find("Right")->transform().position().y, 0.25f, 0.05f);
  EXPECT_EQ(world.find("Left")->get<Collider>()->attachedBody(), rb);
  // Removing the body leaves the colliders static where they are.
  rb->setEnabled(false);
  steps(1);
  EXPECT_EQ(world.find("Left")->get<Collider>()->attachedBody(), nullptr);
  EXPECT_TRUE(physics().raycast({1, 5, 0}, {0, -1, 0}, 10.0f));
}

TEST_F(PhysicsTest, CopiesOfATemplateAreIndependentBodies) {
  Node* t = world.createTemplate("CrateTemplate");
  t->add<BoxCollider>();
  t->add<RigidBody>()->mass = 3.0f;
  Node* a = world.instantiate(*t, {0, 10, 0}, Quaternion::identity());
  Node* b = world.instantiate(*t, {5, 20, 0}, Quaternion::identity());
  steps(25);
  EXPECT_EQ(physics().bodyCount(), 2);
  EXPECT_LT(a->transform().position().y, 10.0f);
  EXPECT_NEAR(20.0f - b->transform().position().y, 10.0f - a->transform().position().y, 1e-3f);
  EXPECT_EQ(a->get<RigidBody>()->mass, 3.0f);
  EXPECT_FALSE(t->get<RigidBody>()->inPhysics());
}

TEST_F(PhysicsTest, BodiesRestOnAMeshAndFastOnesDoNotTunnel) {
  Node* floor = world.createNode("MeshFloor");
  floor->add<MeshCollider>()->setMesh({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}}, {0, 1, 2, 0, 2, 3});
  Node* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
  body(crate);
  // A small fast ball towards a thin wall: 8 m per step against 5 cm of wall.
  box("Thin", {0, 5, 10}, {4, 4, 0.05f});
  Node* shot = sphere("Shot", {0, 5, 0}, 0.1f);
  auto* rb = body(shot, 0.05f);
  rb->useGravity = false;
  rb->setVelocity({0, 0, 400});
  steps(100);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  EXPECT_LT(shot->transform().position().z, 10.0f);
}

TEST_F(PhysicsTest, SleepingAndWaking) {
  ground();
  Node* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto* rb = body(crate);
  steps(1);
  rb->sleep();
  EXPECT_TRUE(rb->isSleeping());
  rb->wakeUp();
  EXPECT_FALSE(rb->isSleeping());
  steps(200);  // at rest long enough to drop off
  EXPECT_TRUE(rb->isSleeping());
  // Taking the ground away wakes what lay on it.
  world.find("Ground")->transform().setPosition({0, -20, 0});
  steps(10);
  EXPECT_FALSE(rb->isSleeping());
  EXPECT_LT(crate->transform().position().y, 0.3f);
}

namespace {
// A chain of links hanging down from the top one, each joined to the one above.
std::vector<Node*> makeChain(PhysicsTest& t, World& world, int links, JointType type, bool pinTop) {
  std::vector<Node*> chain;
  for (int i = 0; i < links; ++i) {
    Node* n = world.createNode("Link" + std::to_string(i));
    n->transform().setPosition({0, 6.0f - 1.0f * i, 0});
    auto* cap = n->add<CapsuleCollider>();
    cap->radius = 0.15f;
    cap->height = 0.9f;
    auto* rb = n->add<RigidBody>();
    rb->mass = 2.0f;
    if (i > 0 || pinTop) {
      auto* j = n->add<Joint>();
      j->type = type;
      j->anchor = {0, 0.5f, 0};
      j->axis = {1, 0, 0};
      j->swingLimit = 60.0f;
      if (i > 0) j->connectedBody = chain.back()->get<RigidBody>();
    }
    chain.push_back(n);
  }
  (void)t;
  return chain;
}
}  // namespace

TEST_F(PhysicsTest, ARagdollChainFallsAndStaysJoined) {
  ground();
  auto chain = makeChain(*this, world, 4, JointType::Cone, false);
  chain[2]->get<RigidBody>()->addForce({3, 0, 0}, ForceMode::VelocityChange);  // so it folds
  steps(1);
  for (size_t i = 1; i < chain.size(); ++i) EXPECT_TRUE(chain[i]->get<Joint>()->isConnected());
  steps(250);
  for (size_t i = 0; i < chain.size(); ++i) {
    Vector3 p = chain[i]->transform().position();
    EXPECT_LT(p.y, 1.0f) << "link " << i << " came down";
    EXPECT_GT(p.y, 0.0f) << "link " << i << " stays above the ground";
    if (i > 0) {
      // Each link's top stays at its parent's bottom.
      Vector3 top = chain[i]->transform().transformPoint({0, 0.5f, 0});
      Vector3 parentBottom = chain[i - 1]->transform().transformPoint({0, -0.5f, 0});
      EXPECT_LT(Vector3::distance(top, parentBottom), 0.05f) << "joint " << i;
    }
  }
}

TEST_F(PhysicsTest, AHingedChainHangsFromTheWorld) {
  auto chain = makeChain(*this, world, 3, JointType::Hinge, true);
  chain[2]->get<RigidBody>()->setVelocity({0, 0, 4});  // swing it about the hinges' x axis
  float swing = 0;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    swing = std::max(swing, std::fabs(chain[2]->transform().position().z));
  }
  EXPECT_GT(swing, 0.3f);
  Vector3 pin{0, 6.5f, 0};
  Vector3 top = chain[0]->transform().transformPoint({0, 0.5f, 0});
  EXPECT_LT(Vector3::distance(top, pin), 0.05f);
  // A hinge about x keeps the chain in the y-z plane.
  for (Node* n : chain) EXPECT_NEAR(n->transform().position().x, 0.0f, 0.01f);
  // Still hanging in one piece: the lowest link within the chain's length of the pin.
  EXPECT_LT(Vector3::distance(chain[2]->transform().position(), pin), 2.55f);
}

TEST_F(PhysicsTest, AKinematicBodyIsFoundOnceItGetsAColliderAndNotOnceItLosesIt) {
  Node* n = world.createNode("Post");
  body(n)->isKinematic = true;
  steps(2);
  n->transform().setPosition({2, 0, 0});  // moved while it has nothing to collide with
  steps(2);
  EXPECT_FALSE(physics().raycast({2, 10, 0}, {0, -1, 0}, 20.0f));
  auto* ball = n->add<SphereCollider>();
  ball->radius = 0.5f;
  steps(1);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({2, 10, 0}, {0, -1, 0}, hit, 20.0f));
  EXPECT_EQ(hit.collider, ball);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
  world.destroy(ball);
  frames(1, 0.001f);
  steps(1);
  EXPECT_FALSE(physics().raycast({2, 10, 0}, {0, -1, 0}, 20.0f));
}

TEST_F(PhysicsTest, ALinkHangsFromAKinematicHookOfNoCollidersAndFollowsIt) {
  // The hook: a kinematic body with nothing to collide with, carried by code.
  Node* hook = world.createNode("Hook");
  hook->transform().setPosition({0, 6.5f, 0});
  body(hook)->isKinematic = true;
  auto chain = makeChain(*this, world, 1, JointType::Cone, false);
  auto* j = chain[0]->add<Joint>();
  j->type = JointType::Cone;
  j->anchor = {0, 0.5f, 0};
  j->connectedBody = hook->get<RigidBody>();
  steps(30);
  ASSERT_TRUE(j->isConnected());
  Vector3 top = chain[0]->transform().transformPoint({0, 0.5f, 0});
  EXPECT_LT(Vector3::distance(top, {0, 6.5f, 0}), 0.05f);
  // Carried sideways, the hook takes the link with it.
  for (int i = 0; i < 60; ++i) {
    hook->transform().translate({0.02f, 0, 0}, Space::World);
    steps(1);
  }
  steps(60);
  top = chain[0]->transform().transformPoint({0, 0.5f, 0});
  EXPECT_LT(Vector3::distance(top, hook->transform().position()), 0.05f);
  EXPECT_GT(chain[0]->transform().position().x, 0.5f);  // swinging below the hook, now at 1.2
}

TEST_F(PhysicsTest, AKinematicChainGoesLimpAndStaysJoined) {
  // A live character's ragdoll: joined links moved by code, until they are let go.
  auto chain = makeChain(*this, world, 3, JointType::Cone, true);
  for (Node* n : chain) n->get<RigidBody>()->isKinematic = true;
  for (int i = 0; i < 20; ++i) {
    for (Node* n : chain) n->transform().translate({0, 0, 0.01f}, Space::World);
    steps(1);
  }
  for (Node* n : chain) EXPECT_TRUE(n->get<Joint>()->isConnected());
  EXPECT_NEAR(chain[2]->transform().position().z, 0.2f, 1e-4f);
  for (Node* n : chain) n->get<RigidBody>()->isKinematic = false;
  chain[2]->get<RigidBody>()->setVelocity({3, 0, 0});
  steps(200);
  // Hanging in one piece from the pin, where the top link was when its joint was made.
  Vector3 pin{0, 6.5f, 0.01f};  // where it was at the first step
  EXPECT_LT(Vector3::distance(chain[0]->transform().transformPoint({0, 0.5f, 0}), pin), 0.05f);
  for (size_t i = 1; i < chain.size(); ++i) {
    Vector3 top = chain[i]->transform().transformPoint({0, 0.5f, 0});
    Vector3 parentBottom = chain[i - 1]->transform().transformPoint({0, -0.5f, 0});
    EXPECT_LT(Vector3::distance(top, parentBottom), 0.05f) << "joint " << i;
  }
}

TEST_F(PhysicsTest, PrimitivesCarryTheirUsualColliderOnlyWhenSolid) {
  Node* drawn = createPrimitive(world, PrimitiveType::Cube, "Drawn");
  EXPECT_EQ(drawn->get<Collider>(), nullptr) << "the renderer makes no colliders";
  struct Case {
    PrimitiveType type;
    ColliderKind kind;
  } cases[] = {{PrimitiveType::Cube, ColliderKind::Box},       {PrimitiveType::Sphere, ColliderKind::Sphere},
               {PrimitiveType::Capsule, ColliderKind::Capsule}, {PrimitiveType::Plane, ColliderKind::Mesh},
               {PrimitiveType::Quad, ColliderKind::Mesh},       {PrimitiveType::Cylinder, ColliderKind::Mesh}};
  for (const auto& c : cases) {
    Node* n = createSolidPrimitive(world, c.type, "Solid");
    ASSERT_NE(n->get<Collider>(), nullptr);
    EXPECT_EQ(n->get<Collider>()->kind(), c.kind);
    EXPECT_NE(n->get<MeshRenderer>(), nullptr);
  }
  // A solid cube is what a ray meets.
  Node* box = createSolidPrimitive(world, PrimitiveType::Cube, "Target");
  box->transform().setPosition({0, 0, 5});
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
}

// Between steps the sync looks only at what moved: every kind of change from a collider's own
// node up to its grandparent reaches Bullet at the next step, after steps in which nothing moved.
TEST_F(PhysicsTest, EveryChangeAboveAColliderReachesTheNextStep) {
  struct Case {
    const char* name;
    void (*change)(Node& grand, Node& parent, Node& self, Node& elsewhere);
  };
  const Case cases[] = {
      {"grandparent moved", [](Node& g, Node&, Node&, Node&) { g.transform().setPosition(g.transform().position() + Vector3{0, 0, 3}); }},
      {"parent turned", [](Node&, Node& p, Node&, Node&) { p.transform().setLocalRotation(Quaternion::euler({0, 90, 0})); }},
      {"parent turned in place", [](Node&, Node& p, Node&, Node&) { p.transform().rotate({0, 90, 0}); }},
      {"parent scaled", [](Node&, Node& p, Node&, Node&) { p.transform().setLocalScale({3, 3, 3}); }},
      {"moved itself", [](Node&, Node&, Node& s, Node&) { s.transform().setLocalPosition({2, 0, 3}); }},
      {"moved elsewhere", [](Node&, Node&, Node& s, Node& e) { s.transform().setParent(&e.transform(), false); }},
  };
  for (bool withBody : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (withBody ? ", kinematic body" : ", no body"));
      const Vector3 lane{0, 0, 0};
      Node* grand = world.createNode("Grand");
      grand->transform().setPosition(lane);
      Node* parent = world.createNode("Parent", grand);
      Node* elsewhere = world.createNode("Elsewhere");
      elsewhere->transform().setPosition({0, 0, 20});
      Node* self = box("Self", lane + Vector3{2, 0.5f, 0}, {1, 1, 1}, 0, parent);
      if (withBody) body(self)->isKinematic = true;
      steps(3);  // placed, then steps with nothing moving
      const Vector3 before = self->transform().position();
      c.change(*grand, *parent, *self, *elsewhere);
      steps(1);
      const Vector3 after = self->transform().position();
      ASSERT_GT((after - before).magnitude(), 1.0f);
      RaycastHit hit;
      ASSERT_TRUE(physics().raycast(after + Vector3{0, 5, 0}, {0, -1, 0}, hit, 10.0f));
      EXPECT_EQ(hit.node(), self);
      EXPECT_FALSE(physics().raycast(before + Vector3{0, 5, 0}, {0, -1, 0}, hit, 10.0f));
      if (std::string(c.name) == "parent scaled") {
        // Three times the box: a ray 1.2 m off its centre meets it.
        ASSERT_TRUE(physics().raycast(after + Vector3{1.2f, 5, 0}, {0, -1, 0}, hit, 10.0f));
        EXPECT_EQ(hit.node(), self);
      }
      world.destroy(grand);
      world.destroy(elsewhere);
      steps(1);
    }
  }
}

// The sync compares a body's settings every step and applies only what changed: a setting
// changed after steps in which nothing changed still takes effect at the next step.
TEST_F(PhysicsTest, ASettingChangedAfterQuietStepsTakesEffectAtTheNextStep) {
  struct Case {
    const char* name;
    void (*change)(RigidBody& rb);
    // Whether the body moved as the new setting says, from its velocity and height before and
    // after ten steps of it.
    bool (*holds)(Vector3 v0, Vector3 v1, float y0, float y1);
  };
  const Case cases[] = {
      {"gravity off", [](RigidBody& rb) { rb.useGravity = false; },
       [](Vector3 v0, Vector3 v1, float, float) { return std::fabs(v1.y - v0.y) < 1e-4f; }},
      {"heavy drag", [](RigidBody& rb) { rb.drag = 20.0f; },
       [](Vector3 v0, Vector3 v1, float, float) { return v1.magnitude() < 0.5f * v0.magnitude(); }},
      // (A freeze stops forces along the axis; the speed the body had is kept.)
      {"height frozen", [](RigidBody& rb) { rb.constraints = BodyConstraints::FreezePositionY; },
       [](Vector3 v0, Vector3 v1, float, float) { return std::fabs(v1.y - v0.y) < 1e-4f; }},
      {"made kinematic", [](RigidBody& rb) { rb.isKinematic = true; },
       [](Vector3, Vector3, float y0, float y1) { return std::fabs(y1 - y0) < 1e-4f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = sphere("Ball", {0, 100, 0}, 0.5f);
    RigidBody* rb = body(n);
    steps(20);  // falling, nothing changed for a while
    ASSERT_LT(rb->velocity().y, -1.0f);
    c.change(*rb);
    const Vector3 v0 = rb->velocity();
    const float y0 = n->transform().position().y;
    steps(10);
    EXPECT_TRUE(c.holds(v0, rb->velocity(), y0, n->transform().position().y));
    world.destroy(n);
    steps(1);
  }
  // Mass and turning drag, read by what code does next.
  Node* n = sphere("Ball", {0, 100, 0}, 0.5f);
  RigidBody* rb = body(n);
  rb->useGravity = false;
  steps(20);
  rb->mass = 5.0f;
  steps(1);
  rb->addForce({10, 0, 0}, ForceMode::Impulse);
  steps(1);
  EXPECT_NEAR(rb->velocity().x, 2.0f, 1e-3f);
  rb->setAngularVelocity({0, 360, 0});
  steps(5);
  const float spin = rb->angularVelocity().y;
  EXPECT_GT(spin, 300.0f);
  rb->angularDrag = 20.0f;
  steps(10);
  EXPECT_LT(rb->angularVelocity().y, 0.5f * spin);
}

// A body spun about a slanted axis, in no gravity and with no drag: a ball keeps its spin as it
// was; a long box, harder to turn about its short axes than about its long one, feels the
// gyroscopic torque and its spin axis wanders.
TEST_F(PhysicsTest, ASpinningLongBoxWobblesAndASpinningBallDoesNot) {
  struct Case {
    const char* name;
    bool ball;
    bool wobbles;
  };
  const Case cases[] = {{"ball", true, false}, {"long box", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = c.ball ? sphere("Spinner", {0, 50, 0}, 0.5f) : box("Spinner", {0, 50, 0}, {0.5f, 0.5f, 3.0f});
    RigidBody* rb = body(n);
    rb->useGravity = false;
    rb->angularDrag = 0.0f;
    steps(1);
    const Vector3 spin{0, 200, 200};
    rb->setAngularVelocity(spin);
    steps(25);
    const Vector3 now = rb->angularVelocity();
    const float angle = Vector3::angle(now, spin);
    if (c.wobbles) {
      EXPECT_GT(angle, 5.0f);
    } else {
      EXPECT_LT(angle, 0.01f);
      EXPECT_NEAR(now.magnitude(), spin.magnitude(), 1e-3f * spin.magnitude());
    }
    world.destroy(n);
    steps(1);
  }
}

// A dynamic body of no solid collider is stepped outside Bullet's world (nothing there could
// meet it). It must fly, turn, slow down, fall asleep and wake as a body in that world does:
// here beside a 0.5 m ball, which weighs the same and is as hard to turn, with nothing near it.
TEST_F(PhysicsTest, ABodyOfNoCollidersMovesAsABallOfTheSameMassAndInertiaDoes) {
  struct Action {
    int step;
    void (*act)(RigidBody& rb, const Vector3& at);
  };
  const Action actions[] = {
      {0, [](RigidBody& rb, const Vector3&) { rb.setVelocity({1, 2, 3}); }},
      {0, [](RigidBody& rb, const Vector3&) { rb.setAngularVelocity({30, 100, -50}); }},
      {10, [](RigidBody& rb, const Vector3& at) { rb.addForceAtPosition({0, 50, 10}, at + Vector3{0.3f, 0, 0}); }},
      {20, [](RigidBody& rb, const Vector3&) { rb.drag = 0.5f; }},
      {30, [](RigidBody& rb, const Vector3&) { rb.addTorque({0, 0.5f, 0}, ForceMode::Impulse); }},
      {40, [](RigidBody& rb, const Vector3&) { rb.constraints = BodyConstraints::FreezeRotationX; }},
      {50, [](RigidBody& rb, const Vector3&) { rb.useGravity = false; }},
      {50, [](RigidBody& rb, const Vector3&) { rb.drag = 5.0f; }},
      {50, [](RigidBody& rb, const Vector3&) { rb.angularDrag = 5.0f; }},
      // Slow by now: it falls asleep after a while, then is woken by a push.
      {260, [](RigidBody& rb, const Vector3&) { rb.addForce({0, 0, 1}, ForceMode::VelocityChange); }},
      {300, [](RigidBody& rb, const Vector3&) { rb.sleep(); }},
      {320, [](RigidBody& rb, const Vector3&) { rb.wakeUp(); }},
      {330, [](RigidBody& rb, const Vector3&) { rb.useGravity = true; }},
      {330, [](RigidBody& rb, const Vector3&) { rb.drag = 0.0f; }},
  };
  const Vector3 offset{100, 0, 0};
  Node* free = world.createNode("Free");
  free->transform().setPosition({0, 50, 0});
  RigidBody* rf = body(free);
  Node* ball = sphere("Ball", Vector3{0, 50, 0} + offset, 0.5f);
  RigidBody* rb = body(ball);
  steps(1);
  bool slept = false, wokeAgain = false;
  float heightAt330 = 0;
  for (int i = 0; i <= 360; ++i) {
    if (i == 330) heightAt330 = free->transform().position().y;
    for (const Action& a : actions)
      if (a.step == i) {
        a.act(*rf, free->transform().position());
        a.act(*rb, ball->transform().position());
      }
    steps(1);
    SCOPED_TRACE("step " + std::to_string(i));
    const Vector3 p = free->transform().position(), q = ball->transform().position() - offset;
    ASSERT_LT((p - q).magnitude(), 1e-3f);
    ASSERT_LT(Quaternion::angle(free->transform().rotation(), ball->transform().rotation()), 0.05f);
    ASSERT_LT((rf->velocity() - rb->velocity()).magnitude(), 1e-3f);
    ASSERT_LT((rf->angularVelocity() - rb->angularVelocity()).magnitude(), 0.05f);
    ASSERT_EQ(rf->isSleeping(), rb->isSleeping());
    slept = slept || rf->isSleeping();
    wokeAgain = wokeAgain || (slept && !rf->isSleeping());
  }
  EXPECT_TRUE(slept);
  EXPECT_TRUE(wokeAgain);
  EXPECT_LT(free->transform().position().y, heightAt330 - 1.0f);  // and falls again at the end
}

// A world of kinematic bodies only has nothing to solve, step after step; a dynamic body that
// comes later still lands, is pushed, and falls asleep once left alone.
TEST_F(PhysicsTest, ACrateThatComesAfterStepsOfKinematicBodiesOnlyIsPushedAndSleeps) {
  ground();
  Node* paddle = box("Paddle", {-6, 0.5f, 0}, {1, 1, 1});
  body(paddle)->isKinematic = true;
  for (int i = 0; i < 20; ++i) {
    paddle->transform().translate({0.05f, 0, 0}, Space::World);
    steps(1);
  }
  Node* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
  RigidBody* rb = body(crate);
  steps(60);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  for (int i = 0; i < 120; ++i) {
    paddle->transform().translate({0.05f, 0, 0}, Space::World);
    steps(1);
  }
  EXPECT_GT(crate->transform().position().x, 0.9f);
  steps(250);
  EXPECT_TRUE(rb->isSleeping());
}

// A joint looks up the body on its own node again only when a body comes to that node or goes
// from it: bodies coming and going elsewhere (casings) leave it holding, and a body taken off
// its node and put back is joined again.
TEST_F(PhysicsTest, AJointFollowsTheBodiesOfItsOwnNodeNotThoseElsewhere) {
  Node* hook = world.createNode("Hook");
  hook->transform().setPosition({0, 6.5f, 0});
  body(hook)->isKinematic = true;
  auto chain = makeChain(*this, world, 1, JointType::Cone, false);
  Node* link = chain[0];
  auto* j = link->add<Joint>();
  j->type = JointType::Cone;
  j->anchor = {0, 0.5f, 0};
  j->connectedBody = hook->get<RigidBody>();
  auto hangs = [&] {
    return Vector3::distance(link->transform().transformPoint({0, 0.5f, 0}), hook->transform().position()) < 0.05f;
  };
  for (int i = 0; i < 30; ++i) {
    Node* casing = world.createNode("Casing");
    casing->transform().setPosition({5, 5, 0});
    body(casing);
    steps(1);
    world.destroy(casing);
  }
  ASSERT_TRUE(j->isConnected());
  EXPECT_TRUE(hangs());
  // Its body taken off: nothing is joined, and the link no longer moves.
  world.destroy(link->get<RigidBody>());
  steps(1);
  EXPECT_FALSE(j->isConnected());
  const Vector3 at = link->transform().position();
  steps(20);
  EXPECT_EQ(link->transform().position(), at);
  // A new one: joined again where the link is, it hangs from the hook as the hook moves on.
  link->add<RigidBody>()->mass = 2.0f;
  steps(1);
  EXPECT_TRUE(j->isConnected());
  for (int i = 0; i < 40; ++i) {
    hook->transform().translate({0.02f, 0, 0}, Space::World);
    steps(1);
  }
  steps(60);
  EXPECT_TRUE(hangs());
  EXPECT_GT(link->transform().position().x, 0.4f);
}
