// The scaled trim's arithmetic and the narrowing of currents to single
// precision, with the floating-point errors that end a body.
#include "methods/output_trim/output_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace m4q::output_trim {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kMax = std::numeric_limits<float>::max();
// 2^128 - 2^103: from here on a double rounds to infinity as a single.
constexpr double kSingleOverflow = 0x1.ffffffp127;

struct Scaled {
  float low, high, reading, current;
};

TEST(ScaledCurrent, ConvertsTheReadingLinearlyAndExtendsTheLine) {
  // clang-format off
  const Scaled cases[] = {
      // The scale 4 to 20 is the identity.
      {4, 20, 4, 4},
      {4, 20, 20, 20},
      {4, 20, 12.5f, 12.5f},
      {4, 20, 3.999f, 3.999f},
      {4, 20, 21.3f, 21.3f},
      // A meter reading percent.
      {0, 100, 50, 12},
      {0, 100, 0, 4},
      {0, 100, 100, 20},
      {0, 100, -25, 0},
      // A falling scale.
      {100, 0, 100, 4},
      {100, 0, 0, 20},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(ScaledCurrent(c.low, c.high, c.reading), c.current)
        << c.low << ".." << c.high << " reading " << c.reading;
  }
}

TEST(ScaledCurrent, RoundsOnceToSingle) {
  // Rounded after each step in single precision, 16 / 3 * 1 + 4 gives another
  // last bit than the double result rounded once.
  const double exact = 16.0 / 3.0 * 1.0 + 4.0;
  EXPECT_EQ(ScaledCurrent(0, 3, 1), static_cast<float>(exact));
}

// Half the largest single, and the next single up (2^127): on the scale 0
// to 8 (current 2r + 4) they give the largest single and 2^128.
constexpr float kHalfMax = kMax / 2;
constexpr float kAboveHalfMax = 0x1p127f;
constexpr float kTiniest = std::numeric_limits<float>::denorm_min();

TEST(ScaledCurrent, TakesTheLastReadingWhoseCurrentASingleHolds) {
  const Scaled cases[] = {{0, 8, kHalfMax, kMax}, {0, 8, -kHalfMax, -kMax}, {0, 16, kMax, kMax}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScaledCurrent(c.low, c.high, c.reading), c.current)
        << c.low << ".." << c.high << " reading " << c.reading;
  }
}

TEST(ScaledCurrent, RaisesForOperandsAndResultsThatAreNoFiniteSingle) {
  // clang-format off
  const Scaled faults[] = {
      {kNaN, 20, 4, 0},     {4, kNaN, 4, 0},        {4, 20, kNaN, 0},  // not a number
      {4, kInf, 12, 0},     {-kInf, 20, 4, 0},      {4, 20, kInf, 0},  // infinite: a finite but wrong current otherwise
      {0, 1e-30f, kMax, 0}, {0, 1e-38f, -1e30f, 0},                    // overflow at the narrowing
      {0, 1e-38f, 3e38f, 0},                                           // the same, as a user meets it
      {0, 8, kAboveHalfMax, 0}, {0, 8, -kAboveHalfMax, 0},             // a step beyond the largest single
      {0, kTiniest, 1, 0},                                             // the smallest span: 16 / span is 2^153
      {4, 4, 10, 0},                                                   // no span: division by zero
  };
  // clang-format on
  for (const auto& c : faults) {
    try {
      ScaledCurrent(c.low, c.high, c.reading);
      ADD_FAILURE() << "no error for " << c.low << ".." << c.high << " reading " << c.reading;
    } catch (const hart::HostError& e) {
      EXPECT_EQ(e.code(), kFloatingPointError);
    }
  }
}

// In double precision the scaled value of finite singles never overflows,
// whatever the span (at least the smallest single, so 16 / span is at most
// 2^153) and the reading: the one overflow left is the rounding to single.
TEST(ScaledValue, StaysFiniteForEveryScaleAndReadingOfFiniteSingles) {
  const float extremes[] = {-kMax, -kTiniest, 0.0f, kTiniest, kMax};
  for (const float low : extremes) {
    for (const float high : {low - kTiniest, low + kTiniest, -kMax, kMax}) {
      if (high == low || !std::isfinite(high)) continue;
      for (const float reading : extremes) {
        EXPECT_TRUE(std::isfinite(ScaledValue(low, high, reading))) << low << ".." << high << " reading " << reading;
      }
    }
  }
}

TEST(ScaleSpanIsZero, HoldsExactlyWhenTheEndsAreEqual) {
  struct Case {
    float low, high;
    bool zero;
  } const cases[] = {{10, 10, true},  {0.0f, -0.0f, true},    {-0.0f, 0.0f, true},
                     {10, 20, false}, {4, 4.0000005f, false}, {kMax, -kMax, false}};
  for (const auto& c : cases) EXPECT_EQ(ScaleSpanIsZero(c.low, c.high), c.zero) << c.low << ".." << c.high;
  // A NaN would pass the test "high - low = 0" and reach the division.
  EXPECT_THROW(ScaleSpanIsZero(kNaN, 20), hart::HostError);
  EXPECT_THROW(ScaleSpanIsZero(4, kInf), hart::HostError);
}

// The test each body makes before it narrows a value or forms a current
// from it: the host's rule, a number that rounds to a finite single.
TEST(FitsSingle, HoldsForNumbersThatRoundToAFiniteSingle) {
  struct Case {
    double value;
    bool fits;
  } const cases[] = {{0, true},
                     {-3.6, true},
                     {1e-45, true},
                     {static_cast<double>(kMax), true},
                     {-static_cast<double>(kMax), true},
                     {3.4028235e38, true},
                     {-3.40282356e38, true},
                     {std::nextafter(kSingleOverflow, 0.0), true},
                     {kSingleOverflow, false},
                     {-kSingleOverflow, false},
                     {3.4028236e38, false},
                     {1e39, false},
                     {-1e300, false},
                     {std::nan(""), false},
                     {std::numeric_limits<double>::infinity(), false},
                     {-std::numeric_limits<double>::infinity(), false}};
  for (const auto& c : cases) EXPECT_EQ(FitsSingle(c.value), c.fits) << c.value;
}

TEST(NarrowToSingle, KeepsSinglesAndRaisesOutsideTheirRange) {
  EXPECT_EQ(NarrowToSingle(21.75), 21.75f);
  EXPECT_EQ(NarrowToSingle(-3.6), -3.6f);
  EXPECT_EQ(NarrowToSingle(static_cast<double>(kMax)), kMax);
  EXPECT_EQ(NarrowToSingle(-static_cast<double>(kMax)), -kMax);
  EXPECT_EQ(NarrowToSingle(3.4028235e38), kMax);  // what rounds to the largest single
  EXPECT_EQ(NarrowToSingle(-std::nextafter(kSingleOverflow, 0.0)), -kMax);
  for (const double bad :
       {kSingleOverflow, -kSingleOverflow, 1e39, -1e39, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(NarrowToSingle(bad), hart::HostError) << bad;
  }
}

}  // namespace
}  // namespace m4q::output_trim
