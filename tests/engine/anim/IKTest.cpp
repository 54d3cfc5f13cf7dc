// Inverse kinematics: the two-bone solver, goals and hints set from the IK callback, look-at and
// bone overrides.
#include <gtest/gtest.h>

#include "AnimTestKit.h"
#include "engine/anim/LimbSolver.h"

using namespace engine;
using namespace animtest;

namespace {

using IK = testing_support::WorldTest;

// An upper bone at the origin with 1 m bones hanging down, slightly bent forward at the middle.
struct Chain {
  Node *upper, *middle, *end;
};
// Each joint hangs one unit below its parent, so the chain reaches 2 m from the origin.
Chain chain(World& w) {
  Chain c;
  c.upper = w.createNode("Upper");
  c.middle = w.createNode("Middle", c.upper);
  c.middle->transform().setLocalPosition({0, -1, 0});
  c.middle->transform().setLocalRotation(Quaternion::angleAxis(-10, Vector3::right()));
  c.end = w.createNode("End", c.middle);
  c.end->transform().setLocalPosition({0, -1, 0});
  return c;
}

TEST_F(IK, TwoBonesReachEveryGoalWithinTheirLength) {
  // These goals all lie inside the 2 m reach, from about 0.41 m for the last one, which needs a
  // sharp fold, to about 1.94 m for the fourth, which is nearly straight.
  const Vector3 goals[] = {{0, -1.5f, 0}, {1, -1, 0.5f}, {0.3f, 0.2f, 1.2f}, {-1.2f, -1.4f, -0.6f}, {0, -0.4f, 0.1f}};
  for (const Vector3& goal : goals) {
    // A fresh chain for each goal, so that no solve starts from the pose the previous one left.
    world.clear();
    Chain c = chain(world);
    ik::solveTwoBone(c.upper->transform(), c.middle->transform(), c.end->transform(), goal, nullptr, 0, Vector3::right());
    EXPECT_LT(Vector3::distance(c.end->transform().position(), goal), 1e-3f) << toString(goal);
    // The bone lengths are checked as well, because moving the joints instead of rotating them
    // would also bring the end to the goal.
    EXPECT_NEAR(Vector3::distance(c.upper->transform().position(), c.middle->transform().position()), 1.0f, 1e-4f);
    EXPECT_NEAR(Vector3::distance(c.middle->transform().position(), c.end->transform().position()), 1.0f, 1e-4f);
  }
}

TEST_F(IK, AnUnreachableGoalStretchesTheLimbStraightTowardsIt) {
  const Vector3 goals[] = {{0, -5, 0}, {3, 0, 3}, {0, 2.5f, -0.5f}};
  for (const Vector3& goal : goals) {
    world.clear();
    Chain c = chain(world);
    ik::solveTwoBone(c.upper->transform(), c.middle->transform(), c.end->transform(), goal, nullptr, 0, Vector3::right());
    // The upper joint sits at the origin, so the goal's direction is also the limb's: for (0, -5,
    // 0) the middle belongs at (0, -1, 0) and the end at (0, -2, 0).
    Vector3 dir = goal.normalized();
    EXPECT_LT(Vector3::distance(c.end->transform().position(), dir * 2.0f), 1e-3f) << toString(goal);
    EXPECT_LT(Vector3::distance(c.middle->transform().position(), dir), 1e-3f) << "straight: " << toString(goal);
  }
}

TEST_F(IK, TheHintChoosesWhereTheMiddleJointPoints) {
  for (float side : {1.0f, -1.0f}) {
    world.clear();
    Chain c = chain(world);
    Vector3 hint{side * 2, -1, 0};
    ik::solveTwoBone(c.upper->transform(), c.middle->transform(), c.end->transform(), {0, -1.2f, 0}, &hint, 1.0f,
                     Vector3::right());
    EXPECT_LT(Vector3::distance(c.end->transform().position(), {0, -1.2f, 0}), 1e-3f);
    // With two 1 m bones and a goal 1.2 m away, the middle joint stands sqrt(1 - 0.6 * 0.6) = 0.8
    // m off the line to the goal, so 0.7 asks for nearly all of the bend to face the hint.
    EXPECT_GT(c.middle->transform().position().x * side, 0.7f) << "bent towards the hint on side " << side;
  }
}

// Sets the left hand's goal, a knee hint and the look-at during the IK pass of layer 0.
class Reacher : public Component {
  BR_COMPONENT(Reacher)
 public:
  Vector3 goal;
  float weight = 1.0f;
  Vector3 lookAt;
  std::vector<int> layers;
  bool bendIndex = false;
  void onIK(int layer) override {
    // Recorded before the early return, so layers shows every call, including ones for layers that
    // set no goals.
    layers.push_back(layer);
    if (layer != 0) return;
    auto* a = node().get<AnimController>();
    a->setIKPosition(Limb::LeftHand, goal);
    a->setIKPositionWeight(Limb::LeftHand, weight);
    a->setIKRotation(Limb::LeftHand, Quaternion::euler(0, 90, 0));
    a->setIKRotationWeight(Limb::LeftHand, 1.0f);
    a->setLookAtPosition(lookAt);
    a->setLookAtWeight(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    if (bendIndex) a->setBoneLocalRotation(Bone::Head, Quaternion::euler(0, 0, 30));
  }
};
BR_DESCRIBE(Reacher) {}

class HumanIK : public testing_support::WorldTest {
 protected:
  // Base and Weapon ask for IK and Upper does not; Weapon does so at weight 0. The states have no
  // clips, so the animated pose is the standing one from makeHumanoid and expected positions
  // follow from its offsets.
  HumanIK() {
    human = makeHumanoid(world);
    auto g = std::make_shared<AnimGraph>("human");
    g->addLayer("Base", 1.0f, {}, true);
    g->addLayer("Upper", 1.0f, {"Spine"}, false);
    g->addLayer("Weapon", 0.0f, {"Spine"}, true);
    g->addState(0, "Idle", nullptr);
    g->addState(1, "Idle", nullptr);
    g->addState(2, "Idle", nullptr);
    anim = human->add<AnimController>();
    anim->mapRigByName();
    anim->setGraph(g);
    reacher = human->add<Reacher>();
  }
  // Dereferences the mapped bone without a check, so the rig must have been mapped first and must
  // contain that bone.
  Node* bone(Bone b) { return &anim->boneTransform(b)->node(); }
  Node* human;
  AnimController* anim;
  Reacher* reacher;
};

TEST_F(HumanIK, GoalsSetInTheCallbackAreSolvedAndWrittenToTheBones) {
  ASSERT_TRUE(anim->isHuman());
  Vector3 shoulder = bone(Bone::LeftUpperArm)->transform().position();
  // The offset is about 0.42 m long, within the arm's 0.6 m, so the hand can reach the goal
  // exactly.
  reacher->goal = shoulder + Vector3{0.1f, -0.2f, 0.35f};
  frames(2);
  EXPECT_LT(Vector3::distance(bone(Bone::LeftHand)->transform().position(), reacher->goal), 1e-3f);
  EXPECT_EQ(bone(Bone::LeftHand)->transform().rotation(), Quaternion::euler(0, 90, 0));
  EXPECT_EQ(reacher->layers, (std::vector<int>{0, 0})) << "one pass a frame, with the first IK layer's index";

  // Half the weight: half way from where the animation put the hand.
  Vector3 rest = shoulder + Vector3{0, -0.6f, 0};
  reacher->weight = 0.5f;
  // The arm hangs 0.6 m below the shoulder at rest, so half way to the goal is the shoulder plus
  // (0.05, -0.4, 0.175), which is again within reach.
  frames(1);
  EXPECT_LT(Vector3::distance(bone(Bone::LeftHand)->transform().position(), (rest + reacher->goal) * 0.5f), 1e-3f);
}

// Bends a bone by multiplying a rotation onto it in the IK pass, as the hand poses do:
// onto the bone's current rotation, or onto this frame's animated one.
class Bender : public Component {
  BR_COMPONENT(Bender)
 public:
  bool fromAnimated = false;
  void onIK(int) override {
    auto* a = node().get<AnimController>();
    Transform* t = a->boneTransform(Bone::RightFoot);
    // Building on the current rotation gives a single bend because the bone is back in its
    // animated pose when the pass begins; otherwise each frame would add another 10 degrees.
    Quaternion base = fromAnimated ? a->animatedLocalRotation(Bone::RightFoot) : t->localRotation();
    Quaternion bent = base * Quaternion::euler(0, 0, 10);
    t->setLocalRotation(bent);
    // The controller gets the same rotation as an override, so both places hold one value.
    a->setBoneLocalRotation(Bone::RightFoot, bent);
  }
};
BR_DESCRIBE(Bender) {}

TEST_F(HumanIK, ABendIsAppliedOnceAFrameHoweverManyLayersAskForIK) {
  reacher->weight = 0.0f;
  reacher->goal = bone(Bone::LeftHand)->transform().position();
  auto* bender = human->add<Bender>();
  Quaternion rest = bone(Bone::RightFoot)->transform().localRotation();
  // One bend per frame without pile-up leaves 10 degrees. Adding up over the two frames would give
  // 20, and over both layers as well, 40.
  frames(2);
  // Two layers ask for IK (Base and Weapon); the bend still lands once on the animated pose.
  EXPECT_EQ(bone(Bone::RightFoot)->transform().localRotation(), rest * Quaternion::euler(0, 0, 10));
  EXPECT_EQ(anim->animatedLocalRotation(Bone::RightFoot), rest) << "what the animation gave, not the bend";
  bender->fromAnimated = true;
  frames(3);
  EXPECT_EQ(bone(Bone::RightFoot)->transform().localRotation(), rest * Quaternion::euler(0, 0, 10));
}

TEST_F(HumanIK, LookAtTurnsTheHeadAndOverridesAreWrittenLast) {
  reacher->goal = bone(Bone::LeftHand)->transform().position();
  reacher->weight = 0.0f;
  Vector3 head = bone(Bone::Head)->transform().position();
  // The target is level with the head and equally far along x and z, so the head should face (1,
  // 0, 1), a 45 degree turn.
  reacher->lookAt = head + Vector3{3, 0, 3};
  frames(1);
  Vector3 fwd = bone(Bone::Head)->transform().forward();
  EXPECT_NEAR(Vector3::angle(fwd, {1, 0, 1}), 0.0f, 0.5f);
  reacher->bendIndex = true;
  frames(1);
  // Look-at still has full weight in this frame, so finding exactly the 30 degree roll shows that
  // the override replaces its result instead of adding to it.
  EXPECT_EQ(bone(Bone::Head)->transform().localRotation(), Quaternion::euler(0, 0, 30));
  // The next update starts from the animated pose again: nothing piles up.
  reacher->bendIndex = false;
  frames(1);
  EXPECT_NEAR(Vector3::angle(bone(Bone::Head)->transform().forward(), {1, 0, 1}), 0.0f, 0.5f);
}

TEST_F(HumanIK, TheFootGoalStartsEachPassWhereTheAnimationPutTheFoot) {
  frames(1);
  Vector3 foot = bone(Bone::RightFoot)->transform().position();
  // Runs one more pass without a frame. Reacher sets values for the left hand alone, so the right
  // foot's goal, weight and knee hint still hold what the pass began with.
  anim->runIK();
  EXPECT_EQ(anim->ikPosition(Limb::RightFoot), foot);
  EXPECT_FLOAT_EQ(anim->ikPositionWeight(Limb::RightFoot), 0.0f);
  EXPECT_EQ(anim->ikHintPosition(IKHint::RightKnee), bone(Bone::RightLowerLeg)->transform().position());
  EXPECT_EQ(anim->bodyPosition(), bone(Bone::Hips)->transform().position());
}

}  // namespace
