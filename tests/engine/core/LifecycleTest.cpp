/*
 * Drives a test world frame by frame and checks what its objects were told and where they ended
 * up. Recorder components write their callbacks into a list that the CoreTest fixture owns and
 * reaches through a global pointer, so a test reads the order of events from that list and the
 * frame counts from the component. Much of it depends on timing: some effects come at once, while
 * destroys, first frames and scene loads wait for a frame, so the number of frames run between two
 * checks matters. The placement tests compare transforms with values worked out independently from
 * local positions, turns and scales.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Null unless a CoreTest is alive, so components check it before they write.
std::vector<std::string>* g_events = nullptr;

class Recorder : public Component {
  BR_COMPONENT(Recorder)
 public:
  std::string tag = "r";
  int fixedSteps = 0;
  int frameCalls = 0;
  // Set by a test to make onFrame fail in each frame from then on.
  bool throwInFrame = false;
  // Together with peer and list this gives the three forms a copy must remap: a node, a component
  // and a list of nodes.
  Ref<Node> other;
  Ref<Recorder> peer;
  std::vector<Ref<Node>> list;
  void note(const std::string& what) {
    if (g_events) g_events->push_back(tag + ":" + what);
  }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onFirstFrame() override { note("first"); }
  void onFrame() override {
    // Counted before the throw, so a failing call is counted too.
    ++frameCalls;
    if (throwInFrame) throw std::runtime_error("boom");
  }
  void onFixedStep() override { ++fixedSteps; }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }
  void Add(int n) { note("add" + std::to_string(n)); }
};

// Delayed calls and messages find Ping and Add by name through these lines, and copies remap the
// three references through theirs.
BR_DESCRIBE(Recorder) {
  d.field("tag", &Recorder::tag);
  d.field("other", &Recorder::other);
  d.field("peer", &Recorder::peer);
  d.field("list", &Recorder::list);
  d.method("Ping", &Recorder::Ping);
  d.method("Add", &Recorder::Add);
}

class CoreTest : public WorldTest {
 protected:
  CoreTest() { g_events = &events; }
  // The base class still has a world to tear down after the list is gone, so the pointer is
  // cleared first and late destroy notes are dropped.
  ~CoreTest() override { g_events = nullptr; }
  std::vector<std::string> events;
};

}  // namespace

TEST_F(CoreTest, LifecycleRunsInOrder) {
  Node* n = world.createNode("A");
  auto* r = n->add<Recorder>();
  // Both callbacks run inside add, before a frame has passed; only the first-frame callback waits.
  EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable"}));
  frames(1);
  EXPECT_EQ(events.back(), "r:first");
  EXPECT_EQ(r->frameCalls, 1);
  r->setEnabled(false);
  frames(1);
  EXPECT_EQ(r->frameCalls, 1) << "a disabled component gets no frame calls";
  EXPECT_EQ(events.back(), "r:disable");
  r->setEnabled(true);
  // Enabling has just added an enable event and this adds a disable, so disable is the last event
  // when the destroy is asked for.
  n->setActive(false);
  world.destroy(n);
  EXPECT_EQ(events.back(), "r:disable") << "destruction waits for the end of the frame";
  frames(1);
  EXPECT_EQ(events.back(), "r:destroy");
  EXPECT_EQ(world.findAny("A"), nullptr);
}

TEST_F(CoreTest, BuildScopeDefersCreationUntilFieldsAreSet) {
  std::string seenTag;
  {
    // While the scope is open, add does not run the callbacks. They run when it closes, and the
    // "set" prefix proves that they saw the field assigned in between.
    World::BuildScope scope(world);
    auto* r = world.createNode("A")->add<Recorder>();
    EXPECT_TRUE(events.empty());
    r->tag = "set";
  }
  EXPECT_EQ(events, (std::vector<std::string>{"set:create", "set:enable"}));
}

TEST_F(CoreTest, InactiveObjectsWakeWhenActivated) {
  Node* parent = world.createNode("P");
  // Switched off before the child is made, so the child is asleep from the start through its
  // parent, though it was never switched off itself.
  parent->setActive(false);
  Node* child = world.createNode("C", parent);
  child->add<Recorder>();
  frames(2);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->setActive(true);
  // Create was held back along with enable; both run inside setActive, without waiting for a
  // frame.
  EXPECT_EQ(events, (std::vector<std::string>{"r:create", "r:enable"}));
  frames(1);
  EXPECT_EQ(events.back(), "r:first");
}

TEST_F(CoreTest, TimeScaleZeroStopsFixedStepsDelayedCallsAndRoutines) {
  auto* r = world.createNode("A")->add<Recorder>();
  r->invoke("Ping", 0.1f);
  frames(60);
  // Sixty frames of 1/60 s make one second, which holds 50 fixed steps of 0.02 s. The tolerance of
  // 1 allows for a step that falls on the edge.
  EXPECT_NEAR(r->fixedSteps, 50, 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 1);
  world.time().timeScale = 0;
  int before = r->fixedSteps;
  // Asked for while time stands still, so two seconds of frames bring it no closer.
  r->invoke("Ping", 0.1f);
  frames(120);
  EXPECT_EQ(r->fixedSteps, before);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 1);
  // The 60 frames before the stop and the 120 during it add up to 180.
  EXPECT_EQ(r->frameCalls, 180) << "frame callbacks still run at time scale 0";
  world.time().timeScale = 1;
  // Seven frames are about 0.117 s, just past the 0.1 s delay that starts to run down now.
  frames(7);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 2);
}

TEST_F(CoreTest, DelayedCallsFireInOrderAndCanBeCancelled) {
  auto* r = world.createNode("A")->add<Recorder>();
  r->invoke("Ping", 0.5f);
  r->invoke("Ping", 0.2f);
  r->invoke("Missing", 0.1f);
  // At 0.25 s the call due at 0.2 has fired and the one due at 0.5 has not, though it was asked
  // for first.
  frames(15);  // 0.25 s
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 1);
  EXPECT_TRUE(log.contains("Missing")) << "an undescribed method is a log line";
  EXPECT_TRUE(r->isInvoking("Ping"));
  r->cancelInvoke("Ping");
  EXPECT_FALSE(r->isInvoking("Ping"));
  // A full second passes the cancelled call's 0.5 s, and the count has to stay at 1.
  frames(60);
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 1);
  r->invokeRepeating("Ping", 0.1f, 0.25f);
  frames(60);  // fires at 0.1, 0.35, 0.6, 0.85
  // One ping from before plus four repeats; the next would be due at 1.1 s, after the second has
  // ended.
  EXPECT_EQ(std::count(events.begin(), events.end(), "r:ping"), 5);
}

TEST_F(CoreTest, ExceptionInCallbackIsLoggedAndFrameGoesOn) {
  // Made before the good one, so its exception comes first in the frame and would keep the good
  // one from running if it escaped.
  auto* bad = world.createNode("Bad")->add<Recorder>();
  bad->throwInFrame = true;
  auto* good = world.createNode("Good")->add<Recorder>();
  frames(3);
  EXPECT_EQ(good->frameCalls, 3);
  // Three frames give three log lines, so a component that throws is neither disabled nor
  // silenced.
  EXPECT_EQ(log.count("Exception in Bad (Recorder).onFrame: boom"), 3);
}

TEST_F(CoreTest, MessagesByName) {
  world.createNode("Target")->add<Recorder>();
  EXPECT_TRUE(world.sendMessage("Target", "Add", Arg{3}));
  EXPECT_EQ(events.back(), "r:add3");
  EXPECT_FALSE(world.sendMessage("Nobody", "Ping"));
  EXPECT_TRUE(log.contains("no active object named Nobody"));
  // Here the node is found but has no such method, while the call above already fails on the node;
  // the two cases log different reasons.
  EXPECT_FALSE(world.sendMessage("Target", "Nothing"));
  EXPECT_TRUE(log.contains("has no receiver"));
  std::string err;
  auto* r = world.find("Target")->get<Recorder>();
  // Called directly on the component, so the misfit comes back through err.
  EXPECT_FALSE(r->callMethod("Add", Arg{std::string("abc")}, &err));
  EXPECT_NE(err.find("takes an int"), std::string::npos);
}

TEST_F(CoreTest, CopiesRemapReferencesInsideTheTree) {
  Node* tmpl = world.createTemplate("Enemy");
  Node* head = world.createNode("Head", tmpl);
  Node* outside = world.createNode("Outside");
  auto* r = tmpl->add<Recorder>();
  auto* hr = head->add<Recorder>();
  r->other = head;
  r->peer = hr;
  // One entry inside the tree and one outside, so the list has to be remapped entry by entry.
  r->list = {Ref<Node>(head), Ref<Node>(outside)};
  hr->other = outside;
  EXPECT_TRUE(events.empty()) << "templates never wake";

  Node* copy = world.instantiate(*tmpl);
  EXPECT_EQ(copy->name, "Enemy(Clone)");
  EXPECT_TRUE(copy->activeInHierarchy());
  // The lookup gives null for a missing child, so it is tested before the node is taken from it.
  Node* copyHead = copy->transform().find("Head") ? &copy->transform().find("Head")->node() : nullptr;
  ASSERT_NE(copyHead, nullptr);
  auto* cr = copy->get<Recorder>();
  EXPECT_EQ(cr->other.get(), copyHead);
  EXPECT_EQ(cr->peer.get(), copyHead->get<Recorder>());
  EXPECT_EQ(cr->list[0].get(), copyHead);
  EXPECT_EQ(cr->list[1].get(), outside) << "references outside the copied tree stay";
  EXPECT_EQ(copyHead->get<Recorder>()->other.get(), outside);
  EXPECT_EQ(events.size(), 4u);  // create+enable for both copies
  EXPECT_NE(copy->instanceId(), tmpl->instanceId());
}

TEST_F(CoreTest, RefsReadNullOnceTheObjectIsGone) {
  Node* n = world.createNode("A");
  Ref<Node> ref = n;
  world.destroy(n);
  // The destroy is only asked for at this point, so the reference still reads the node until the
  // frame has run.
  EXPECT_EQ(ref.get(), n);
  frames(1);
  EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(CoreTest, ObjectsThatSurviveLoads) {
  Scenes::registerScene("CoreTestA", 900, [](World& w) { w.createNode("SceneThing")->add<Recorder>()->tag = "a"; });
  Scenes::registerScene("CoreTestB", 901, [](World& w) { w.createNode("OtherThing"); });
  // Takes effect at once, unlike load further down, which waits for the next frame.
  world.scenes().loadNow(*Scenes::find("CoreTestA"));
  Node* keep = world.createNode("Keeper");
  Node* keepChild = world.createNode("KeeperChild", keep);
  // Called on the parent alone, yet the child is covered as well.
  world.keepAcrossLoads(keep);
  EXPECT_TRUE(keepChild->survivesLoads());
  EXPECT_TRUE(world.scenes().load("CoreTestB"));
  EXPECT_NE(world.find("SceneThing"), nullptr) << "a load applies at the next frame";
  frames(1);
  EXPECT_EQ(world.find("SceneThing"), nullptr);
  EXPECT_EQ(world.find("Keeper"), keep);
  EXPECT_EQ(world.find("Keeper/KeeperChild"), keepChild);
  EXPECT_NE(world.find("OtherThing"), nullptr);
  EXPECT_EQ(world.scenes().activeName(), "CoreTestB");
  // The old scene's component is told of its end exactly once.
  EXPECT_EQ(std::count(events.begin(), events.end(), "a:destroy"), 1);
  EXPECT_FALSE(world.scenes().load("NoSuchScene"));
  EXPECT_TRUE(log.contains("NoSuchScene"));
}

// Destroys asked for later land when due whatever the order they were asked in: a shorter delay
// asked for after a longer one goes first, one asked for after a landing still lands on time, and
// a target destroyed meanwhile by other means is no trouble.
TEST_F(CoreTest, DelayedDestroysLandWhenDueWhateverTheOrderTheyWereAskedIn) {
  // Held through Ref because each of these goes away during the test: a Ref then reads null where
  // a raw pointer would dangle.
  Ref<Node> slow = world.createNode("Slow");
  Ref<Node> fast = world.createNode("Fast");
  Ref<Node> gone = world.createNode("Gone");
  Node* holder = world.createNode("Holder");
  Ref<Recorder> part = holder->add<Recorder>();
  world.destroy(slow.get(), 1.0f);
  world.destroy(gone.get(), 0.5f);
  world.destroy(fast.get(), 0.25f);
  world.destroy(part.get(), 0.75f);
  // The second request, without a delay, takes this node at the end of the next frame and leaves
  // its 0.5 s entry with nothing to destroy.
  world.destroy(gone.get());
  frames(1);
  EXPECT_FALSE(gone);
  // The clock stands at about 0.22 s, short of the 0.25 s for fast; the next 0.1 s takes it past.
  seconds(0.2f);
  EXPECT_TRUE(fast);
  seconds(0.1f);
  EXPECT_FALSE(fast);
  EXPECT_TRUE(slow);
  Ref<Node> late = world.createNode("Late");
  // Asked for at about 0.32 s, so it is due near 0.42 s, ahead of part and slow, which have been
  // waiting longer.
  world.destroy(late.get(), 0.1f);
  seconds(0.05f);
  EXPECT_TRUE(late);
  seconds(0.1f);
  EXPECT_FALSE(late);
  EXPECT_TRUE(part);
  // Brings the clock to about 0.87 s, past the 0.75 s of part and short of the 1 s of slow.
  seconds(0.4f);
  EXPECT_FALSE(part);
  // Only the component was destroyed; its node stays.
  EXPECT_NE(world.find("Holder"), nullptr);
  EXPECT_TRUE(slow);
  seconds(0.2f);
  EXPECT_FALSE(slow);
}

TEST_F(CoreTest, DelayedCallsDueTogetherRunInTheOrderTheyWereScheduled) {
  Node* n = world.createNode("R");
  auto* r = n->add<Recorder>();
  auto* second = n->add<Recorder>();
  r->tag = "first";
  second->tag = "second";
  // Lets the first-frame events pass before the list is cleared, so that only pings are left to
  // compare.
  frames(1);
  events.clear();
  // Due at the same moment: the order they were asked for.
  r->invoke("Ping", 0.2f);
  second->invoke("Ping", 0.2f);
  // Thirteen frames are about 0.217 s, just past the 0.2 s delay.
  frames(13);
  EXPECT_EQ(events, (std::vector<std::string>{"first:ping", "second:ping"}));
  // Due at different moments within one frame: the earlier first, whatever was asked first.
  events.clear();
  r->invoke("Ping", 0.05f);
  second->invoke("Ping", 0.04f);
  // A single frame of 0.1 s covers both due times, 0.04 and 0.05, so the order within the frame
  // comes from the times and not from the requests.
  frames(1, 0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"second:ping", "first:ping"}));
}

TEST_F(CoreTest, APlainLoadAndABackgroundLoadLandingInOneFrameBothArriveInTurn) {
  Scenes::registerScene("CoreTestPlain", 903, [](World& w) { w.createNode("Plain"); });
  Scenes::registerScene("CoreTestBackground", 904, [](World& w) { w.createNode("Background"); });
  auto op = world.scenes().loadAsync("CoreTestBackground");
  // Held back so that the load can get ready without arriving. The test then releases it and asks
  // for the plain load between the same two frames.
  op->allowActivation = false;
  frames(10);  // ready, held
  op->allowActivation = true;
  ASSERT_TRUE(world.scenes().load("CoreTestPlain"));
  frames(1);
  // The plain load takes this frame; the background one waits for the next, so neither is lost
  // and the one whose activation came last is what the player is left in.
  EXPECT_EQ(world.scenes().activeName(), "CoreTestPlain");
  EXPECT_FALSE(op->isDone());
  frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(world.scenes().activeName(), "CoreTestBackground");
  EXPECT_NE(world.find("Background"), nullptr);
  // The background scene replaces the plain one when it arrives, so nothing of the plain one is
  // left.
  EXPECT_EQ(world.find("Plain"), nullptr);
}

TEST_F(CoreTest, BackgroundLoadHoldsActivationUntilAllowed) {
  Scenes::registerScene("CoreTestC", 902, [](World& w) { w.createNode("Loaded"); });
  auto op = world.scenes().loadAsync("CoreTestC");
  ASSERT_TRUE(op);
  op->allowActivation = false;
  frames(30);
  // Progress stops at 0.9 while activation is held and reaches 1 only once the scene has arrived.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(world.find("Loaded"), nullptr);
  op->allowActivation = true;
  frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_NE(world.find("Loaded"), nullptr);
}

TEST_F(CoreTest, FindByNamePathTagAndType) {
  Node* a = world.createNode("A");
  Node* b = world.createNode("B", a);
  b->setTag("Player");
  b->add<Recorder>();
  Node* hidden = world.createNode("Hidden", a);
  hidden->setActive(false);
  hidden->add<Recorder>()->tag = "hidden";
  // The bare name finds a node that is not a root, and the path form finds the same one.
  EXPECT_EQ(world.find("B"), b);
  EXPECT_EQ(world.find("A/B"), b);
  // Inactive nodes are passed over by find; findAny returns them.
  EXPECT_EQ(world.find("Hidden"), nullptr);
  EXPECT_EQ(world.findAny("Hidden"), hidden);
  EXPECT_EQ(world.findWithTag("Player"), b);
  EXPECT_EQ(world.findObjectsOfType<Recorder>().size(), 1u);
  // The flag adds components on inactive nodes, here the one on Hidden.
  EXPECT_EQ(world.findObjectsOfType<Recorder>(true).size(), 2u);
  // A has no Recorder of its own and Hidden is asleep, which leaves B's.
  EXPECT_EQ(a->getInChildren<Recorder>(), b->get<Recorder>());
  // The search upwards starts at the node itself, so B's own component is found.
  EXPECT_EQ(b->getInParent<Recorder>(), b->get<Recorder>());
  b->setTag("NoSuchTag");
  EXPECT_EQ(b->tag(), "Player");
  EXPECT_TRUE(log.contains("NoSuchTag"));
  EXPECT_EQ(layers::layerToName(layers::kUI), "UI");
}

TEST_F(CoreTest, AProjectNamesItsOwnLayersAndTags) {
  // The engine knows its own names only; the rest are declared at start-up.
  EXPECT_EQ(layers::layerToName(layers::kIgnoreRaycast), "Ignore Raycast");
  EXPECT_TRUE(layers::define(29, "Core Test Layer"));
  EXPECT_TRUE(layers::define(29, "Core Test Layer")) << "the same name again is fine";
  EXPECT_EQ(layers::nameToLayer("Core Test Layer"), 29);
  // The unknown name adds no bit, so the mask holds just bits 29 and 5.
  EXPECT_EQ(layers::mask({"Core Test Layer", "UI", "Nothing"}), (1 << 29) | (1 << 5));
  // The three refusals in turn: a number out of range, a number that already has another name, and
  // a name that already has another number.
  struct Case {
    int layer;
    const char* name;
    const char* says;
  } refused[] = {
      {32, "Too High", "numbered 0 to 31"},
      {5, "Not UI", "is \"UI\" already"},
      {30, "Core Test Layer", "belongs to layer 29"},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(layers::define(c.layer, c.name)) << c.name;
    EXPECT_TRUE(log.contains(c.says)) << c.says;
  }
  // The refused definition must not leave layer 30 half named.
  EXPECT_EQ(layers::layerToName(30), "");
  EXPECT_FALSE(tags::isKnown("Core Test Tag"));
  tags::add("Core Test Tag");
  Node* n = world.createNode("Tagged");
  n->setTag("Core Test Tag");
  EXPECT_TRUE(n->compareTag("Core Test Tag"));
}

TEST_F(CoreTest, TransformHierarchy) {
  Node* p = world.createNode("P");
  p->transform().setPosition({1, 0, 0});
  p->transform().setRotation(Quaternion::euler(0, 90, 0));
  p->transform().setLocalScale({2, 2, 2});
  Node* c = world.createNode("C", p);
  c->transform().setLocalPosition({0, 0, 1});
  // The local (0, 0, 1) is doubled to (0, 0, 2), turned by 90 degrees to (2, 0, 0) and moved by
  // the parent's (1, 0, 0), which makes (3, 0, 0).
  EXPECT_EQ(c->transform().position(), Vector3(3, 0, 0));
  EXPECT_EQ(c->transform().forward(), Vector3::right());
  c->transform().setPosition({1, 0, -4});
  // The same way backwards: the offset from the parent is (0, 0, -4), turning it back gives (4, 0,
  // 0), and halving for the scale gives (2, 0, 0).
  EXPECT_EQ(c->transform().localPosition(), Vector3(2, 0, 0));
  EXPECT_EQ(p->transform().inverseTransformPoint(p->transform().transformPoint({1, 2, 3})), Vector3(1, 2, 3));
  c->setParent(nullptr);
  EXPECT_EQ(c->transform().position(), Vector3(1, 0, -4)) << "reparenting keeps the world placement";
  // The target differs from the node's position on Z alone, so it ends up facing +Z.
  c->transform().lookAt({1, 0, 10});
  EXPECT_EQ(c->transform().forward(), Vector3::forward());
  c->transform().translate({0, 0, 2});
  // Unturned now, so the shift of 2 runs along world Z: -4 + 2 = -2.
  EXPECT_EQ(c->transform().position(), Vector3(1, 0, -2));
}

namespace {
// A service made before the input and the store that still uses them as it goes.
class LateReader : public WorldService {
 public:
  explicit LateReader(World& w) : w_(w) {}
  // Uses both services from its destructor, so they must still exist whenever the world lets go of
  // this one.
  ~LateReader() override {
    w_.input().feedKey(Key::W, false);
    w_.store().setInt("LateReader", 1);
  }

 private:
  World& w_;
};
}  // namespace

TEST(Services, TheInputAndTheStoreOutliveTheServicesThatUseThem) {
  auto w = std::make_unique<World>();
  // Being made first matters: teardown in reverse order of making would take the input and the
  // store away before this service.
  w->service<LateReader>();  // made first
  w->input().feedKey(Key::W, true);
  w->store().openInMemory();
  // A fed key becomes readable only when a frame starts, so one has to run before the check.
  w->frame(1.0f / 60.0f);
  EXPECT_TRUE(w->input().key(Key::W)) << "the input service publishes what was fed at the frame's start";
  w.reset();  // the reader's last words reach live services (the sanitizer build watches)
}

TEST_F(CoreTest, TransformsThroughGroupNodesComposeLikeTheirMatrices) {
  // A turned, scaled root; an unturned, unscaled group; an unturned, scaled group; a turned
  // leaf.
  Node* root = world.createNode("Root");
  root->transform().setLocalPosition({1, 0, 0});
  root->transform().setLocalRotation(Quaternion::euler(0, 90, 0));
  root->transform().setLocalScale({2, 2, 2});
  Node* group = world.createNode("Group", root);
  group->transform().setLocalPosition({0, 1, 0});
  Node* stretched = world.createNode("Stretched", group);
  stretched->transform().setLocalPosition({0, 0, 1});
  stretched->transform().setLocalScale({3, 3, 3});
  Node* leaf = world.createNode("Leaf", stretched);
  leaf->transform().setLocalPosition({1, 0, 1});
  leaf->transform().setLocalRotation(Quaternion::euler(30, 0, 0));
  // Builds a node's matrix from its local values alone, so the expected results do not pass
  // through the world placement under test.
  auto local = [](Node* n) {
    const Transform& t = n->transform();
    return Matrix4x4::trs(t.localPosition(), t.localRotation(), t.localScale());
  };
  // Parents stand on the left, so a point goes through the leaf's matrix first and the root's
  // last.
  const Matrix4x4 m = local(root) * local(group) * local(stretched) * local(leaf);
  const Transform& t = leaf->transform();
  EXPECT_EQ(t.position(), m.multiplyPoint3x4({0, 0, 0}));
  EXPECT_EQ(t.transformPoint({0.5f, -1, 2}), m.multiplyPoint3x4({0.5f, -1, 2}));
  EXPECT_EQ(t.inverseTransformPoint(m.multiplyPoint3x4({0.5f, -1, 2})), Vector3(0.5f, -1, 2));
  // Only the root and the leaf are turned, so the two groups add nothing to the product.
  EXPECT_EQ(t.rotation(), Quaternion::euler(0, 90, 0) * Quaternion::euler(30, 0, 0));
  // The scales multiply down the chain: 2 * 1 * 3 * 1 = 6.
  EXPECT_EQ(t.lossyScale(), Vector3(6, 6, 6));
  // Placing through the groups lands where asked, and an unturned group only shifts.
  leaf->transform().setPosition({4, 5, 6});
  // The variable t refers to the leaf's own transform, so it reads the new placement and not a
  // value from before.
  EXPECT_EQ(t.position(), Vector3(4, 5, 6));
  stretched->transform().setPosition({-2, 0, 7});
  EXPECT_EQ(stretched->transform().position(), Vector3(-2, 0, 7));
  group->setParent(nullptr);
  EXPECT_EQ(stretched->transform().position(), Vector3(-2, 0, 7)) << "reparenting keeps the world placement";
  // As a root that kept its world placement, the group now holds the old root's turn and scale in
  // its own locals. Both are reset so that it only shifts what is below it.
  group->transform().setLocalRotation(Quaternion::identity());
  group->transform().setLocalScale({1, 1, 1});
  // Placed again because resetting the group has moved what hangs under it.
  stretched->transform().setPosition({-2, 0, 7});
  EXPECT_EQ(stretched->transform().localPosition(), Vector3(-2, 0, 7) - group->transform().position());
}

namespace {
// A node's world placement from its locals alone: the product of the chain's matrices.
struct Placement {
  Vector3 position, scale;
  Quaternion rotation;
};
// The position comes from the matrices of the whole chain, while turn and scale are combined one
// parent at a time by recursion. A root's local values are its world values and end the recursion.
Placement placementByMatrices(const Node& n) {
  if (!n.parent()) {
    const Transform& t = n.transform();
    return {t.localPosition(), t.localScale(), t.localRotation()};
  }
  Placement up = placementByMatrices(*n.parent());
  Matrix4x4 m = Matrix4x4::identity();
  // Walks from the node up to the root and puts each matrix on the left, so the product ends up as
  // root * ... * node.
  for (const Node* a = &n; a; a = a->parent()) {
    const Transform& t = a->transform();
    m = Matrix4x4::trs(t.localPosition(), t.localRotation(), t.localScale()) * m;
  }
  const Transform& t = n.transform();
  // Scales multiply axis by axis without regard to turns, so an uneven scale above a turned node
  // yields a plain scale and no shear.
  return {m.multiplyPoint3x4({0, 0, 0}), Vector3::scale(up.scale, t.localScale()), up.rotation * t.localRotation()};
}
void expectPlacedByMatrices(const Node& n, const std::string& what) {
  const Placement want = placementByMatrices(n);
  const Transform& t = n.transform();
  EXPECT_LT(Vector3::distance(t.position(), want.position), 1e-4f) << what << ": " << n.path();
  // A quaternion and its negative are the same turn, so the dot product may be near 1 or near -1;
  // hence the absolute value.
  EXPECT_GT(std::fabs(Quaternion::dot(t.rotation(), want.rotation)), 1.0f - 1e-6f) << what << ": " << n.path();
  EXPECT_LT(Vector3::distance(t.lossyScale(), want.scale), 1e-4f) << what << ": " << n.path();
  // The expected point is built from the position, turn and scale above and not from the matrix
  // product, which would shear the point under an uneven scale.
  EXPECT_LT(Vector3::distance(t.transformPoint({1, 2, 3}), want.position + want.rotation * Vector3::scale(want.scale, {1, 2, 3})), 1e-4f)
      << what << ": " << n.path();
}
}  // namespace

TEST_F(CoreTest, WorldPlacementsFollowEveryChangeAboveThemHoweverDeep) {
  // Each case changes one node of a deep, turned and scaled chain after the whole chain was
  // read, so a placement kept from that read and not refreshed shows. Every node from the
  // changed one down reports a change since the read; the nodes above it do not.
  struct Case {
    const char* what;
    int changed;  // index in the chain
    // A plain function pointer, which works because the lambdas below capture nothing. The second
    // node is a spare root that only the re-parenting cases use.
    void (*change)(Node& n, Node& other);
  };
  const Case cases[] = {
      {"local move of a grandparent", 9, [](Node& n, Node&) { n.transform().setLocalPosition({3, -1, 2}); }},
      {"local turn", 2, [](Node& n, Node&) { n.transform().setLocalRotation(Quaternion::euler(10, 70, -20)); }},
      {"euler turn", 4, [](Node& n, Node&) { n.transform().setLocalEulerAngles({0, -45, 30}); }},
      {"even scale", 5, [](Node& n, Node&) { n.transform().setLocalScale({0.5f, 0.5f, 0.5f}); }},
      {"uneven scale", 3, [](Node& n, Node&) { n.transform().setLocalScale({1, 2, 0.5f}); }},
      {"world placing", 6, [](Node& n, Node&) { n.transform().setPositionAndRotation({5, 5, 5}, Quaternion::euler(0, 30, 0)); }},
      {"turn of the root", 0, [](Node& n, Node&) { n.transform().rotate(Vector3::up(), 40, Space::World); }},
      {"translate", 7, [](Node& n, Node&) { n.transform().translate({0, 1, 2}); }},
      {"re-parented as it was", 4, [](Node& n, Node& other) { n.setParent(&other, false); }},
      {"re-parented in place", 4, [](Node& n, Node& other) { n.setParent(&other, true); }},
      {"made a root", 8, [](Node& n, Node&) { n.setParent(nullptr, false); }},
  };
  // Each case runs twice, the second time with an uneven scale on N1, which then affects the
  // placement of the nodes hanging below it.
  for (const bool unevenAbove : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (unevenAbove ? " (uneven scale above)" : "");
      Node* other = world.createNode("Other");
      other->transform().setLocalPosition({-4, 2, 1});
      other->transform().setLocalRotation(Quaternion::euler(0, 0, 60));
      other->transform().setLocalScale({2, 2, 2});
      std::vector<Node*> chain;
      // Fourteen nodes, each under the one before, so N13 is the leaf and a change at N2 has to
      // pass through eleven more nodes.
      for (int i = 0; i < 14; ++i) {
        Node* n = world.createNode("N" + std::to_string(i), chain.empty() ? nullptr : chain.back());
        n->transform().setLocalPosition({0.3f * i, 1, -0.2f});
        n->transform().setLocalRotation(Quaternion::euler(5.0f * i, 20, 0));
        n->transform().setLocalScale(unevenAbove && i == 1 ? Vector3(1, 1.5f, 0.8f) : Vector3(1.1f, 1.1f, 1.1f));
        chain.push_back(n);
      }
      // Reads each node once before the change, so that a placement kept from this read would be
      // out of date afterwards.
      for (Node* n : chain) expectPlacedByMatrices(*n, what + ", before");
      // Taken after the reads and before the change, so that changedSince separates the two.
      const std::uint64_t readAt = Transform::changeCount();
      c.change(*chain[c.changed], *other);
      for (int i = 13; i >= 0; --i) {  // the leaf first: nothing above it was read since the change
        expectPlacedByMatrices(*chain[i], what);
        // With the change at N9, for example, N13 down to N9 must report it and N8 to N0 must not.
        EXPECT_EQ(chain[i]->transform().changedSince(readAt), i >= c.changed) << what << ": N" << i;
      }
      // Copies of a part of the chain, as a root and under another node, place like the original.
      chain[2]->transform().setLocalPosition({1, 1, 1});
      // The cast gives both list entries the type Node*; a bare nullptr would leave the list
      // without a common type.
      for (Node* under : {static_cast<Node*>(nullptr), other}) {
        Node* copy = world.instantiate(*chain[10], under);
        Transform* copyLeaf = copy->transform().find("N11/N12/N13");
        ASSERT_NE(copyLeaf, nullptr);
        expectPlacedByMatrices(copyLeaf->node(), what + ", copy");
        if (!under) {
          // Without a new parent the copy must stand where the original stands in the world, not
          // at its bare local position.
          EXPECT_LT(Vector3::distance(copy->transform().position(), chain[10]->transform().position()), 1e-4f) << what;
          world.destroy(copy);
        }
      }
      world.destroy(chain[0]);
      world.destroy(other);
      // Some cases move this node out from under chain[0], so it is destroyed by itself too. In
      // the other cases it has already been asked for, which does no harm.
      world.destroy(chain[c.changed]);
      // Lets the destroys land before the next case makes nodes with the same names.
      frames(1);
    }
  }
}

TEST_F(CoreTest, WhereANodeHangsFollowsEveryChangeOfParentBelowAndAbove) {
  // A/B/C and D; then B moves under D, becomes a root, takes D under its child, is kept across
  // loads, and is copied under A. Each step is checked from every node's side.
  Node* a = world.createNode("A");
  Node* b = world.createNode("B", a);
  Node* c = world.createNode("C", b);
  Node* d = world.createNode("D");
  // Pairs of (node, the nodes it lies under or is), then the root every node should report.
  auto expectTree = [&](const char* step, std::vector<std::pair<Node*, std::vector<Node*>>> under) {
    const Node* all[] = {a, b, c, d};
    for (auto& [n, above] : under) {
      for (const Node* o : all) {
        // A node counts as a child of itself. The nodes missing from the list are checked as well,
        // so a link left over from an earlier step shows.
        const bool want = std::find(above.begin(), above.end(), o) != above.end();
        EXPECT_EQ(n->transform().isChildOf(o->transform()), want) << step << ": " << n->name << " under " << o->name;
      }
      EXPECT_EQ(&n->transform().root()->node(), above.back()) << step << ": root of " << n->name;
    }
  };
  expectTree("made", {{a, {a}}, {b, {b, a}}, {c, {c, b, a}}, {d, {d}}});
  b->setParent(d);
  expectTree("B under D", {{a, {a}}, {b, {b, d}}, {c, {c, b, d}}, {d, {d}}});
  b->setParent(nullptr);
  expectTree("B a root", {{a, {a}}, {b, {b}}, {c, {c, b}}, {d, {d}}});
  d->setParent(c);
  expectTree("D under C", {{a, {a}}, {b, {b}}, {c, {c, b}}, {d, {d, c, b}}});
  // D lies at the bottom of the tree B, C, D at this point, yet C must survive as well, while A in
  // its own tree must not.
  world.keepAcrossLoads(d);
  EXPECT_TRUE(c->survivesLoads() && d->survivesLoads());
  EXPECT_FALSE(a->survivesLoads());
  Node* copy = world.instantiate(*b, a);
  Transform* copiedD = copy->transform().find("C/D");
  ASSERT_NE(copiedD, nullptr);
  EXPECT_TRUE(copiedD->isChildOf(a->transform()));
  EXPECT_FALSE(copiedD->isChildOf(b->transform()));
  EXPECT_EQ(copiedD->root(), &a->transform());
  // The copy hangs under A, which is not kept, so it does not survive loads although its original
  // does.
  EXPECT_FALSE(copiedD->node().survivesLoads());
}

TEST_F(CoreTest, ManyObjectsComingAndGoingKeepTheFrameInCreationOrder) {
  // Enough churn that the world closes up the holes its lists are left with, several times.
  std::vector<Recorder*> live;
  std::vector<Ref<Node>> lostOne;
  int made = 0;
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 30; ++i) {
      Node* n = world.createNode("N" + std::to_string(made));
      auto* r = n->add<Recorder>();
      // The counter goes up here, after the node's name has used it, so name and tag carry the
      // same number.
      r->tag = std::to_string(made++);
      n->add<Recorder>()->tag = "second";  // a node that loses one of two components
      live.push_back(r);
    }
    // Every other of the oldest go, whole or by one component.
    for (size_t i = 0; i < live.size() / 2; i += 2) {
      // Even indices in the older half are hit: multiples of four lose the whole node, the rest
      // one component. With 30 alive in the first round, 0, 4, 8 and 12 go and 2, 6, 10 and 14 are
      // thinned.
      if (i % 4 == 0) {
        world.destroy(&live[i]->node());
      } else {
        const auto both = live[i]->node().getAll<Recorder>();
        // A node thinned in an earlier round has one component left and is passed over.
        if (both.size() == 2) {
          world.destroy(both[1]);
          lostOne.emplace_back(&live[i]->node());
        }
      }
    }
    std::vector<Recorder*> kept;
    // Repeats the choice made by the loop above. It must, because live holds raw pointers and the
    // coming frame ends those nodes.
    for (size_t i = 0; i < live.size(); ++i)
      if (!(i < live.size() / 2 && i % 4 == 0)) kept.push_back(live[i]);
    frames(1);
    live = kept;
    events.clear();
    for (Recorder* r : live) r->frameCalls = 0;
    // The first frame let the destroys land; this one is counted from zero, so a component that
    // was skipped or visited twice shows.
    frames(1);
    for (Recorder* r : live) {
      ASSERT_EQ(r->frameCalls, 1) << r->tag;
      EXPECT_EQ(world.findAny(r->node().name), &r->node());
    }
    // A thinned node may be destroyed whole in a later round, so its reference can be null here.
    for (const Ref<Node>& n : lostOne)
      if (n) {
        EXPECT_EQ(n->getAll<Recorder>().size(), 1u) << n->name;
      }
  }
  // The very first node had index 0 in the first round, so it was destroyed whole.
  EXPECT_EQ(world.findAny("N0"), nullptr);
  // First frames come in creation order, whatever the order of waking.
  std::vector<std::string> expected;
  for (int i = 0; i < 5; ++i) {
    Node* n = world.createNode("Late" + std::to_string(i));
    n->setActive(false);
    n->add<Recorder>()->tag = "late" + std::to_string(i);
  }
  // Woken from last to first, the opposite of the order expected below.
  for (int i = 4; i >= 0; --i) world.findAny("Late" + std::to_string(i))->setActive(true);
  // Drops the create and enable events of the waking, so that the frame's own events stand alone.
  events.clear();
  frames(1);
  for (int i = 0; i < 5; ++i) expected.push_back("late" + std::to_string(i) + ":first");
  std::vector<std::string> firsts;
  for (const std::string& e : events)
    if (e.ends_with(":first")) firsts.push_back(e);
  EXPECT_EQ(firsts, expected);
}

namespace {
// Wakes other objects from its own first frame.
class Waker : public Component {
  BR_COMPONENT(Waker)
 public:
  std::vector<Node*> wake;
  std::vector<Recorder*> enable;
  // Runs while the world is still going through its first frames, so the nodes and components
  // woken here join a pass already under way.
  void onFirstFrame() override {
    if (g_events) g_events->push_back("waker:first");
    for (Node* n : wake) n->setActive(true);
    for (Recorder* r : enable) r->setEnabled(true);
  }
};
BR_DESCRIBE(Waker) {}
}  // namespace

TEST_F(CoreTest, AFirstFrameThatWakesOthersLetsThoseAheadInCreationOrderStartInTheSameFrame) {
  // Asleep before the component is added, so waking it also brings its create.
  auto sleeping = [&](const std::string& tag) {
    Node* n = world.createNode(tag);
    n->setActive(false);
    n->add<Recorder>()->tag = tag;
    return n;
  };
  // The node stays active here and only the component is off, which is the other way a first frame
  // can be put off.
  auto switchedOff = [&](const std::string& tag) {
    auto* r = world.createNode(tag)->add<Recorder>();
    r->tag = tag;
    r->setEnabled(false);
    return r;
  };
  Node* before = sleeping("before");
  Recorder* offBefore = switchedOff("offBefore");
  auto* waker = world.createNode("W")->add<Waker>();
  Node* after = sleeping("after");
  Recorder* offAfter = switchedOff("offAfter");
  // The later object is listed first, so a first frame that simply followed the order of waking
  // would put after ahead of before.
  waker->wake = {after, before};
  waker->enable = {offAfter, offBefore};
  // Returns the first-frame events since the last call and empties the list, so each check covers
  // a single frame.
  auto firsts = [&] {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.ends_with(":first")) out.push_back(e);
    events.clear();
    return out;
  };
  frames(1);
  EXPECT_EQ(firsts(), (std::vector<std::string>{"waker:first", "after:first", "offAfter:first"}))
      << "those woken ahead of the waker in creation order take their turn in its frame";
  frames(1);
  // Created ahead of the waker, these two had their turn in that pass while still asleep.
  EXPECT_EQ(firsts(), (std::vector<std::string>{"before:first", "offBefore:first"}))
      << "those behind it wait for the next frame";
  frames(1);
  // First frames do not repeat, so a third frame brings none.
  EXPECT_TRUE(firsts().empty());
}
