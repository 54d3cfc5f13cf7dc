// Bones that carry only looks, posed when the scene is looked at (drawn, hashed, read by the
// console) or its tree changes, and bones that carry more, posed at every update.
#include <gtest/gtest.h>

#include "AnimTestKit.h"
#include "engine/core/Console.h"
#include "engine/render/Renderer.h"
#include "engine/replay/StateDigest.h"
#include "engine/store/KeyValueStore.h"

using namespace engine;
using namespace animtest;

namespace {

using PosesOnDemand = testing_support::WorldTest;

GraphRef turning() {
  auto g = std::make_shared<AnimGraph>("turning");
  g->addLayer("Base");
  g->addState(0, "Turn", turnClip("turn", 1.0f, true, "Bone", 90.0f));
  return g;
}

// An actor whose bone and tip carry a mesh each, as a creature's do.
Actor lookingActor(World& w, GraphRef g, const std::string& name, bool onDemand) {
  Actor a = makeActor(w, std::move(g), name);
  a.bone->add<MeshRenderer>();
  a.tip->add<MeshRenderer>();
  a.anim->poseOnDemand = onDemand;
  return a;
}

void expectSamePose(const Node& a, const Node& b) {
  const Quaternion &ra = a.transform().localRotation(), &rb = b.transform().localRotation();
  EXPECT_EQ(ra.x, rb.x);
  EXPECT_EQ(ra.y, rb.y);
  EXPECT_EQ(ra.z, rb.z);
  EXPECT_EQ(ra.w, rb.w);
}

TEST_F(PosesOnDemand, LooksWaitUntilTheSceneIsLookedAtThenPoseAsEveryUpdateWould) {
  GraphRef g = turning();
  Actor lazy = lookingActor(world, g, "Lazy", true);
  Actor eager = lookingActor(world, g, "Eager", false);
  frames(20);
  EXPECT_NEAR(localYaw(*eager.bone), 30.0f, 1.0f);
  EXPECT_NEAR(localYaw(*lazy.bone), 0.0f, 1e-4f) << "nothing looked at the scene yet";
  world.settle();
  expectSamePose(*lazy.bone, *eager.bone);
  frames(7);
  world.settle();
  expectSamePose(*lazy.bone, *eager.bone);
}

TEST_F(PosesOnDemand, ABoneWithMoreThanLooksOnOrBelowItIsPosedAtEveryUpdate) {
  GraphRef g = turning();
  Actor scripted = lookingActor(world, g, "Scripted", true);
  scripted.tip->add<EventRecorder>();
  Actor eager = lookingActor(world, g, "Eager", false);
  frames(20);
  expectSamePose(*scripted.bone, *eager.bone);

  // Gaining a component later: the change of the tree poses the bone first, and from the
  // next update on it keeps up by itself.
  Actor later = lookingActor(world, g, "Later", true);
  Actor twin = lookingActor(world, g, "Twin", false);
  frames(10);
  EXPECT_NEAR(localYaw(*later.bone), 0.0f, 1e-4f);
  Node* holder = world.createNode("Holder", later.tip);
  expectSamePose(*later.bone, *twin.bone);
  holder->add<EventRecorder>();
  frames(5);
  expectSamePose(*later.bone, *twin.bone);
}

TEST_F(PosesOnDemand, EachBoneGoesByWhatSitsOnItsOwnBranch) {
  // Three animated bones: one with a script three levels below it (under a node no clip
  // moves), one with only meshes below it, and a bone of the rig that lives outside the object.
  auto c = std::make_shared<AnimClip>("turns", 1.0f, true);
  for (const char* b : {"Bone", "Other", "Head"}) {
    c->addRotationKey(b, 0.0f, Quaternion::identity());
    c->addRotationKey(b, 1.0f, Quaternion::angleAxis(90.0f, Vector3::up()));
  }
  auto g = std::make_shared<AnimGraph>("branches");
  g->addLayer("Base");
  g->addState(0, "Turn", c);
  for (bool scriptedHead : {false, true}) {
    SCOPED_TRACE(scriptedHead ? "the outside bone carries a script" : "the outside bone carries a mesh");
    Actor a = lookingActor(world, g, scriptedHead ? "Scripted" : "Plain", true);
    Node* holder = world.createNode("Holder", a.tip);
    holder->add<MeshRenderer>();
    world.createNode("Deep", holder)->add<EventRecorder>();
    Node* other = world.createNode("Other", a.root);
    world.createNode("Skin", other)->add<MeshRenderer>();
    Node* head = world.createNode("Head");
    if (scriptedHead)
      head->add<EventRecorder>();
    else
      head->add<MeshRenderer>();
    a.anim->setBone(Bone::Head, head);
    frames(20);
    EXPECT_NEAR(localYaw(*a.bone), 30.0f, 1.0f) << "a script below it";
    EXPECT_NEAR(localYaw(*other), 0.0f, 1e-4f) << "only meshes below it";
    EXPECT_NEAR(localYaw(*head), scriptedHead ? 30.0f : 0.0f, scriptedHead ? 1.0f : 1e-4f);
    world.settle();
    EXPECT_NEAR(localYaw(*other), 30.0f, 1.0f);
    EXPECT_NEAR(localYaw(*head), 30.0f, 1.0f);
  }
}

TEST_F(PosesOnDemand, TheDigestAndTheConsoleSeeTheSamePoseAsAlwaysPosedBones) {
  auto digestAfter = [](bool onDemand, int frameCount) {
    World w;
    w.store().openInMemory();
    lookingActor(w, turning(), "Creature", onDemand);
    for (int i = 0; i < frameCount; ++i) w.frame(1.0f / 60.0f);
    return StateDigest::of(w).hash;
  };
  EXPECT_EQ(digestAfter(true, 23), digestAfter(false, 23));

  Actor lazy = lookingActor(world, turning(), "Lazy", true);
  frames(12);
  Console console(world, [] {});
  console.execute("get Lazy/Bone Transform localRotation");
  EXPECT_NEAR(localYaw(*lazy.bone), 18.0f, 1.0f);
}

TEST_F(PosesOnDemand, HumanoidRigsAndIKPassesAreAlwaysPosed) {
  auto g = std::make_shared<AnimGraph>("ik");
  g->addLayer("Base", 1.0f, {}, true);
  g->addState(0, "Turn", turnClip("turn", 1.0f, true, "Bone", 90.0f));
  Actor withIK = lookingActor(world, g, "WithIK", true);
  frames(20);
  EXPECT_NEAR(localYaw(*withIK.bone), 30.0f, 1.0f);
}

}  // namespace
