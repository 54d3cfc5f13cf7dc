/*
 * Checks rotations, scalar helpers, vectors, matrices and colour conversions against known results
 * and bounds. Angles are in degrees, and a positive yaw of 90 carries +z onto +x. The tests share
 * no state, only expectNear for vectors; quaternions are compared through their own operator==,
 * which has to allow for rounding.
 */
#include <gtest/gtest.h>

#include "engine/math/Math.h"

using namespace engine;

namespace {
// The tolerance holds for each axis on its own, so two points can lie about 1.7 times eps apart
// and still pass.
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Quaternion, YawNinetyTurnsForwardOntoRight) {
  expectNear(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  expectNear(Quaternion::angleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right());
  // Pitch 90 tips forward down (left-handed, y up).
  expectNear(Quaternion::euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Quaternion, EulerRoundTripsIntoZeroTo360) {
  // Angles come back wrapped, not as they went in: -10 returns as 360 - 10 = 350, and 370 as 10.
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}},
      {{45, 180, 0}, {45, 180, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Vector3 e = Quaternion::euler(c.in).eulerAngles();
    expectNear(e, c.out, 2e-3f);
    // The near check alone would accept -0.001 where 0 is expected, so the ends of the range are
    // tested separately.
    EXPECT_GE(e.x, 0.0f);
    EXPECT_LT(e.y, 360.0f);
  }
}

TEST(Quaternion, EulerAppliesRollThenPitchThenYaw) {
  Quaternion q = Quaternion::euler(30, 60, 45);
  // The rightmost factor acts on a vector first, so this product rolls, then pitches, then yaws.
  // Swapping factors gives another rotation.
  Quaternion manual = Quaternion::angleAxis(60, Vector3::up()) * Quaternion::angleAxis(30, Vector3::right()) *
                      Quaternion::angleAxis(45, Vector3::forward());
  EXPECT_TRUE(q == manual);
}

TEST(Quaternion, LookRotationFromToAndRotateTowards) {
  Vector3 dir = Vector3(1, 0, 1).normalized();
  expectNear(Quaternion::lookRotation(dir) * Vector3::forward(), dir);
  // Looking along up leaves no side direction to derive from up and forward, as their cross
  // product is zero; forward must still land on target.
  expectNear(Quaternion::lookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
  // Opposite vectors fix no single axis, so any half turn that takes forward to back passes.
  Quaternion ft = Quaternion::fromToRotation(Vector3::forward(), Vector3::back());
  expectNear(ft * Vector3::forward(), Vector3::back());
  Quaternion a = Quaternion::identity(), b = Quaternion::euler(0, 90, 0);
  // The two rotations are 90 degrees apart: a step of 30 stops a third of the way, while a step of
  // 200 must end on b and not pass it.
  EXPECT_NEAR(Quaternion::angle(a, Quaternion::rotateTowards(a, b, 30)), 30.0f, 1e-2f);
  EXPECT_TRUE(Quaternion::rotateTowards(a, b, 200) == b);
  EXPECT_NEAR(Quaternion::angle(a, Quaternion::slerp(a, b, 0.5f)), 45.0f, 1e-2f);
  EXPECT_TRUE(Quaternion::inverse(b) * b == Quaternion::identity());
}

TEST(Scalars, AngleHelpers) {
  struct Case {
    float a, b, delta;
  } cases[] = {{10, 30, 20}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 540, 180}, {-90, 90, 180}};
  // The result is the shorter signed turn: 350 to 10 is -340 + 360 = 20. An exact half turn is
  // reported as +180, also for 0 to 540.
  for (auto c : cases) EXPECT_NEAR(mathf::deltaAngle(c.a, c.b), c.delta, 1e-4f) << c.a << "->" << c.b;
  EXPECT_FLOAT_EQ(mathf::repeat(370, 360), 10);
  EXPECT_FLOAT_EQ(mathf::repeat(-10, 360), 350);
  // Floats near 360 are about 3e-5 apart, so 360 - 1e-7 rounds to 360 itself, which the half-open
  // range must not return.
  EXPECT_GE(mathf::repeat(-1e-7f, 360), 0.0f);
  EXPECT_LT(mathf::repeat(-1e-7f, 360), 360.0f);
  EXPECT_FLOAT_EQ(mathf::lerp(0, 10, 2), 10);
  EXPECT_FLOAT_EQ(mathf::lerp(0, 10, -1), 0);
  EXPECT_FLOAT_EQ(mathf::moveTowards(0, 10, 3), 3);
  EXPECT_FLOAT_EQ(mathf::moveTowards(9, 10, 3), 10);
  EXPECT_TRUE(mathf::approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(mathf::approximately(1.0f, 1.001f));
}

TEST(Scalars, SmoothDampApproachesWithoutOvershoot) {
  float v = 0, x = 0;
  float prev = 0;
  for (int i = 0; i < 600; ++i) {
    // The velocity v is carried from call to call, so it has to live outside the loop and be
    // zeroed before a new run.
    x = mathf::smoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
    EXPECT_LE(x, 10.0f);
    EXPECT_GE(x, prev);
    prev = x;
  }
  EXPECT_NEAR(x, 10.0f, 1e-3f);
  // After one smooth time a critically damped spring has covered most of the way.
  v = 0;
  x = 0;
  for (int i = 0; i < 18; ++i) x = mathf::smoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
  EXPECT_GT(x, 5.0f);
  EXPECT_LT(x, 9.5f);
  float av = 0;
  float ang = 350;
  // The short way from 350 to 10 goes up through 360, so ang may settle near 370; deltaAngle
  // compares it without regard to full turns.
  for (int i = 0; i < 120; ++i) ang = mathf::smoothDampAngle(ang, 10, av, 0.1f, 1.0f / 60.0f);
  EXPECT_NEAR(mathf::deltaAngle(ang, 10), 0.0f, 1e-2f);
}

TEST(Vectors, EqualityToleranceAndHelpers) {
  EXPECT_TRUE(Vector3(1, 2, 3) == Vector3(1, 2, 3.000001f));
  EXPECT_FALSE(Vector3(1, 2, 3) == Vector3(1, 2, 3.001f));
  EXPECT_FLOAT_EQ(Vector3::angle(Vector3::forward(), Vector3::right()), 90);
  EXPECT_FLOAT_EQ(Vector3::signedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90);
  expectNear(Vector3::moveTowards({0, 0, 0}, {10, 0, 0}, 4), {4, 0, 0});
  expectNear(Vector3::moveTowards({0, 0, 0}, {1, 0, 0}, 4), {1, 0, 0});
  expectNear(Vector3::lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
  expectNear(Vector3::projectOnPlane({1, 1, 0}, Vector3::up()), {1, 0, 0});
  // A zero vector has no direction; it must come back as zero, not as the NaN of a division by its
  // length.
  EXPECT_EQ(Vector3().normalized(), Vector3::zero());
}

TEST(Matrix, PerspectiveAndInverse) {
  Matrix4x4 m = Matrix4x4::trs({1, 2, 3}, Quaternion::euler(0, 90, 0), {2, 2, 2});
  // Scale comes first, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), yaw makes it
  // (2, 0, 0), and the offset gives (3, 2, 3).
  expectNear(m.multiplyPoint3x4({0, 0, 1}), {3, 2, 3});
  expectNear(m.inverse().multiplyPoint3x4(m.multiplyPoint3x4({4, 5, 6})), {4, 5, 6});
  Matrix4x4 p = Matrix4x4::perspective(60, 16.0f / 9.0f, 0.3f, 1000);
  // A point on the near plane maps to depth -1, on the far plane to +1.
  EXPECT_NEAR(p.multiplyPoint({0, 0, 0.3f}).z, -1.0f, 1e-4f);
  EXPECT_NEAR(p.multiplyPoint({0, 0, 1000}).z, 1.0f, 1e-3f);
}

TEST(Colors, ConversionsAndText) {
  // Half of 255 is 127.5, which must round up to 128, not be cut to 127.
  EXPECT_EQ(Color(1, 0.5f, 0, 1).to32(), Color32(255, 128, 0, 255));
  EXPECT_EQ(formatFloat(0.3f), "0.3");
  EXPECT_EQ(formatFloat(400.0f), "400");
  EXPECT_EQ(formatFloat(1.5f), "1.5");
}
