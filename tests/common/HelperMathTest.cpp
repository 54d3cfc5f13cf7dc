/*
 * Checks Helper's small calculations: angles, arrival tests, interpolation, bit reading, area
 * colours, random picks and name clean-up. Most tests run a table of inputs and expected results
 * through a single function and print the failing input. Tests that need a node or random draws
 * use the WorldTest fixture, the others are free-standing. Several functions take arguments by
 * reference and write to them, so those tests check the variables after the call as well as the
 * returned value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "common/Helper.h"
#include "engine/core/World.h"
#include "support/TestWorld.h"

using Brantwell::QFX::Scripts::Helper;
using engine::Vector2;
using engine::Vector3;

namespace {

struct ClampCase {
  float angle, min, max, expected;
};

// The limits are applied after whole turns are taken off. 725 goes to 365 and then 5, which lies
// within -90 to 90; clamping first would have given 90.
TEST(HelperAngles, ClampAngleWrapsOnceIntoRangeThenClamps) {
  const ClampCase cases[] = {
      {725, -90, 90, 5},      // wraps to 5
      {-725, -90, 90, -5},    // wraps to -5
      {720, -400, 400, 360},  // stops wrapping as soon as it lies in [-360, 360]
      {-360, -400, 400, -360},
      {100, -90, 90, 90},
      {-100, -90, 90, -90},
      {45, 0, 30, 30},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(Helper::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle << " in [" << c.min << ", " << c.max << "]";
}

TEST(HelperAngles, ClampAngleOfHugeValuesEndsInsideTheLimits) {
  // At this size a float cannot represent a change of 360, so subtracting turns one by one would
  // never bring the value down. The call has to return, and the result has to respect the limits.
  float r = Helper::ClampAngle(1.0e30f, -90, 90);
  EXPECT_GE(r, -90.0f);
  EXPECT_LE(r, 90.0f);
}

// -30 becomes 30, but -50 becomes -50 + 360 = 310, so the treatment changes somewhere between
// these two inputs. Angles above 360 are not wrapped: 400 stays 400.
TEST(HelperAngles, ConvertAngleFoldsSmallNegativeAnglesToTheirMagnitude) {
  const std::pair<float, float> cases[] = {{-30, 30}, {-50, 310}, {-100, 260}, {45, 45}, {0, 0}, {-1, 1}, {400, 400}};
  for (auto [in, out] : cases) EXPECT_FLOAT_EQ(Helper::ConvertAngle(in), out) << in;
}

TEST(HelperAngles, AngleBetweenTwoDirectionsIsTheSignedYawTurn) {
  // A zero vector has no direction, so the turn is defined as 0 on either side.
  EXPECT_FLOAT_EQ(Helper::AngleBetween(Vector3::zero(), Vector3::right()), 0);
  EXPECT_FLOAT_EQ(Helper::AngleBetween(Vector3::forward(), Vector3::zero()), 0);
  EXPECT_NEAR(Helper::AngleBetween(Vector3::forward(), Vector3::right()), 90, 1e-3);
  EXPECT_NEAR(Helper::AngleBetween(Vector3::right(), Vector3::forward()), -90, 1e-3);
  EXPECT_NEAR(Helper::AngleBetween(Vector3::forward(), Vector3::back()), 180, 1e-3);
  // Height does not matter, only the turn about the vertical axis.
  EXPECT_NEAR(Helper::AngleBetween(Vector3(0, 5, 1), Vector3(-1, -3, 0)), -90, 1e-3);
}

class HelperWorldTest : public testing_support::WorldTest {};

TEST_F(HelperWorldTest, AngleBetweenDirectionAndObjectGivesPitchAndYawTurns) {
  auto* obj = world.createNode("Target");
  obj->transform().setEulerAngles({350, 30, 0});  // pitch reads as -10
  // Looking 45 degrees down along forward.
  Vector2 a = Helper::AngleBetween(Vector3(0, -1, 1), obj);
  // Each component is the object's angle minus the direction's. Looking down counts as positive
  // pitch, so x is -10 - 45 = -55, and y is 30 - 0 = 30.
  EXPECT_NEAR(a.x, -55, 1e-3);
  EXPECT_NEAR(a.y, 30, 1e-3);
  EXPECT_EQ(Helper::AngleBetween(Vector3::forward(), static_cast<const engine::Node*>(nullptr)), Vector2::zero());
}

// The string argument tells this overload from the one taking two directions; here the second
// vector holds Euler angles. Right has a yaw of 90, so the first result is 45 - 90 = -45. In the
// second, 270 is the same heading as -90.
TEST(HelperAngles, AngleBetweenDirectionAndEulerAnglesUsesOnlyTheYaw) {
  EXPECT_NEAR(Helper::AngleBetween(Vector3::right(), Vector3(80, 45, 10), ""), -45, 1e-3);
  EXPECT_NEAR(Helper::AngleBetween(Vector3::forward(), Vector3(0, 270, 0), "ignored"), -90, 1e-3);
}

TEST(HelperNumbers, IsBetweenIsClosedAndOrderFree) {
  struct Case {
    double v, a, b;
    bool in;
  };
  const Case cases[] = {{5, 0, 10, true},   {5, 10, 0, true},   {0, 0, 10, true},  {10, 10, 0, true},
                        {-0.1, 0, 10, false}, {10.5, 10, 0, false}, {3, 3, 3, true}, {2.9, 3, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(Helper::IsBetween(c.v, c.a, c.b), c.in) << c.v << " " << c.a << " " << c.b;
}

TEST(HelperArrival, ReachedPositionAndRotationNeedsEveryDifferenceStrictlyBelowTheLimit) {
  Vector3 p(1, 2, 3), e(10, 20, 30);
  EXPECT_TRUE(Helper::ReachedPositionAndRotation(p, p + Vector3(0.19f, -0.19f, 0.1f), e, e + Vector3(-0.1f, 0.19f, 0)));
  // Puts one component at a time exactly on the limit of 0.2 and leaves the other five at zero.
  // Indices 0 to 2 are the position, 3 to 5 the rotation.
  for (int i = 0; i < 6; ++i) {
    Vector3 dp, de;
    if (i < 3) dp[i] = 0.2f; else de[i - 3] = 0.2f;
    EXPECT_FALSE(Helper::ReachedPositionAndRotation(Vector3::zero(), dp, Vector3::zero(), de)) << "component " << i;
  }
  // No wrap-around: 359 and 1 are far apart here.
  EXPECT_FALSE(Helper::ReachedPositionAndRotation(p, p, Vector3(359, 0, 0), Vector3(1, 0, 0)));
}

TEST(HelperArrival, ReachedPositionWithOwnDelta) {
  EXPECT_TRUE(Helper::ReachedPositionAndRotation(Vector3(0, 0, 0), Vector3(0.4f, -0.4f, 0.4f), 0.5f));
  EXPECT_FALSE(Helper::ReachedPositionAndRotation(Vector3(0, 0, 0), Vector3(0, 0, 0.5f), 0.5f));
  // The comparison is strict, so a delta of 0 fails even for identical positions.
  EXPECT_FALSE(Helper::ReachedPositionAndRotation(Vector3(0, 0, 0), Vector3(0, 0, 0), 0.0f));
}

// The current position and angles are passed by reference and overwritten with the target on
// success, so the failed call must come first and leave them as they were for the second one.
TEST(HelperArrival, AccurateArrivalWrapsAnglesAndSnapsOnlyOnSuccess) {
  Vector3 pos(0, 0, 0), ang(359, 1, 10);
  const Vector3 targetPos(0.05f, 0, 0), targetAng(1, 359, 10);
  // 359 vs 1 and 1 vs 359 are both 2 degrees apart: not below 2.
  EXPECT_FALSE(Helper::ReachedPositionAndRotationAccurate(pos, targetPos, ang, targetAng, 2.0f, 0.1f));
  EXPECT_EQ(pos, Vector3(0, 0, 0));
  EXPECT_EQ(ang, Vector3(359, 1, 10));
  ASSERT_TRUE(Helper::ReachedPositionAndRotationAccurate(pos, targetPos, ang, targetAng, 2.5f, 0.1f));
  EXPECT_EQ(pos.x, targetPos.x);
  EXPECT_EQ(ang.x, targetAng.x);
  EXPECT_EQ(ang.y, targetAng.y);
  // A position miss changes nothing either.
  Vector3 p2(0, 0, 0), a2(0, 0, 0);
  // The angles match, but the distance of 0.1 equals the limit and so does not pass.
  EXPECT_FALSE(Helper::ReachedPositionAndRotationAccurate(p2, Vector3(0, 0.1f, 0), a2, Vector3(0, 0, 0), 5, 0.1f));
  EXPECT_EQ(p2, Vector3(0, 0, 0));
}

TEST(HelperNumbers, MoveObjInNewPositionLerpsWithClampedFactor) {
  Vector3 a(0, 0, 0), b(10, -2, 4);
  EXPECT_EQ(Helper::MoveObjInNewPosition(a, b, 0.5f), Vector3(5, -1, 2));
  EXPECT_EQ(Helper::MoveObjInNewPosition(a, b, 3.0f), b);
  EXPECT_EQ(Helper::MoveObjInNewPosition(a, b, -1.0f), a);
}

TEST(HelperNumbers, DegreesAndRadiansToUnitVectors) {
  Vector2 r = Helper::RadianToVector2(engine::kPi);
  EXPECT_NEAR(r.x, -1, 1e-6);
  EXPECT_NEAR(r.y, 0, 1e-6);
  Vector2 d = Helper::DegreeToVector2(90);
  EXPECT_NEAR(d.x, 0, 1e-6);
  EXPECT_NEAR(d.y, 1, 1e-6);
}

// Index 32 reads bit 0 and 33 reads bit 1. That is why 2 gives 1 at index 33 but 0 at index 32.
TEST(HelperNumbers, BitReadsOneBitWithTheIndexTakenModulo32) {
  struct Case {
    int a, b, bit;
  };
  const Case cases[] = {{5, 0, 1}, {5, 1, 0}, {5, 2, 1}, {-1, 30, 1}, {1 << 30, 30, 1}, {1, 32, 1}, {2, 33, 1}, {2, 32, 0}};
  for (const auto& c : cases) EXPECT_EQ(Helper::Bit(c.a, c.b), c.bit) << c.a << " bit " << c.b;
}

// Each channel is q times one plus the value of its two bits. For input 1, blue gets 1 + 2 = 3
// steps while red and green stay at 1; for 63 all three reach 4 steps, or 252/255. Input 0 is a
// special case with a fixed colour.
TEST(HelperNumbers, AreaColoursComeFromTheLowSixBits) {
  EXPECT_EQ(Helper::GetAreaColor(0), engine::Color(0, 0.75f, 1, 0.5f));
  const float q = 63.0f / 255.0f;
  EXPECT_EQ(Helper::GetAreaColor(1), engine::Color(q, q, 3 * q, 0.5f));    // bit 0 -> blue x2
  EXPECT_EQ(Helper::GetAreaColor(2), engine::Color(3 * q, q, q, 0.5f));    // bit 1 -> red x2
  EXPECT_EQ(Helper::GetAreaColor(8), engine::Color(q, 2 * q, q, 0.5f));    // bit 3 -> green
  EXPECT_EQ(Helper::GetAreaColor(63), engine::Color(4 * q, 4 * q, 4 * q, 0.5f));
}

TEST_F(HelperWorldTest, GetRandomIndexNeverRepeatsTheLastIndex) {
  for (int i = 0; i < 20; ++i) {
    // 7 lies outside a range of one choice, so the single valid index must come back whatever the
    // variable held before.
    int index = i % 3 == 0 ? 0 : 7;
    EXPECT_EQ(Helper::GetRandomIndex(index, 1), 0);
    EXPECT_EQ(index, 0);
    int last = 1;
    EXPECT_EQ(Helper::GetRandomIndex(last, 2), 0) << "with two choices and index 1 it is always 0";
    EXPECT_EQ(last, 0);
  }
  // -1 matches no index, so the first draw is free. Each later draw has to differ from the one
  // before it, and 300 draws over four values make it practically certain that all of them turn
  // up.
  int index = -1;
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) {
    int before = index;
    int r = Helper::GetRandomIndex(index, 4);
    EXPECT_NE(r, before);
    EXPECT_EQ(r, index);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 4);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST_F(HelperWorldTest, GenerateRandomStringDrawsFromLowercaseLettersAndDigits) {
  EXPECT_EQ(Helper::GenerateRandomString(0), "");
  EXPECT_EQ(Helper::GenerateRandomString(-3), "");
  std::string id = Helper::GenerateRandomString(20);
  EXPECT_EQ(id.size(), 20u);
  EXPECT_NE(id, Helper::GenerateRandomString(20));
  // About 100 draws for each of the 36 characters, so that one staying absent by chance is next to
  // impossible. The set sorts them, which puts digits before letters.
  std::string many = Helper::GenerateRandomString(3600);
  std::set<char> used(many.begin(), many.end());
  EXPECT_EQ(std::string(used.begin(), used.end()), "0123456789abcdefghijklmnopqrstuvwxyz");
}

// The marker is removed wherever it stands, not just at the end. Nothing else is trimmed: the
// space before it stays, and so does a marker without its closing bracket.
TEST(HelperNames, CorrectNameRemovesEveryCloneSuffix) {
  const std::pair<const char*, const char*> cases[] = {
      {"Rifle(Clone)(Clone)", "Rifle"}, {"Rifle", "Rifle"},          {"Rifle(Clone)", "Rifle"},
      {"(Clone)Rifle (Clone)", "Rifle "}, {"", ""}, {"Rifle(Clone", "Rifle(Clone"}};
  for (auto [in, out] : cases) EXPECT_EQ(Helper::CorrectName(in), out) << in;
}

TEST(HelperNames, ButtonsStatusIsAllTrue) {
  auto s = Helper::ButtonsStatus(17);
  ASSERT_EQ(s.size(), 17u);
  for (bool b : s) EXPECT_TRUE(b);
  EXPECT_TRUE(Helper::ButtonsStatus(0).empty());
  EXPECT_TRUE(Helper::ButtonsStatus(-2).empty());
}

}  // namespace
