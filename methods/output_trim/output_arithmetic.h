// The arithmetic of the output trim methods: the conversion of a meter
// reading on the user's scale to milliamperes, and the narrowing of a
// current to the single precision that the host's AssignFloat takes.
//
// The scaled value is formed in double precision from singles: the
// difference of two finite singles, 16 divided by one that is not zero (at
// least the smallest single, so at most about 1.1e46) and that times a
// difference of singles stay far within the range of a double, so the one
// place where the arithmetic can overflow is the rounding to single. A
// floating-point error there, or an operand that is no finite number or a
// scale without span, raises a HostError that ends the running body like a
// failing host call.
#pragma once

#include "host/error.h"
#include "host/single_fit.h"

namespace m4q::output_trim {

// The error that a floating-point fault raises.
inline constexpr hart::HResult kFloatingPointError = static_cast<hart::HResult>(0x8002000Au);  // DISP_E_OVERFLOW

// Whether the value is a finite number that rounds to a finite single, so
// that a current can be made of it: the rule by which the host holds a
// floating-point value.
using hart::FitsSingle;

// The value rounded once to single precision; raises for a value that does
// not fit a single, naming it as `what`.
float NarrowToSingle(double value, const char* what = "the value");

// The scale test "high - low = 0", formed in double precision: true exactly
// when high equals low (0 and -0 count as equal). Raises when either end is
// not a finite number.
bool ScaleSpanIsZero(float low, float high);

// The reading on the scale low..high converted to 4..20 mA, in double
// precision: 16 / (high - low) * (reading - low) + 4, formed in this order. A
// reading outside the scale extends the line. Raises for operands that are
// not finite and for a scale without span.
double ScaledValue(float low, float high, float reading);

// The scaled value rounded once to single; raises also for a result that
// does not fit a single (an overflow).
float ScaledCurrent(float low, float high, float reading);

}  // namespace m4q::output_trim
