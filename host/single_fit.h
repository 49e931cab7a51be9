// Whether a number fits a single: the rule by which the host holds a
// floating-point value. The host's edit takes no other, and a method that
// forms a value itself tests it before handing it over.
//
// A number fits when it rounds to a finite single: every finite number
// below 2^128 - 2^103 in magnitude, the point halfway between the largest
// single and 2^128. So 3.4028235e+38, the largest single as it is usually
// written, fits, and is kept as the largest single; so does 3.40282356e+38;
// 3.4028236e+38 rounds to infinity and does not fit. Narrowing a number
// that fits to a single (static_cast<float>) is defined and rounds it to
// the nearest single.
#pragma once

#include <string_view>

namespace hart {

// What a single holds, as a user is told: its bounds are the largest single,
// which fits.
inline constexpr std::string_view kSingleRange = "a finite number from -3.4028235e+38 to 3.4028235e+38";

// Whether the number is finite and rounds to a finite single.
bool FitsSingle(double number);

}  // namespace hart
