// The hands on a held weapon: which parent each IK marker takes, and the goal and hint weights.
#include <gtest/gtest.h>

#include "common/Helper.h"
#include "engine/anim/AnimController.h"
#include "support/framework/ShooterScene.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Limb;
using engine::Node;

// The tests call Helper::HandsIK directly through run() and read the outcome from two places: the
// parents of the hand markers, and the goals, hints and weights stored in anim.
class HandsIK : public testing_support::ShooterTest {
 protected:
  HandsIK() {
    w = takeFirst(weaponTemplate("Rifle"));
    Node* weapon = &w->node();
    // Both markers start under the weapon, so a pin shows up as a changed parent and a refused pin
    // leaves them here.
    left = world.createNode("Left Hand Object", weapon);
    right = world.createNode("Right Hand Object", weapon);
    right->transform().setPosition({0.2f, 1.3f, 0.4f});
    leftParent = world.createNode("Left Parent", player);
    rightParent = world.createNode("Right Parent", player);
    w->IkObjects.LeftElbowObject = world.createNode("Left Elbow Object", weapon);
    w->IkObjects.RightElbowObject = world.createNode("Right Elbow Object", weapon);
    w->IkObjects.LeftElbowObject->transform().setPosition({-0.3f, 1.1f, 0});
    controller->TypeOfCamera = CharacterHelper::CameraType::FirstPerson;
  }
  void run(float value, bool pin = true) {
    Helper::HandsIK(*controller, *w, *inventory, left, right, leftParent, rightParent, value, pin);
  }
  WC* w = nullptr;
  Node *left = nullptr, *right = nullptr, *leftParent = nullptr, *rightParent = nullptr;
};

TEST_F(HandsIK, ATwoHandedWeaponPinsTheLeftHandToTheRightAndAOneHandedOneDoesNot) {
  run(1);
  EXPECT_EQ(right->parent(), rightParent);
  EXPECT_EQ(left->parent(), right);
  EXPECT_FLOAT_EQ(anim->ikPositionWeight(Limb::RightHand), 1);
  EXPECT_EQ(anim->ikPosition(Limb::RightHand), right->transform().position());
  // The left marker still hangs under the right one from the first run, so this also checks that
  // it is moved back out to its own parent.
  w->numberOfUsedHands = 1;
  run(1);
  EXPECT_EQ(left->parent(), leftParent);
  w->numberOfUsedHands = 2;
  run(1, false);
  EXPECT_EQ(left->parent(), leftParent);
}

TEST_F(HandsIK, APumpingShotgunLetsTheLeftHandGo) {
  w->isShotgun = true;
  // The attack state has to be playing when run() is called, and the frame in between lets the
  // animator step with it first.
  anim->play("Attack", 1);
  frames(1);
  run(1);
  EXPECT_EQ(left->parent(), leftParent);
}

TEST_F(HandsIK, HandsStillMovingOrAPartWeightDoNotReparent) {
  // A part weight is still written to the goals as it is; only the change of parent waits for the
  // full weight of 1.
  run(0.5f);
  EXPECT_NE(right->parent(), rightParent);
  EXPECT_FLOAT_EQ(anim->ikPositionWeight(Limb::LeftHand), 0.5f);
  EXPECT_FLOAT_EQ(anim->ikRotationWeight(Limb::LeftHand), 0.5f);
  w->setHandsPositionsAim = false;
  run(1);
  EXPECT_NE(right->parent(), rightParent);
  // Third person waits for the weapon to be taken.
  w->setHandsPositionsAim = true;
  controller->TypeOfCamera = CharacterHelper::CameraType::ThirdPerson;
  anim->setBool("HasWeaponTaken", false);
  run(1);
  EXPECT_NE(right->parent(), rightParent);
}

TEST_F(HandsIK, ANegativeValueTouchesOnlyTheElbows) {
  w->CanUseElbowIK = true;
  w->CurrentWeaponInfo[0].disableElbowIK = false;
  run(0.5f);
  EXPECT_FLOAT_EQ(anim->ikHintWeight(engine::IKHint::LeftElbow), 0.5f);
  EXPECT_FLOAT_EQ(anim->ikHintWeight(engine::IKHint::RightElbow), 0.5f);
  // run(0.5f) left 0.5 here. Zeroing it by hand makes any write by run(-1) visible.
  anim->setIKPositionWeight(Limb::RightHand, 0);
  run(-1);
  EXPECT_EQ(anim->ikHintPosition(engine::IKHint::LeftElbow), w->IkObjects.LeftElbowObject->transform().position());
  EXPECT_FLOAT_EQ(anim->ikPositionWeight(Limb::RightHand), 0);
  EXPECT_NE(right->parent(), rightParent);
  // Settings that switch the elbows off leave the hints alone.
  w->CurrentWeaponInfo[0].disableElbowIK = true;
  // Set to 0 for the same reason: run(1) would raise it if the disabled elbows were still handled.
  anim->setIKHintWeight(engine::IKHint::LeftElbow, 0);
  run(1);
  EXPECT_FLOAT_EQ(anim->ikHintWeight(engine::IKHint::LeftElbow), 0);
}

}  // namespace
