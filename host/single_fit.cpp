#include "host/single_fit.h"

#include <cmath>

namespace hart {

namespace {

// 2^128 - 2^103: halfway between the largest single, 2^128 - 2^104, and
// 2^128; a number from here on rounds to infinity (a tie goes to the even
// 2^128), any smaller one to a finite single.
constexpr double kSingleOverflow = 0x1.ffffffp127;

}  // namespace

bool FitsSingle(double number) { return std::fabs(number) < kSingleOverflow; }

}  // namespace hart
