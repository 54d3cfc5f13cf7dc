// Records described with field lines, console paths into them, by-name delivery with
// overloads, owner-tied signal listeners and hook order.
#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "engine/core/Deliver.h"
#include "engine/core/Signal.h"
#include "support/TestWorld.h"

using namespace engine;
using testing_support::WorldTest;

namespace {

// Used as a list element in Attack::kits and TestSettings::slots, so console paths have to step
// through lists of records.
struct Kit {
  BR_RECORD(Kit)
  int AddedValue = 0;
  std::string ammoType;
};

struct Attack {
  BR_RECORD(Attack)
  int curAmmo = 10;
  float damage = 5;
  // A reference inside a record inside a list. The copy tests need remapping to reach this deep
  // and not just the component's own fields.
  Ref<Node> muzzle;
  std::vector<Kit> kits;
};

struct Speeds {
  BR_RECORD(Speeds)
  float NormForwardSpeed = 4;
  float JumpHeight = 2;
};

// The order of the field lines is the order in which a record prints, so AddedValue comes before
// ammoType in the formatted text.
BR_DESCRIBE_RECORD(Kit) {
  d.field("AddedValue", &Self::AddedValue);
  d.field("ammoType", &Self::ammoType);
}
BR_DESCRIBE_RECORD(Attack) {
  d.field("curAmmo", &Self::curAmmo);
  d.field("damage", &Self::damage);
  d.field("muzzle", &Self::muzzle);
  d.field("kits", &Self::kits);
}
BR_DESCRIBE_RECORD(Speeds) {
  d.field("NormForwardSpeed", &Self::NormForwardSpeed);
  d.field("JumpHeight", &Self::JumpHeight);
}

// Points at the running fixture's list and is null outside a DescribeTest, so Gun::note has to
// check it before each push.
std::vector<std::string>* g_calls = nullptr;

class Gun : public Component {
  BR_COMPONENT(Gun)
 public:
  Speeds TPSpeed;
  // Two default attacks make Attacks[1] the last valid index and Attacks[2] the first one out of
  // range, which the bad path cases rely on.
  std::vector<Attack> Attacks = std::vector<Attack>(2);
  // Null until a test sets it. The bad path cases use the null, other tests point it at its own
  // component.
  Ref<Gun> partner;
  // Not in the description: a copy cannot remap it.
  Ref<Node> hidden;
  void ChangeCameraType() { note("ChangeCameraType()"); }
  void ChangeCameraType(int type) { note("ChangeCameraType(" + std::to_string(type) + ")"); }
  void Say(const std::string& s) { note("Say " + s); }
  // Throws so that delivery can be seen to log an exception and return to its caller.
  void Boom() { throw std::runtime_error("boom"); }
  // Static and public so that Ear can write to the same list, which shows the order of calls
  // across both receivers.
  static void note(const std::string& s) {
    if (g_calls) g_calls->push_back(s);
  }
};

BR_DESCRIBE(Gun) {
  d.field("TPSpeed", &Self::TPSpeed);
  d.field("Attacks", &Self::Attacks);
  d.field("partner", &Self::partner);
  // The name stands for two overloads, so the signature must be spelled out to pick one. Say and
  // Boom have a single form and need no template argument.
  d.method<void()>("ChangeCameraType", &Self::ChangeCameraType);
  d.method<void(int)>("ChangeCameraType", &Self::ChangeCameraType);
  d.method("Say", &Self::Say);
  d.method("Boom", &Self::Boom);
}

// A second receiver on the same node.
class Ear : public Component {
  BR_COMPONENT(Ear)
 public:
  // The "Ear " prefix tells this receiver's entry from Gun's when both get the same message.
  void Say(const std::string& s) { Gun::note("Ear " + s); }
};
BR_DESCRIBE(Ear) { d.method("Say", &Self::Say); }

// A settings asset reached as asset:TestSettings.
class TestSettings : public Asset {
  BR_COMPONENT(TestSettings)
 public:
  bool mobileDebug = false;
  // Three default slots, so slots[2] is the last one a path can reach.
  std::vector<Kit> slots = std::vector<Kit>(3);
};
BR_DESCRIBE(TestSettings) {
  d.field("mobileDebug", &Self::mobileDebug);
  d.field("slots", &Self::slots);
}
// The lambda runs while the program's statics are set up, so the factory is registered before a
// test asks for the asset. The flag itself is never read, hence maybe_unused.
[[maybe_unused]] const bool kSettingsRegistered = [] {
  Resources::registerAsset("TestSettings", [] { return std::make_shared<TestSettings>(); });
  return true;
}();

class DescribeTest : public WorldTest {
 protected:
  // The console gets a callback that steps the world by one frame of 1/60 s. The world belongs to
  // the base class, so it already exists when this lambda captures it.
  DescribeTest() : console(world, [this] { world.frame(1.0f / 60.0f); }) {
    g_calls = &calls;
    console.sink = [this](const std::string& line) { printed.push_back(line); };
  }
  // The list dies with this object while the base class is torn down later. Clearing the pointer
  // first turns late notes into no-ops instead of writes to a dead vector.
  ~DescribeTest() override { g_calls = nullptr; }
  // Runs a console line and returns what it printed (the error line when it failed).
  std::string run(const std::string& line) {
    // Clearing first ensures that the returned line came from this command. A command that prints
    // several lines yields its last one, and a silent one yields an empty string.
    printed.clear();
    console.execute(line);
    return printed.empty() ? "" : printed.back();
  }
  std::vector<std::string> calls;
  std::vector<std::string> printed;
  // Declared after printed because its sink writes there: members are destroyed in reverse order,
  // so the list outlives the console.
  Console console;
};

TEST_F(DescribeTest, RecordsFormatFromTheirFieldLines) {
  Node* n = world.createNode("Player");
  n->add<Gun>()->Attacks[1].kits = {{5, "rifle"}};
  EXPECT_EQ(run("get Player Gun TPSpeed"), "Player Gun TPSpeed = {NormForwardSpeed=4, JumpHeight=2}");
  // The whole nesting prints in one go: an unset reference as null, a list in square brackets,
  // strings without quotes and the float 5 without decimals.
  EXPECT_EQ(run("get Player Gun Attacks[1]"),
            "Player Gun Attacks[1] = {curAmmo=10, damage=5, muzzle=null, kits=[{AddedValue=5, ammoType=rifle}]}");
}

TEST_F(DescribeTest, ConsolePathsReachIntoRecordsAndLists) {
  Node* n = world.createNode("Player");
  Gun* g = n->add<Gun>();
  // The kits list starts empty, so it needs two entries before kits[1] can be addressed.
  g->Attacks[0].kits.resize(2);
  EXPECT_TRUE(console.execute("set Player Gun TPSpeed.JumpHeight 3.5"));
  EXPECT_FLOAT_EQ(g->TPSpeed.JumpHeight, 3.5f);
  EXPECT_EQ(run("get Player Gun TPSpeed.JumpHeight"), "Player Gun TPSpeed.JumpHeight = 3.5");
  // The node is called Player, so @Gun has to reach it through its component type instead of its
  // name.
  EXPECT_TRUE(console.execute("set @Gun Gun Attacks[0].curAmmo 3"));
  EXPECT_EQ(g->Attacks[0].curAmmo, 3);
  // The value runs to the end of the line, so the space in "grenade launcher" stays part of the
  // string.
  EXPECT_TRUE(console.execute("set Player Gun Attacks[0].kits[1].ammoType grenade launcher"));
  EXPECT_EQ(g->Attacks[0].kits[1].ammoType, "grenade launcher");
  world.createNode("Muzzle", n);
  // A node reference is set from a node path and reads back as that same path.
  EXPECT_TRUE(console.execute("set Player Gun Attacks[1].muzzle Player/Muzzle"));
  EXPECT_EQ(run("get Player Gun Attacks[1].muzzle"), "Player Gun Attacks[1].muzzle = Player/Muzzle");
  // Through a reference into the component it points at.
  g->partner = g;
  // The partner is the component itself, so the path arrives at the JumpHeight of 3.5 set above.
  EXPECT_EQ(run("get Player Gun partner.TPSpeed.JumpHeight"), "Player Gun partner.TPSpeed.JumpHeight = 3.5");
}

TEST_F(DescribeTest, BadPathsSayWhatIsWrong) {
  world.createNode("Player")->add<Gun>();
  struct Case {
    const char* line;
    // Part of the expected message, searched for within the last printed line, so the console may
    // put more text around it.
    const char* says;
  } cases[] = {
      {"get Player Gun TPSpeed.Nope", "Speeds has no field Nope"},
      {"get Player Gun Attacks[2].curAmmo", "Attacks[2] is out of range (2 items)"},
      {"get Player Gun Attacks[x]", "bad index 'x'"},
      {"get Player Gun TPSpeed[0]", "TPSpeed is not a list"},
      {"get Player Gun TPSpeed.JumpHeight.More", "TPSpeed.JumpHeight has no fields"},
      {"get Player Gun partner.TPSpeed", "partner is null"},
      {"set Player Gun Attacks[0].curAmmo many", "cannot set Gun.Attacks[0].curAmmo to 'many'"},
      {"set Player Gun Attacks 3", "cannot be set from the console"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(console.execute(c.line)) << c.line;
    // Calling back() on an empty vector is undefined, so the loop stops here if nothing was
    // printed.
    ASSERT_FALSE(printed.empty());
    EXPECT_NE(printed.back().find(c.says), std::string::npos) << c.line << " -> " << printed.back();
  }
}

TEST_F(DescribeTest, TransformNodeAndEnabledAreReachable) {
  Node* parent = world.createNode("Rig");
  // The parent is shifted by 10 on X but neither turned nor scaled, so world and local positions
  // differ by just that offset.
  parent->transform().setLocalPosition({10, 0, 0});
  Node* n = world.createNode("Player", parent);
  Gun* g = n->add<Gun>();
  EXPECT_TRUE(console.execute("set Player Transform position 30 0 24"));
  EXPECT_EQ(run("get Player Transform position"), "Player Transform position = (30, 0, 24)");
  // World 30 minus the parent's 10 gives local 20; Z is the same in both spaces.
  EXPECT_EQ(run("get Player Transform localPosition"), "Player Transform localPosition = (20, 0, 24)");
  EXPECT_TRUE(console.execute("set Player Transform localEulerAngles 0 90 0"));
  // A yaw of 90 degrees turns forward from +Z to +X.
  EXPECT_TRUE(n->transform().forward() == Vector3(1, 0, 0));
  EXPECT_FALSE(console.execute("set Player Transform lossyScale 2 2 2"));  // read-only

  EXPECT_EQ(run("get Player Gun enabled"), "Player Gun enabled = true");
  EXPECT_TRUE(console.execute("set Player Gun enabled false"));
  EXPECT_FALSE(g->enabled());

  EXPECT_TRUE(console.execute("set Player Node layer 9"));
  EXPECT_EQ(n->layer, 9);
  // Layers are numbered 0 to 31, so 32 is the first refused number.
  EXPECT_FALSE(console.execute("set Player Node layer 32"));
  EXPECT_TRUE(console.execute("set Player Node tag Player"));
  EXPECT_EQ(n->tag(), "Player");
  EXPECT_FALSE(console.execute("set Player Node tag NoSuchTag"));
  // The refused tag leaves the previous one in place.
  EXPECT_EQ(n->tag(), "Player");
}

TEST_F(DescribeTest, SettingsAssetsByName) {
  EXPECT_EQ(run("get asset:TestSettings TestSettings mobileDebug"), "asset:TestSettings TestSettings mobileDebug = false");
  EXPECT_TRUE(console.execute("set asset:TestSettings TestSettings slots[2].AddedValue 7"));
  // The load hands back the instance the console wrote to, which is why the 7 shows up here. A
  // fresh object from the factory would hold 0.
  auto settings = world.resources().load<TestSettings>("TestSettings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->slots[2].AddedValue, 7);
  // Fields of the base are reached under the type name Asset, and the name is the one the asset
  // was registered with.
  EXPECT_EQ(run("get asset:TestSettings Asset name"), "asset:TestSettings Asset name = TestSettings");
  // The asset exists but has another type, so the message names both the actual and the requested
  // type.
  EXPECT_FALSE(console.execute("get asset:TestSettings Gun mobileDebug"));
  EXPECT_NE(printed.back().find("is a TestSettings, not a Gun"), std::string::npos) << printed.back();
  EXPECT_FALSE(console.execute("get asset:Nothing TestSettings mobileDebug"));
  EXPECT_NE(printed.back().find("no asset 'Nothing'"), std::string::npos);
}

// One reference points inside the copied tree, one outside it and one at the component itself,
// since each needs a different outcome.
TEST_F(DescribeTest, CopiesRemapReferencesHeldInRecordsAndLists) {
  Node* tmpl = world.createTemplate("Rifle");
  Node* muzzle = world.createNode("Muzzle", tmpl);
  Node* outside = world.createNode("Outside");
  Gun* g = tmpl->add<Gun>();
  g->Attacks[0].muzzle = muzzle;
  g->Attacks[1].muzzle = outside;
  g->partner = g;
  Node* copy = world.instantiate(*tmpl);
  Gun* c = copy->get<Gun>();
  // Asserted rather than expected because the muzzle is dereferenced two lines down.
  ASSERT_NE(c->Attacks[0].muzzle.get(), nullptr);
  EXPECT_NE(c->Attacks[0].muzzle.get(), muzzle);
  // Hanging under the copy proves that this is the copied muzzle and not merely some node other
  // than the original.
  EXPECT_EQ(c->Attacks[0].muzzle->parent(), copy);
  EXPECT_EQ(c->Attacks[1].muzzle.get(), outside);
  EXPECT_EQ(c->partner.get(), c);
  // The field lines reach the references set here and hidden stays null, so there is nothing to
  // warn about.
  EXPECT_FALSE(log.contains("is not in its type description"));
}

// A bigger tree, references crossing it every way (up, down, sideways, to itself, out of it,
// to a removed component's node): each lands on its counterpart in the copy or stays outside.
TEST_F(DescribeTest, CopiesOfABigTreeRemapEveryCrossReference) {
  constexpr int kCount = 40;
  Node* tmpl = world.createTemplate("Squad");
  Node* outside = world.createNode("Outside");
  std::vector<Node*> nodes{tmpl};
  // Each node hangs under number i / 3, which is below i and therefore already made. Nodes 1 and 2
  // go under 0, nodes 3 to 5 under 1, and node 39 under 13.
  for (int i = 1; i < kCount; ++i) nodes.push_back(world.createNode("Member " + std::to_string(i), nodes[static_cast<size_t>(i / 3)]));
  std::vector<Gun*> guns;
  for (Node* n : nodes) guns.push_back(n->add<Gun>());
  for (int i = 0; i < kCount; ++i) {
    // Since 7 shares no factor with 40, each gun is the partner of exactly one other. For i = 39
    // that is 276 % 40 = 36.
    guns[static_cast<size_t>(i)]->partner = guns[static_cast<size_t>((i * 7 + 3) % kCount)];
    guns[static_cast<size_t>(i)]->Attacks[0].muzzle = nodes[static_cast<size_t>((i * 11 + 5) % kCount)];
    // Odd guns point out of the tree, even ones at their own node.
    guns[static_cast<size_t>(i)]->Attacks[1].muzzle = i % 2 ? outside : nodes[static_cast<size_t>(i)];
  }
  Node* copy = world.instantiate(*tmpl);
  // The copy's nodes in the same depth-first order as the original's.
  std::vector<Node*> copies;
  std::vector<Node*> originals;
  // Depth first with an explicit stack. Children are pushed last to first so that the first child
  // is popped first; trees of the same shape then give lists that match index by index.
  auto walk = [](Node* root, std::vector<Node*>& out) {
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      out.push_back(n);
      for (auto it = n->children().rbegin(); it != n->children().rend(); ++it) stack.push_back(*it);
    }
  };
  walk(tmpl, originals);
  walk(copy, copies);
  ASSERT_EQ(copies.size(), originals.size());
  // Looks a node up by its place in the originals and returns the copy at that place, or null for
  // a node outside the tree.
  auto counterpart = [&](const Node* original) -> Node* {
    for (size_t k = 0; k < originals.size(); ++k)
      if (originals[k] == original) return copies[k];
    return nullptr;
  };
  for (int i = 0; i < kCount; ++i) {
    Node* c = counterpart(nodes[static_cast<size_t>(i)]);
    ASSERT_NE(c, nullptr);
    Gun* g = c->get<Gun>();
    ASSERT_NE(g, nullptr);
    // The index formulas from the setup are worked out again here, then taken through counterpart
    // to name the expected target in the copy.
    EXPECT_EQ(g->partner.get(), counterpart(nodes[static_cast<size_t>((i * 7 + 3) % kCount)])->get<Gun>()) << i;
    EXPECT_EQ(g->Attacks[0].muzzle.get(), counterpart(nodes[static_cast<size_t>((i * 11 + 5) % kCount)])) << i;
    EXPECT_EQ(g->Attacks[1].muzzle.get(), i % 2 ? outside : c) << i;
  }
  EXPECT_FALSE(log.contains("is not in its type description"));
}

TEST_F(DescribeTest, ACopyNamesAReferenceThatNoDescriptionReaches) {
  Node* tmpl = world.createTemplate("Rifle");
  Node* muzzle = world.createNode("Muzzle", tmpl);
  tmpl->add<Gun>()->hidden = muzzle;
  Node* copy = world.instantiate(*tmpl);
  // The hidden field has no field line, so the copy still points at the original's muzzle, and the
  // log has to say so.
  EXPECT_EQ(copy->get<Gun>()->hidden.get(), muzzle);  // left as it was
  EXPECT_TRUE(log.contains("Copy of Rifle(Clone): a reference held by Rifle (Gun) is not in its type description"));
}

TEST_F(DescribeTest, OverloadsOfOneNameArePickedByTheArgument) {
  world.createNode("Cam")->add<Gun>();
  EXPECT_TRUE(world.sendMessage("Cam", "ChangeCameraType"));
  EXPECT_TRUE(world.sendMessage("Cam", "ChangeCameraType", Arg{2}));
  // The console has only the text "1", which must become an int before the int overload fits.
  EXPECT_TRUE(console.execute("call Cam ChangeCameraType 1"));
  EXPECT_TRUE(console.execute("call Cam ChangeCameraType"));
  EXPECT_EQ(calls, (std::vector<std::string>{"ChangeCameraType()", "ChangeCameraType(2)", "ChangeCameraType(1)",
                                             "ChangeCameraType()"}));
}

TEST_F(DescribeTest, DeliveryReachesEveryReceiverAndKeepsGoingPastAnException) {
  Node* n = world.createNode("Radio");
  n->add<Gun>();
  n->add<Ear>();
  // Both components describe Say, so both count as receivers and are called in the order they were
  // added.
  Delivery d = deliver(*n, "Say", Arg{std::string("hi")});
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(d.receivers, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"Say hi", "Ear hi"}));
  // Only one type.
  calls.clear();
  // The filter leaves out Gun although it sits on the same node and has a matching method.
  deliver(*n, "Say", Arg{std::string("ho")}, {.only = &Ear::staticType()});
  EXPECT_EQ(calls, (std::vector<std::string>{"Ear ho"}));
  // The exception is logged with object, type and method; the caller goes on.
  d = deliver(*n, "Boom");
  // A method that throws still counts as called.
  EXPECT_EQ(d.called, 1);
  EXPECT_TRUE(log.contains("Exception in Radio (Gun).Boom: boom"));
  // Missing receivers and misfit arguments, as the policy says.
  log.clear();
  d = deliver(*n, "Nothing", {}, {.label = "Animation event", .logMissing = false});
  EXPECT_EQ(d.receivers, 0);
  EXPECT_TRUE(log.lines().empty());
  d = deliver(*n, "Nothing");
  EXPECT_TRUE(log.contains("Message Nothing to Radio has no receiver."));
  // Limited to Gun so that the misfit is reported for one known receiver. The argument is missing,
  // so ok() turns false.
  d = deliver(*n, "Say", {}, {.only = &Gun::staticType()});
  EXPECT_FALSE(d.ok());
  EXPECT_TRUE(log.contains("Gun.Say takes a string, got none"));
}

TEST_F(DescribeTest, OwnedListenersAreSkippedOnceTheOwnerIsGone) {
  Signal<int> changed;
  Node* owner = world.createNode("Owner");
  std::vector<int> seen;
  changed.addListener(owner->add<Ear>(), [&](int v) { seen.push_back(v); });
  // This listener has no owner. Its 100 offset tells its entries from those of the owned one.
  changed.addListener([&](int v) { seen.push_back(100 + v); });
  changed.invoke(1);
  EXPECT_EQ(changed.listenerCount(), 2);
  world.destroy(owner);
  // A destroy lands at the end of a frame, so one has to pass before the owner counts as gone.
  frames(1);
  changed.invoke(2);
  // The first invoke gives 1 and 101; the second reaches only the listener without an owner and
  // gives 102.
  EXPECT_EQ(seen, (std::vector<int>{1, 101, 102}));
  EXPECT_EQ(changed.listenerCount(), 1);
}

TEST_F(DescribeTest, HooksRunByTheirOrderWithinAPhase) {
  std::vector<std::string> ran;
  world.addHook(Phase::Animation, [&] { ran.push_back("b0"); });
  // The last argument is the order within the phase. Hooks that give none fall between -10 and 10
  // and keep the order they were added in.
  world.addHook(Phase::Animation, [&] { ran.push_back("late"); }, 10);
  world.addHook(Phase::Animation, [&] { ran.push_back("early"); }, -10);
  world.addHook(Phase::Animation, [&] { ran.push_back("b1"); });
  frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "b0", "b1", "late"}));
}

// Hooks come and go while hooks run: one removed by another does not run that pass, one added
// runs from the next pass, one that removes itself finishes its call (its captures still alive),
// and the lists of each phase follow every change.
TEST_F(DescribeTest, HooksAddedOrRemovedWhileHooksRunTakeEffectAtOnce) {
  std::vector<std::string> ran;
  // Declared ahead of the hooks, which capture them by reference, because an id is known only once
  // addHook has returned.
  int self = 0, victim = 0;
  bool added = false;
  self = world.addHook(Phase::Animation, [&, tag = std::string("self")] {
    world.removeHook(self);
    ran.push_back(tag);  // the capture is still there after removing itself
  });
  // Added before the victim with the same order, so it runs first and can remove the victim ahead
  // of its turn.
  world.addHook(Phase::Animation, [&] {
    ran.push_back("remover");
    world.removeHook(victim);
    // This hook runs in each frame; without the flag the second frame would add both hooks again.
    if (!added) {
      added = true;
      // Order -5 lies ahead of the hook now running, so its place in this pass has gone by and it
      // starts in the next frame.
      world.addHook(Phase::Animation, [&] { ran.push_back("added"); }, -5);
      // The end of frame phase is still to come, so this one runs within the same frame.
      world.addHook(Phase::EndOfFrame, [&] { ran.push_back("end"); });
    }
  });
  victim = world.addHook(Phase::Animation, [&] { ran.push_back("victim"); });
  // Added last yet first to run, because the navigation phase precedes the animation phase.
  world.addHook(Phase::Navigation, [&] { ran.push_back("nav"); });
  frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"nav", "self", "remover", "end"}));
  ran.clear();
  frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"nav", "added", "remover", "end"}));
  // What remains is nav, added, remover and end; self and victim have been removed.
  EXPECT_EQ(world.counts().hooks, 4u);
}

}  // namespace

namespace {

TEST_F(DescribeTest, TreeListsObjectsAndLeavesOutHiddenOnesUnlessAsked) {
  Node* player = world.createNode("Player");
  Node* top = world.createNode("TopBody", player);
  Node* probe = world.createNode("ColliderToCheckObjects", top);
  probe->setHiddenInHierarchy(true);
  // An inactive node is still listed, with a mark, unlike a hidden one.
  world.createNode("Camera", player)->setActive(false);
  printed.clear();
  EXPECT_TRUE(console.execute("tree Player"));
  EXPECT_EQ(printed, (std::vector<std::string>{"Player", "  TopBody", "  Camera [inactive]"}));
  printed.clear();
  EXPECT_TRUE(console.execute("tree Player hidden"));
  // The hidden node shows two levels down, indented by two spaces for each level.
  EXPECT_EQ(printed, (std::vector<std::string>{"Player", "  TopBody", "    ColliderToCheckObjects [hidden]",
                                               "  Camera [inactive]"}));
  // Copies keep the flag.
  Node* copy = world.instantiate(*player);
  EXPECT_TRUE(copy->transform().find("TopBody/ColliderToCheckObjects")->node().hiddenInHierarchy());
  EXPECT_FALSE(console.execute("tree Nobody"));
}

}  // namespace
