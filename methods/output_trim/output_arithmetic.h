// The arithmetic of the output trim methods: the conversion of a meter
// reading on the user's scale to milliamperes, and the narrowing of a
// current to the single precision that the host's AssignFloat takes.
//
// A floating-point error (an operand that is no finite number, a result out
// of the range of a single) raises a HostError that ends the running body
// like a failing host call.
#pragma once

#include "host/error.h"

namespace m4q::output_trim {

// The error that a floating-point fault raises.
inline constexpr hart::HResult kFloatingPointError = static_cast<hart::HResult>(0x8002000Au);  // DISP_E_OVERFLOW

// The value rounded once to single precision; raises for a value that is not
// finite or lies outside the range of a single.
float NarrowToSingle(double value);

// The scale test "high - low = 0", formed in double precision: true exactly
// when high equals low (0 and -0 count as equal). Raises when either end is
// not a finite number.
bool ScaleSpanIsZero(float low, float high);

// The reading on the scale low..high converted to the current on 4..20 mA:
// 16 / (high - low) * (reading - low) + 4, formed in double precision in this
// order and rounded once to single. A reading outside the scale extends the
// line. Raises for operands that are not finite and for a result that does not
// fit a single.
float ScaledCurrent(float low, float high, float reading);

}  // namespace m4q::output_trim
