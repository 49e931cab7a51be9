// The values that --set gives: VARIABLE=VALUE, the value read as the
// host's variant.
#pragma once

#include <string>
#include <string_view>

#include "host/variant.h"

namespace ddhost {

struct Setting {
  std::string variable;
  hart::Variant value;
};

// An integer that fits 32 bits, else a floating-point number, else the text
// itself. What reads as a number is one a double holds: infinity, NaN and a
// number beyond the range of a double are refused, not taken as text; so is
// a value that begins with a sign and is no number. A refusal is a
// UsageError.
hart::Variant ParseValue(std::string_view text);

// VARIABLE=VALUE, parted at the first '='; a UsageError without a variable.
Setting ParseSetting(std::string_view text);

}  // namespace ddhost
