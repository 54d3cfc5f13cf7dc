// Controllers over an object's life: reactivation, copies of templates, rebinding.
#include <gtest/gtest.h>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

using Lifecycle = testing_support::WorldTest;

// No transition leads out of Attack, so a controller that is in Fly again must have been
// restarted. The yaws tell the states apart too: Attack holds 90 degrees, Fly stays within 30.
GraphRef attackGraph() {
  auto g = std::make_shared<AnimGraph>("flyer");
  g->addBool("Atk");
  g->addBool("Dead");
  g->addLayer("Base");
  g->addState(0, "Fly", turnClip("fly", 1, true, "Bone", 30));
  g->addState(0, "Attack", holdClip("attack", 1, false, "Bone", 90));
  g->addTransition(0, "Fly", "Attack").when("Atk").duration(0);
  return g;
}

TEST_F(Lifecycle, AnObjectBroughtBackStartsFromTheDefaultStateAndValues) {
  Actor a = makeActor(world, attackGraph());
  a.anim->setBool("Atk", true);
  a.anim->setBool("Dead", true);
  frames(10);
  ASSERT_TRUE(a.anim->currentState(0).isName("Attack"));
  a.root->setActive(false);
  frames(5);
  a.root->setActive(true);
  // Checked before any frame, so the reset has to happen inside setActive. The frame that follows
  // would go straight to Attack if Atk had survived, as the transition has no duration.
  EXPECT_TRUE(a.anim->currentState(0).isName("Fly"));
  EXPECT_FALSE(a.anim->getBool("Atk"));
  EXPECT_FALSE(a.anim->getBool("Dead"));
  frames(1);
  EXPECT_TRUE(a.anim->currentState(0).isName("Fly"));
}

TEST_F(Lifecycle, CopiesOfATemplateAnimateTheirOwnBones) {
  Node* tmpl = world.createTemplate("Flyer");
  Node* bone = world.createNode("Bone", tmpl);
  auto* anim = tmpl->add<AnimController>();
  anim->setGraph(attackGraph());
  anim->setBone(Bone::Hips, bone);
  Node* copy1 = world.instantiate(*tmpl);
  Node* copy2 = world.instantiate(*tmpl);
  auto* a1 = copy1->get<AnimController>();
  auto* a2 = copy2->get<AnimController>();
  EXPECT_EQ(a1->boneTransform(Bone::Hips), &copy1->transform().find("Bone")->node().transform()) << "rig follows the copy";
  a1->setBool("Atk", true);
  frames(2);
  EXPECT_NEAR(localYaw(copy1->transform().find("Bone")->node()), 90.0f, 0.1f);
  // Two frames of Fly turn the bone by about 1 degree, while a parameter shared with the first
  // copy would put it at 90.
  EXPECT_LT(localYaw(copy2->transform().find("Bone")->node()), 5.0f);
  EXPECT_NEAR(localYaw(*bone), 0.0f, 1e-6f) << "the template never plays";
  EXPECT_TRUE(a2->currentState(0).isName("Fly"));
}

TEST_F(Lifecycle, RebindPicksUpNewBonesAndStartsOver) {
  Node* root = world.createNode("Late");
  auto* anim = root->add<AnimController>();
  anim->setGraph(attackGraph());
  frames(2);
  // The controller has already played two frames without a node of this name, so the clip had
  // nothing to turn until rebind looks again.
  Node* bone = world.createNode("Bone", root);
  anim->setBool("Atk", true);
  anim->rebind();
  EXPECT_FALSE(anim->getBool("Atk"));
  // Half a second of Fly at 30 degrees per second gives 15. Had Atk outlived the rebind, the bone
  // would stand at 90.
  frames(30);
  EXPECT_NEAR(localYaw(*bone), 15.0f, 0.5f) << "now animated";
}

}  // namespace
