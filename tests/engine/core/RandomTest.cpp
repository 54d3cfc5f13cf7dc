/*
 * Draws 2000 rounds from two equally seeded generators to check repeatability and range limits.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"

using engine::Random;

TEST(Random, RangesAndSeeding) {
  Random a(42), b(42);
  bool sawMin = false, sawMaxMinusOne = false;
  for (int i = 0; i < 2000; ++i) {
    float f = a.range(2.0f, 3.0f);
    EXPECT_GE(f, 2.0f);
    EXPECT_LE(f, 3.0f);
    EXPECT_EQ(f, b.range(2.0f, 3.0f)) << "the same seed gives the same numbers";
    int n = a.range(5, 9);
    // The result is dropped; the draw keeps b level with a for the next float comparison.
    b.range(5, 9);
    EXPECT_GE(n, 5);
    EXPECT_LT(n, 9) << "the int range excludes its maximum";
    sawMin |= n == 5;
    sawMaxMinusOne |= n == 8;
  }
  EXPECT_TRUE(sawMin && sawMaxMinusOne);
  EXPECT_EQ(a.range(7, 7), 7);
  EXPECT_EQ(a.range(1.5f, 1.5f), 1.5f);
}
