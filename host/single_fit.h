// Whether a number fits a single: the rule by which the host holds a
// floating-point value. The host's edit takes no other, and a method that
// forms a value itself tests it before handing it over.
#pragma once

#include <string_view>

namespace hart {

// What a single holds, as a user is told.
inline constexpr std::string_view kSingleRange = "a finite number from -3.4028235e+38 to 3.4028235e+38";

// Whether the number is finite and within the range of a single.
bool FitsSingle(double number);

}  // namespace hart
