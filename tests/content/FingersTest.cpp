// The fingers' bends on the humanoid: per hand and axis from the weapon's settings, built on the
// animated pose so a bend held every frame stays the same bend.
#include <gtest/gtest.h>

#include "common/Helper.h"
#include "content/actors/Humanoid.h"
#include "engine/anim/AnimController.h"
#include "engine/anim/Bones.h"
#include "support/TestWorld.h"
#include "weapons/WeaponsHelper.h"

namespace {

using namespace Brantwell::QFX::Scripts;
using engine::Bone;
using engine::Quaternion;
using engine::Vector3;

// The fixture builds one humanoid in the test world and runs two frames before a test body starts.
// Tests compare local(), the rotation a bone has now, with animatedLocalRotation(), the pose that
// bends are multiplied onto.
class Fingers : public testing_support::WorldTest {
 protected:
  Fingers() {
    engine::Node* body = content::buildHumanoid(world);
    anim = body->get<engine::AnimController>();
    frames(2);
  }
  Quaternion local(Bone b) const { return anim->boneTransform(b)->localRotation(); }
  // Compares by the angle between the two rotations, so rounding from chained products does not
  // fail a test.
  static bool same(const Quaternion& a, const Quaternion& b) { return Quaternion::angle(a, b) < 0.01f; }
  engine::AnimController* anim = nullptr;
};

TEST_F(Fingers, AWeaponBendsEachHandOnceHoweverOftenItIsBent) {
  WeaponsHelper::WeaponInfo info;
  info.FingersRightX = 20;
  info.FingersLeftX = 30;
  info.ThumbRightZ = 15;
  const Quaternion index = anim->animatedLocalRotation(Bone::RightIndex2);
  const Quaternion little = anim->animatedLocalRotation(Bone::LeftLittle3);
  const Quaternion thumb = anim->animatedLocalRotation(Bone::RightThumb1);
  // No frame runs between the passes. If a pass multiplied onto the bone's current rotation, the
  // index finger would end at 60 instead of 20.
  for (int pass = 0; pass < 3; ++pass) Helper::FingersRotate(info, *anim, "Weapon");
  EXPECT_TRUE(same(local(Bone::RightIndex2), index * Quaternion::angleAxis(20, Vector3::right())));
  EXPECT_TRUE(same(local(Bone::LeftLittle3), little * Quaternion::angleAxis(30, Vector3::right())));
  EXPECT_TRUE(same(local(Bone::RightThumb1), thumb * Quaternion::angleAxis(15, Vector3::forward())));
  // The three axes add up within a pass, x first.
  info.FingersRightY = 10;
  // info still holds the 20 about x, so this pass starts again from the animated pose and applies
  // 20, then 10. Rotations do not commute, so swapping the factors below would give another pose.
  Helper::FingersRotate(info, *anim, "Weapon");
  EXPECT_TRUE(same(local(Bone::RightIndex2),
                   index * Quaternion::angleAxis(20, Vector3::right()) * Quaternion::angleAxis(10, Vector3::up())));
}

TEST_F(Fingers, AGrenadeBendsOnlyTheLeftHandAndNullStraightensBoth) {
  WeaponsHelper::WeaponInfo info;
  info.FingersRightX = info.FingersLeftX = 40;
  // The right hand must stay as it is, so its current rotation is kept. The left hand is bent from
  // the animated pose, so that is its base.
  const Quaternion right = local(Bone::RightMiddle1), left = anim->animatedLocalRotation(Bone::LeftMiddle1);
  Helper::FingersRotate(info, *anim, "Grenade");
  EXPECT_TRUE(same(local(Bone::RightMiddle1), right));
  EXPECT_TRUE(same(local(Bone::LeftMiddle1), left * Quaternion::angleAxis(40, Vector3::right())));
  // info still asks for 40 on both hands, so the straight fingers come from the kind, not from
  // empty settings.
  Helper::FingersRotate(info, *anim, "Null");
  EXPECT_TRUE(same(local(Bone::LeftMiddle1), left));
  EXPECT_TRUE(same(local(Bone::RightMiddle1), anim->animatedLocalRotation(Bone::RightMiddle1)));
  const Quaternion before = local(Bone::LeftRing2);
  Helper::FingersRotate(info, *anim, "Sword");  // not a bend kind
  EXPECT_TRUE(same(local(Bone::LeftRing2), before));
}

TEST_F(Fingers, AnUnknownAxisBendsNothing) {
  const Quaternion before = anim->animatedLocalRotation(Bone::RightIndex1);
  // The angles are not zero, so the unchanged bone shows that the axis name was refused.
  Helper::RotateFingersByAxis("W", 30, 30, 30, 30, *anim, "Weapon");
  EXPECT_TRUE(same(local(Bone::RightIndex1), before));
}

}  // namespace
