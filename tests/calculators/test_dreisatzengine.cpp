#include <gtest/gtest.h>

#include "calculators/engine/dreisatzengine.h"

namespace {

struct Case {
  long double a, b, c;
  bool direct, percent;
  bool bInvalid, aInvalid, xChanged;
  long double x;
  const char* ratio;
};

class Dreisatz : public ::testing::TestWithParam<Case> {};

TEST_P(Dreisatz, Solves) {
  const Case& k = GetParam();
  const DreisatzResult r = SolveDreisatz(k.a, k.b, k.c, k.direct, k.percent);
  EXPECT_EQ(r.BInvalid, k.bInvalid);
  EXPECT_EQ(r.AInvalid, k.aInvalid);
  EXPECT_EQ(r.XChanged, k.xChanged);
  if (k.xChanged) {
    EXPECT_EQ(r.X, k.x);
  }
  EXPECT_EQ(r.RatioText, k.ratio);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Dreisatz,
    ::testing::Values(
        Case{1, 1, 1, true, false, false, false, true, 1, "1.00"},        // state after creation
        Case{1, 4, 10, true, false, false, false, true, 2.5L, "0.25"},
        Case{1, 4, 10, true, true, false, false, true, 2.5L, "25.00 %"},
        Case{1, 4, 10, false, false, false, false, true, 40, "0.25"},    // inverted: 10 x 4 / 1
        Case{3, 0, 7, true, false, true, false, true, 7, "1.00"},        // B = 0: ratio 1, X = C
        Case{3, 0, 7, false, true, true, false, true, 7, "100.00 %"},
        Case{0, 5, 7, false, false, false, true, false, 0, "0.00"},      // inverted, A = 0: X stays
        Case{0, 0, 7, false, false, true, true, false, 0, "1.00"},
        Case{0, 5, 7, true, false, false, false, true, 0, "0.00"},       // unreadable A reads as 0
        Case{1e-4000L, 1e4000L, 1, false, false, false, true, false, 0, "0.00"}));  // underflow

TEST(Dreisatz, OrderOfOperationsIsCTimesTheRatio) {
  // C x (A / B), not (C x A) / B: the two differ in the last bits.
  const long double a = 1, b = 3, c = 3;
  EXPECT_EQ(SolveDreisatz(a, b, c, true, false).X, c * (a / b));
  EXPECT_EQ(SolveDreisatz(a, b, c, false, false).X, c / (a / b));
}

}  // namespace
