// A heap of kinematic bodies that overlap one another, as pursuers gathered at their attack
// point: they make no pairs among themselves, yet each still meets triggers and dynamic bodies,
// whichever side moves.
#include <btBulletDynamicsCommon.h>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::EventLog;
using physics_test::PhysicsTest;

namespace {
// Moves its node by a fixed amount every fixed step, as code would.
class Drifter : public Component {
  BR_COMPONENT(Drifter)
 public:
  Vector3 perStep;
  void onFixedStep() override { transform().translate(perStep, Space::World); }
};
BR_DESCRIBE(Drifter) {}

// Steps back and forth, so its broadphase leaf is re-sorted now and then.
class Jitter : public Component {
  BR_COMPONENT(Jitter)
 public:
  void onFixedStep() override {
    flip_ = !flip_;
    transform().translate({flip_ ? 0.3f : -0.3f, 0, 0}, Space::World);
  }

 private:
  bool flip_ = false;
};
BR_DESCRIBE(Jitter) {}
}  // namespace

class CrowdTest : public PhysicsTest {
 protected:
  // n unit boxes on kinematic bodies, heaped within half a metre of the point.
  std::vector<Node*> crowd(Vector3 at, int n, bool jitter = true) {
    std::vector<Node*> out;
    for (int i = 0; i < n; ++i) {
      Node* b = box("Pursuer" + std::to_string(i), at + Vector3{0.05f * (i % 10), 0.0f, 0.05f * (i / 10)}, {1, 1, 1});
      auto* rb = body(b);
      rb->isKinematic = true;
      rb->useGravity = false;
      if (jitter) b->add<Jitter>();
      out.push_back(b);
    }
    return out;
  }
  // Pairs in Bullet's cache between two kinematic objects that are not triggers: crowd members.
  int pairsAmongMembers() {
    btOverlappingPairCache* cache = physics().bulletWorld()->getBroadphase()->getOverlappingPairCache();
    auto member = [](const btBroadphaseProxy* p) {
      int f = static_cast<const btCollisionObject*>(p->m_clientObject)->getCollisionFlags();
      return (f & btCollisionObject::CF_KINEMATIC_OBJECT) && !(f & btCollisionObject::CF_NO_CONTACT_RESPONSE);
    };
    int n = 0;
    for (int i = 0; i < cache->getNumOverlappingPairs(); ++i) {
      const btBroadphasePair& p = cache->getOverlappingPairArray()[i];
      if (member(p.m_pProxy0) && member(p.m_pProxy1)) ++n;
    }
    return n;
  }
  // Stops a member's jitter and sends it along at a steady pace.
  void sendOff(Node* n, Vector3 perStep) {
    if (auto* j = n->get<Jitter>()) world.destroy(j);
    n->add<Drifter>()->perStep = perStep;
  }
};

TEST_F(CrowdTest, AMemberWalksIntoAStaticTriggerAndOut) {
  std::vector<Node*> heap = crowd({0, 0, 0}, 40);
  Node* gate = box("Gate", {3, 0, 0}, {1, 1, 1});
  gate->get<Collider>()->isTrigger = true;
  auto* gateLog = gate->add<EventLog>();
  steps(10);  // the gate has rested long enough to sit among the still leaves
  Node* walker = heap.front();
  sendOff(walker, {0.1f, 0, 0});
  steps(60);
  EXPECT_EQ(gateLog->count("enter"), 1);
  EXPECT_EQ(gateLog->count("exit"), 1);
  // Only the walker came through; the others stayed at home.
  for (const std::string& l : gateLog->lines) EXPECT_NE(l.find(":Pursuer0@"), std::string::npos) << l;
  EXPECT_EQ(pairsAmongMembers(), 0);
}

TEST_F(CrowdTest, ATriggerSweepingThroughMeetsEveryMember) {
  // Standing still: a member that stepped about would leave and enter the sweep again.
  std::vector<Node*> heap = crowd({0, 0, 0}, 30, false);
  Node* scan = sphere("Scan", {-4, 0, 0}, 0.3f);
  scan->get<Collider>()->isTrigger = true;
  auto* rb = body(scan);
  rb->isKinematic = true;
  scan->add<Drifter>()->perStep = {0.1f, 0, 0};
  auto* scanLog = scan->add<EventLog>();
  steps(90);
  EXPECT_EQ(scanLog->count("enter"), 30);
  EXPECT_EQ(scanLog->count("exit"), 30);
  EXPECT_EQ(pairsAmongMembers(), 0);
}

TEST_F(CrowdTest, AMemberPushesARestingCrateAndACrateFallsOntoTheHeap) {
  ground();
  // Standing still: members flung about at speed would throw the lid off.
  std::vector<Node*> heap = crowd({0, 0.5f, 0}, 20, false);
  Node* crate = box("Crate", {3, 0.5f, 0}, {0.8f, 0.8f, 0.8f});
  body(crate);
  auto* crateLog = crate->add<EventLog>();
  Node* lid = box("Lid", {0.2f, 3, 0.2f}, {0.6f, 0.6f, 0.6f});
  body(lid);
  steps(120);  // the crate settles (and may fall asleep); the lid lands on the heap
  EXPECT_GT(lid->transform().position().y, 1.0f) << "the lid rests on the heap, not on the ground";
  const float crateX = crate->transform().position().x;
  Node* pusher = heap.front();
  sendOff(pusher, {0.05f, 0, 0});
  steps(80);
  EXPECT_EQ(pairsAmongMembers(), 0);
  EXPECT_GT(crate->transform().position().x, crateX + 1.0f) << "pushed along";
  bool metPusher = false;
  for (const std::string& l : crateLog->lines) metPusher = metPusher || l.rfind("center:Pursuer0@", 0) == 0;
  EXPECT_TRUE(metPusher);
}
