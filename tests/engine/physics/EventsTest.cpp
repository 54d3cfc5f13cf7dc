// Trigger and contact notifications over fixed steps.
#include "PhysicsFixture.h"
#include "engine/core/Log.h"

using namespace engine;
using physics_test::EventLog;
using physics_test::PhysicsTest;

namespace {
// Moves its node along x by a fixed amount every fixed step, as code would.
class Slider : public Component {
  BR_COMPONENT(Slider)
 public:
  float perStep = 0.1f;
  void onFixedStep() override { transform().translate({perStep, 0, 0}, Space::World); }
};
BR_DESCRIBE(Slider) {}

class Thrower : public Component {
  BR_COMPONENT(Thrower)
 public:
  void onTriggerEnter(Collider&) override { throw std::runtime_error("boom"); }
};
BR_DESCRIBE(Thrower) {}

class DisableOnEnter : public Component {
  BR_COMPONENT(DisableOnEnter)
 public:
  void onTriggerEnter(Collider& other) override { other.setEnabled(false); }
};
BR_DESCRIBE(DisableOnEnter) {}

// A kinematic trigger ball that slides along x through a static box.
struct Sweep {
  Node* ball;
  Node* wall;
  EventLog* ballLog;
  EventLog* wallLog;
};
}  // namespace

class TriggerTest : public PhysicsTest {
 protected:
  Sweep sweep(bool ballIsTrigger = true) {
    Sweep s;
    s.wall = box("Wall", {0, 0, 0}, {1, 1, 1});
    s.wallLog = s.wall->add<EventLog>();
    s.ball = sphere("Ball", {-1.07f, 0, 0}, 0.25f);
    s.ball->get<Collider>()->isTrigger = ballIsTrigger;
    auto* rb = body(s.ball);
    rb->isKinematic = true;
    s.ball->add<Slider>();
    s.ballLog = s.ball->add<EventLog>();
    return s;
  }
};

TEST_F(TriggerTest, EnterStayExitInOrderOverFixedSteps) {
  Sweep s = sweep();
  steps(25);
  // The ball (x from -1.07 in steps of 0.1, radius 0.25) touches the box (x in [-0.5, 0.5])
  // from the step where its centre passes -0.75 until it passes 0.75.
  std::vector<std::string> expect;
  for (int i = 0; i < 25; ++i) {
    float x = -1.07f + 0.1f * (i + 1);  // moved in onFixedStep before the physics step
    bool touching = x + 0.25f >= -0.5f && x - 0.25f <= 0.5f;
    float prevX = x - 0.1f;
    bool touchedBefore = i > 0 && prevX + 0.25f >= -0.5f && prevX - 0.25f <= 0.5f;
    std::string at = "@" + std::to_string(i);
    if (touching && !touchedBefore) expect.push_back("enter:Wall" + at);
    if (touching && touchedBefore) expect.push_back("stay:Wall" + at);
    if (!touching && touchedBefore) expect.push_back("exit:Wall" + at);
  }
  EXPECT_EQ(s.ballLog->lines, expect);
  // The box's side hears the same story about the ball.
  ASSERT_EQ(s.wallLog->lines.size(), expect.size());
  EXPECT_EQ(s.wallLog->lines.front().substr(0, 11), "enter:Ball@");
  EXPECT_EQ(s.wallLog->lines.back().substr(0, 10), "exit:Ball@");
  EXPECT_EQ(s.ballLog->count("enter"), 1);
  EXPECT_EQ(s.ballLog->count("exit"), 1);
  EXPECT_EQ(s.ballLog->count("cstay") + s.ballLog->count("center"), 0);
}

TEST_F(TriggerTest, TimeScaleZeroFreezesPhysicsAndItsNotifications) {
  Sweep s = sweep();
  steps(6);  // inside the box by now
  ASSERT_EQ(s.ballLog->count("enter"), 1);
  size_t before = s.ballLog->lines.size();
  Vector3 pos = s.ball->transform().position();
  world.time().timeScale = 0.0f;
  frames(120);
  EXPECT_EQ(s.ballLog->lines.size(), before);
  EXPECT_EQ(s.ball->transform().position(), pos);
  world.time().timeScale = 1.0f;
  steps(1);
  EXPECT_EQ(s.ballLog->lines.size(), before + 1);
  EXPECT_EQ(s.ballLog->lines.back().substr(0, 5), "stay:");
}

TEST_F(TriggerTest, AColliderThatGoesAwayEndsItsOverlaps) {
  Sweep s = sweep();
  steps(6);
  ASSERT_EQ(s.wallLog->count("enter"), 1);
  s.ball->get<Collider>()->setEnabled(false);
  ASSERT_EQ(s.wallLog->count("exit"), 1);
  EXPECT_EQ(s.wallLog->lines.back().substr(0, 10), "exit:Ball@");
  steps(3);
  EXPECT_EQ(s.wallLog->count("stay"), s.ballLog->count("stay"));
  EXPECT_EQ(s.wallLog->lines.back().substr(0, 10), "exit:Ball@");
  // Destroyed objects leave the same way.
  s.ball->get<Collider>()->setEnabled(true);
  steps(1);
  ASSERT_EQ(s.wallLog->count("enter"), 2);
  world.destroy(s.ball);
  frames(1, 0.001f);
  EXPECT_EQ(s.wallLog->count("exit"), 2);
}

TEST_F(TriggerTest, CallbacksThatDisableOrThrowDoNotBreakTheStep) {
  Sweep s = sweep();
  s.wall->add<Thrower>();
  s.wall->add<DisableOnEnter>();
  steps(8);
  EXPECT_TRUE(log.contains("Exception in Wall (Thrower).onTriggerEnter: boom"));
  // The ball was switched off on entering: it entered and left once, and nothing more came.
  EXPECT_EQ(s.ballLog->count("enter"), 1);
  EXPECT_EQ(s.wallLog->count("exit"), 1);
  EXPECT_EQ(s.wallLog->count("stay"), 0);
}

TEST_F(PhysicsTest, StaticThingsDoNotTriggerEachOther) {
  Node* a = box("A", {0, 0, 0}, {1, 1, 1});
  a->get<Collider>()->isTrigger = true;
  auto* la = a->add<EventLog>();
  box("B", {0.2f, 0, 0}, {1, 1, 1});
  steps(5);
  EXPECT_TRUE(la->lines.empty());
}

TEST_F(PhysicsTest, TriggersOnAChildReportToTheBodysNodeToo) {
  Node* root = world.createNode("Root");
  auto* rootLog = root->add<EventLog>();
  auto* rb = body(root);
  rb->isKinematic = true;
  Node* child = box("Sensor", {0, 0, 0}, {1, 1, 1}, 0, root);
  child->get<Collider>()->isTrigger = true;
  auto* childLog = child->add<EventLog>();
  box("Post", {0.8f, 0, 0}, {1, 1, 1});
  steps(2);
  EXPECT_EQ(rootLog->count("enter:Post"), 1);
  EXPECT_EQ(childLog->count("enter:Post"), 1);
  EXPECT_EQ(rootLog->count("stay:Post"), 1);
}

TEST_F(PhysicsTest, ContactsReportImpactSpeedNormalAndPoints) {
  ground();
  auto* groundLog = world.find("Ground")->add<EventLog>();
  Node* crate = box("Crate", {0, 2.5f, 0}, {1, 1, 1});
  body(crate);
  auto* crateLog = crate->add<EventLog>();
  steps(150);
  ASSERT_GE(crateLog->count("center:Ground"), 1);
  ASSERT_FALSE(crateLog->contacts.empty());
  const Contact& c = crateLog->contacts.front();
  EXPECT_EQ(c.thisCollider, crate->get<Collider>());
  EXPECT_EQ(c.collider->name(), "Ground");
  EXPECT_EQ(c.body, nullptr);
  // Dropped from 2 m: about 6.3 m/s at impact, the ground coming up at the crate.
  EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 2.0f), 0.5f);
  ASSERT_GT(c.pointCount, 0);
  EXPECT_NEAR(c.points[0].normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(c.points[0].point.y, 0.0f, 0.05f);
  EXPECT_GT(c.impulse.y, 0.0f);
  // The ground sees it from below.
  ASSERT_FALSE(groundLog->contacts.empty());
  EXPECT_NEAR(groundLog->contacts.front().points[0].normal.y, -1.0f, 1e-3f);
  EXPECT_EQ(groundLog->contacts.front().body, crate->get<RigidBody>());
  // Resting: it stays in contact, every step.
  size_t stays = crateLog->count("cstay");
  steps(10);
  EXPECT_EQ(crateLog->count("cstay"), static_cast<int>(stays) + 10);
  EXPECT_EQ(crateLog->count("cexit"), 0);
  // Lifted away by code: the contact ends.
  crate->transform().setPosition({0, 5, 0});
  steps(2);
  EXPECT_EQ(crateLog->count("cexit"), 1);
}

TEST_F(PhysicsTest, LayerMatrixLetsBodiesPassThrough) {
  Node* floor = box("Floor", {0, -0.5f, 0}, {10, 1, 10}, 9);
  Node* crate = box("Crate", {0, 1, 0}, {1, 1, 1}, 8);
  body(crate);
  physics().setLayerCollision(8, 9, false);
  EXPECT_FALSE(physics().layersCollide(9, 8));
  EXPECT_EQ(physics().collisionMask(8) & (1 << 9), 0);
  steps(60);
  EXPECT_LT(crate->transform().position().y, -2.0f);
  // Queries still see the floor: the matrix is about bodies touching.
  EXPECT_TRUE(physics().raycast({0, 5, 0}, {0, -1, 0}, 10.0f, 1 << 9));
  (void)floor;
  physics().setLayerCollision(8, 9, true);
  crate->transform().setPosition({0, 1, 0});
  crate->get<RigidBody>()->setVelocity({});
  steps(60);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
}

TEST_F(TriggerTest, TheLayerMatrixSuppressesTriggersBetweenItsLayers) {
  Sweep s = sweep();
  s.wall->layer = 11;
  s.ball->layer = 12;
  physics().setLayerCollision(11, 12, false);
  steps(25);
  EXPECT_TRUE(s.wallLog->lines.empty());
  EXPECT_TRUE(s.ballLog->lines.empty());
  // Allowed again, the same sweep enters and leaves.
  physics().setLayerCollision(12, 11, true);
  s.ball->transform().setPosition({-1.07f, 0, 0});
  steps(25);
  EXPECT_EQ(s.wallLog->count("enter"), 1) << ::testing::PrintToString(s.wallLog->lines);
  EXPECT_EQ(s.wallLog->count("exit"), 1) << ::testing::PrintToString(s.wallLog->lines);
}

TEST_F(PhysicsTest, ABodyIgnoresTheSubtreeItIsToldTo) {
  // A ragdoll bone inside its own character: the character's capsule and floor plate are its
  // own, and must not push it or report contacts with it; the world's ground still holds it.
  ground();
  Node* character = world.createNode("Character");
  Node* plate = box("Plate", {0, 1, 0}, {2, 0.2f, 2}, 0, character);
  auto* plateLog = plate->add<EventLog>();
  Node* bone = box("Bone", {0, 2, 0}, {0.3f, 0.3f, 0.3f}, 0, character);
  auto* rb = body(bone);
  steps(60);
  EXPECT_NEAR(bone->transform().position().y, 1.25f, 0.05f) << "rests on the plate when nothing is ignored";
  EXPECT_EQ(plateLog->count("center"), 1);

  bone->transform().setPosition({0, 2, 0});
  rb->setVelocity({});
  rb->ignoreCollisionsWith = character;
  steps(90);
  EXPECT_NEAR(bone->transform().position().y, 0.15f, 0.05f) << "falls through its own plate onto the ground";
  EXPECT_EQ(plateLog->count("center"), 1) << "the old contact ends, no new one starts";
  EXPECT_GE(plateLog->count("cexit"), 1);

  // Copies of the character point the bone at their own root.
  Node* copy = world.instantiate(*character);
  EXPECT_EQ(copy->transform().find("Bone")->node().get<RigidBody>()->ignoreCollisionsWith.get(), copy);
}

TEST_F(PhysicsTest, AKeptHitReadsNullOnceItsColliderIsGone) {
  Node* crate = box("Crate", {0, 0, 5}, {1, 1, 1});
  body(crate)->isKinematic = true;
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.node(), crate);
  world.destroy(crate);
  steps(2);
  EXPECT_EQ(hit.collider.get(), nullptr);
  EXPECT_EQ(hit.body.get(), nullptr);
  EXPECT_EQ(hit.node(), nullptr);
  EXPECT_EQ(hit.transform(), nullptr);
}

namespace {
// A kinematic trigger at the origin and one other collider, placed by the case.
struct TouchCase {
  const char* name;
  ColliderKind trigger;
  float triggerSize;  // box edge, sphere radius, capsule radius (capsules are 4 radii long, along y)
  ColliderKind other;
  Vector3 otherAt;
  bool expectEnter;
  Vector3 triggerTurn{};  // Euler angles in degrees
};

void shapeOn(Node* n, ColliderKind k, float size) {
  switch (k) {
    case ColliderKind::Box: n->add<BoxCollider>()->size = {size, size, size}; break;
    case ColliderKind::Sphere: n->add<SphereCollider>()->radius = size; break;
    case ColliderKind::Capsule: {
      auto* c = n->add<CapsuleCollider>();
      c->radius = size;
      c->height = 4 * size;
      break;
    }
    case ColliderKind::Mesh: {
      // A square tile in the y = 0 plane, 2 * size across, and its convex block.
      auto* m = n->add<MeshCollider>();
      m->setMesh({{-size, 0, -size}, {-size, 0, size}, {size, 0, size}, {size, 0, -size}}, {0, 1, 2, 0, 2, 3});
      break;
    }
    case ColliderKind::Mover: break;
  }
}

// Others are a 0.2 m box, a 0.1 m sphere, a 0.1 m capsule, or a 1 m tile at otherAt.
float otherSize(ColliderKind k) {
  switch (k) {
    case ColliderKind::Box: return 0.2f;
    case ColliderKind::Mesh: return 1.0f;
    default: return 0.1f;
  }
}

const TouchCase kTouchCases[] = {
    // Deep inside a big trigger (a casing's catch box around a limb) is touching.
    {"small box deep in a big box", ColliderKind::Box, 5.0f, ColliderKind::Box, {0.3f, 0.2f, 0.1f}, true},
    {"capsule deep in a big box", ColliderKind::Box, 5.0f, ColliderKind::Capsule, {0, 0, 0}, true},
    {"sphere deep in a big sphere", ColliderKind::Sphere, 3.0f, ColliderKind::Sphere, {0.5f, 0, 0}, true},
    // Faces a hair apart or a hair into each other.
    {"box 0.02 off a box", ColliderKind::Box, 1.0f, ColliderKind::Box, {0.62f, 0, 0}, false},
    {"box 0.02 into a box", ColliderKind::Box, 1.0f, ColliderKind::Box, {0.58f, 0, 0}, true},
    {"sphere 0.02 off a sphere", ColliderKind::Sphere, 0.5f, ColliderKind::Sphere, {0.62f, 0, 0}, false},
    {"sphere 0.02 into a sphere", ColliderKind::Sphere, 0.5f, ColliderKind::Sphere, {0.58f, 0, 0}, true},
    {"capsule cap 0.02 off a box", ColliderKind::Capsule, 0.5f, ColliderKind::Box, {0, 1.12f, 0}, false},
    {"capsule cap 0.02 into a box", ColliderKind::Capsule, 0.5f, ColliderKind::Box, {0, 1.08f, 0}, true},
    {"capsule side 0.02 off a sphere", ColliderKind::Capsule, 0.5f, ColliderKind::Sphere, {0.62f, 0.5f, 0}, false},
    {"capsule side 0.02 into a sphere", ColliderKind::Capsule, 0.5f, ColliderKind::Sphere, {0.58f, 0.5f, 0}, true},
    // A triangle mesh is not convex: Bullet's own contacts decide.
    {"tile through a box", ColliderKind::Box, 1.0f, ColliderKind::Mesh, {0, 0.3f, 0}, true},
    {"tile above a box", ColliderKind::Box, 1.0f, ColliderKind::Mesh, {0, 0.6f, 0}, false},
    // A turned trigger reaches as far as its corners.
    {"sphere off a box's face", ColliderKind::Box, 1.0f, ColliderKind::Sphere, {0.65f, 0, 0}, false},
    {"sphere at a turned box's corner", ColliderKind::Box, 1.0f, ColliderKind::Sphere, {0.65f, 0, 0}, true, {0, 45, 0}},
    {"sphere off a capsule's side", ColliderKind::Capsule, 0.5f, ColliderKind::Sphere, {0.95f, 0, 0}, false},
    {"sphere in a turned capsule's cap", ColliderKind::Capsule, 0.5f, ColliderKind::Sphere, {0.95f, 0, 0}, true, {0, 0, 90}},
};
}  // namespace

class TriggerTouchTest : public PhysicsTest, public testing::WithParamInterface<TouchCase> {};

TEST_P(TriggerTouchTest, TouchingIsTheShapesComingTogetherHoweverDeep) {
  const TouchCase& c = GetParam();
  Node* t = world.createNode("Trigger");
  t->transform().setRotation(Quaternion::euler(c.triggerTurn));
  shapeOn(t, c.trigger, c.triggerSize);
  t->get<Collider>()->isTrigger = true;
  body(t)->isKinematic = true;
  auto* log = t->add<EventLog>();
  Node* o = world.createNode("Other");
  o->transform().setPosition(c.otherAt);
  shapeOn(o, c.other, otherSize(c.other));
  steps(2);
  EXPECT_EQ(log->count("enter:Other"), c.expectEnter ? 1 : 0) << c.name;
  EXPECT_EQ(log->count("stay:Other"), c.expectEnter ? 1 : 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Shapes, TriggerTouchTest, testing::ValuesIn(kTouchCases),
                         [](const testing::TestParamInfo<TouchCase>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST_F(PhysicsTest, ATriggerTellsWhichCollidersOfABodyItTouches) {
  // A kinematic body of two boxes, one inside the trigger and one well away from it; a third on
  // a layer the trigger's layer ignores, inside it too.
  physics().setLayerCollision(0, 9, false);
  Node* t = box("Trigger", {0, 0, 0}, {2, 2, 2});
  t->get<Collider>()->isTrigger = true;
  auto* log = t->add<EventLog>();
  Node* root = world.createNode("Cart");
  root->transform().setPosition({0.5f, 0, 0});
  body(root)->isKinematic = true;
  box("Near", {0.5f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0, root);
  box("Far", {4.0f, 0, 0}, {0.4f, 0.4f, 0.4f}, 0, root);
  box("Ghost", {0.2f, 0.3f, 0}, {0.4f, 0.4f, 0.4f}, 9, root);
  steps(2);
  EXPECT_EQ(log->count("enter:Near"), 1);
  EXPECT_EQ(log->count("stay:Near"), 1);
  EXPECT_EQ(log->count("enter:Far"), 0);
  EXPECT_EQ(log->count("enter:Ghost"), 0);
  // The body moves its near box out and the far one in.
  root->transform().setPosition({-3.5f, 0, 0});
  steps(1);
  EXPECT_EQ(log->count("exit:Near"), 1);
  EXPECT_EQ(log->count("enter:Far"), 1);
}

TEST_F(PhysicsTest, ATriggerThatGrowsAsItMovesKeepsUpWithItsNode) {
  // A noise sphere: carried along x by a kinematic body, its radius changing every step.
  Node* carrier = world.createNode("Carrier");
  body(carrier)->isKinematic = true;
  Node* noise = sphere("Noise", {0, 0, 0}, 0.5f);
  noise->setParent(carrier);
  auto* ball = noise->get<SphereCollider>();
  ball->isTrigger = true;
  auto* log = noise->add<EventLog>();
  box("Start", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
  box("Goal", {10, 0, 0}, {0.2f, 0.2f, 0.2f});
  steps(1);
  EXPECT_EQ(log->count("enter:Start"), 1);
  for (int i = 0; i < 20; ++i) {
    carrier->transform().translate({0.5f, 0, 0}, Space::World);
    ball->radius = 0.5f + 0.01f * static_cast<float>(i % 2);
    steps(1);
  }
  EXPECT_EQ(log->count("exit:Start"), 1);
  EXPECT_EQ(log->count("enter:Goal"), 1);
  RaycastHit hit;
  ASSERT_TRUE(physics().raycast({10, 5, 0}, {0, -1, 0}, hit, 10.0f, layermask::kAll, QueryTriggers::Collide));
  EXPECT_EQ(hit.collider, ball);
}

// A hit box that code moves a little every step stays inside the leaf stretched ahead of it most
// steps, so the broadphase keeps the leaf and only takes the new box: rays still find the box
// exactly where it is in the same step, whichever way it goes, and a trigger it reaches hears
// of it in the step it touches.
TEST_F(PhysicsTest, AHitBoxMovedALittleEachStepIsSeenWhereItIsAtEveryStep) {
  Node* carrier = world.createNode("Carrier");
  body(carrier)->isKinematic = true;
  Node* hitBox = box("HitBox", {0, 0, 0}, {1, 1, 1}, 0, carrier);
  Node* gate = box("Gate", {1.5f, 0, 0}, {0.2f, 0.2f, 0.2f});
  gate->get<Collider>()->isTrigger = true;
  auto* log = gate->add<EventLog>();
  steps(1);
  const float speeds[] = {0.02f, -0.03f, 0.05f};  // forth, back past the start, forth again
  int enteredAt = -1;
  for (float v : speeds) {
    for (int i = 0; i < 40; ++i) {
      carrier->transform().translate({v, 0, 0}, Space::World);
      steps(1);
      const float x = hitBox->transform().position().x;
      SCOPED_TRACE(testing::Message() << "x " << x);
      RaycastHit hit;
      for (float side : {-1.0f, 1.0f}) {
        ASSERT_TRUE(physics().raycast({x + side * 0.48f, 5, 0}, {0, -1, 0}, hit, 10.0f));
        EXPECT_EQ(hit.collider, hitBox->get<Collider>());
        EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);
        EXPECT_FALSE(physics().raycast({x + side * 0.53f, 5, 0}, {0, -1, 0}, 10.0f, layermask::kAll, QueryTriggers::Ignore));
      }
      if (enteredAt < 0 && log->count("enter:HitBox") > 0) enteredAt = static_cast<int>(std::lround(x * 100));
    }
  }
  // The box's face reached the gate's (at 1.4) when the box's centre passed 0.9.
  ASSERT_GE(enteredAt, 0);
  EXPECT_NEAR(enteredAt, 90, 5);
  EXPECT_EQ(log->count("enter:HitBox"), 1);
}
