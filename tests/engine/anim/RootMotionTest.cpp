// Root motion: handed to the component that takes it, else applied when asked, else dropped.
#include <gtest/gtest.h>

#include "AnimTestKit.h"

using namespace engine;
using namespace animtest;

namespace {

class RootMotion : public testing_support::WorldTest {
 protected:
  // Walks 2 m/s forward turning 90 degrees a second, for one-second loops.
  Actor walker() {
    auto clip = std::make_shared<AnimClip>("walk", 1.0f, true);
    clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
    clip->rootVelocity = {0, 0, 2};
    clip->rootTurnSpeed = 90.0f;
    auto g = std::make_shared<AnimGraph>("g");
    g->addLayer("Base");
    g->addState(0, "Walk", clip);
    g->addState(0, "Stand", nullptr);
    return makeActor(world, g);
  }
};

TEST_F(RootMotion, IsHandedToTheComponentThatTakesItInsteadOfMovingTheObject) {
  Actor a = walker();
  a.anim->applyRootMotion = true;
  a.root->transform().setEulerAngles({0, 90, 0});
  auto* taker = a.root->add<MotionTaker>();
  frames(30);  // half a second
  EXPECT_EQ(taker->calls, 30);
  EXPECT_NEAR(taker->turned, 45.0f, 0.1f);
  // Forward for this object is +x; the reported motion is in world space.
  EXPECT_NEAR(taker->moved.x, 1.0f, 1e-3f);
  EXPECT_NEAR(taker->moved.z, 0.0f, 1e-3f);
  EXPECT_EQ(a.root->transform().position(), Vector3::zero());
  EXPECT_NEAR(a.root->transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(RootMotion, MovesTheObjectOnlyWhenAskedTo) {
  Actor a = walker();
  frames(30);
  EXPECT_EQ(a.root->transform().position(), Vector3::zero()) << "off by default";
  a.anim->applyRootMotion = true;
  frames(60);
  // A quarter circle of radius 2/(pi/2): from the origin facing +z, ending facing +x.
  Vector3 p = a.root->transform().position();
  float r = 2.0f / (kPi / 2.0f);
  EXPECT_NEAR(p.x, r, 0.03f);
  EXPECT_NEAR(p.z, r, 0.03f);
  EXPECT_NEAR(a.root->transform().eulerAngles().y, 90.0f, 0.1f);
}

TEST_F(RootMotion, StandsStillAtTimeScaleZeroWhenOffAndInStatesWithoutMotion) {
  Actor a = walker();
  a.anim->applyRootMotion = true;
  world.time().timeScale = 0.0f;
  frames(30);
  EXPECT_EQ(a.root->transform().position(), Vector3::zero());
  world.time().timeScale = 1.0f;
  a.anim->setEnabled(false);
  frames(30);
  EXPECT_EQ(a.root->transform().position(), Vector3::zero());
  a.anim->setEnabled(true);
  a.anim->play("Stand");
  frames(30);
  EXPECT_EQ(a.root->transform().position(), Vector3::zero());
  EXPECT_EQ(a.anim->deltaPosition(), Vector3::zero());
}

TEST_F(RootMotion, AClipThatDoesNotLoopStopsMovingAtItsEnd) {
  auto clip = std::make_shared<AnimClip>("lunge", 0.5f, false);
  clip->addRotationKey("Bone", 0.0f, Quaternion::identity());
  clip->rootVelocity = {0, 0, 4};
  auto g = std::make_shared<AnimGraph>("g");
  g->addLayer("Base");
  g->addState(0, "Lunge", clip);
  Actor a = makeActor(world, g);
  a.anim->applyRootMotion = true;
  frames(90);
  EXPECT_NEAR(a.root->transform().position().z, 2.0f, 1e-3f);
}

}  // namespace
