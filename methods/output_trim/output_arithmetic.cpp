/*
 * Converts a meter reading on the user's scale to a loop current and throws rather than let an
 * infinity or NaN through. ScaledCurrent chains ScaledValue, which checks its operands and the
 * span before it divides, and NarrowToSingle, which rounds once at the end. ScaleSpanIsZero forms
 * the same difference as ScaledValue, so a scale that it finds to have a span cannot meet the
 * division by zero there.
 */
#include "methods/output_trim/output_arithmetic.h"

#include <cmath>
#include <limits>
#include <string>

namespace m4q::output_trim {
namespace {

void RequireFinite(double value, const char* what) {
  if (!std::isfinite(value)) {
    throw hart::HostError(kFloatingPointError,
                          std::string("floating-point error: ") + what + " is not a finite number");
  }
}

}  // namespace

float NarrowToSingle(double value, const char* what) {
  RequireFinite(value, what);
  if (!FitsSingle(value)) {
    throw hart::HostError(kFloatingPointError, std::string("floating-point error: ") + what + " overflows a single");
  }
  return static_cast<float>(value);
}

bool ScaleSpanIsZero(float low, float high) {
  // Without these checks a NaN end would give a NaN span, which compares unequal to zero and would
  // pass for a usable scale.
  RequireFinite(low, "the low end of the scale");
  RequireFinite(high, "the high end of the scale");
  const double span = static_cast<double>(high) - static_cast<double>(low);
  return span == 0.0;
}

double ScaledValue(float low, float high, float reading) {
  RequireFinite(low, "the low end of the scale");
  RequireFinite(high, "the high end of the scale");
  RequireFinite(reading, "the reading");
  const double span = static_cast<double>(high) - static_cast<double>(low);
  if (span == 0.0) throw hart::HostError(kFloatingPointError, "floating-point error: division by zero");
  const double slope = 16.0 / span;
  const double offset = static_cast<double>(reading) - static_cast<double>(low);
  return slope * offset + 4.0;
}

float ScaledCurrent(float low, float high, float reading) {
  return NarrowToSingle(ScaledValue(low, high, reading), "the scaled value");
}

}  // namespace m4q::output_trim
