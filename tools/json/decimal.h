// The number syntax: the one rule of what ddhost reads as a number, in a
// script (tools/run/script.h), a --set value (tools/cli/set_value.h) and a
// line typed at the terminal (tools/run/terminal_prompts.h).
#pragma once

#include <optional>
#include <string_view>

namespace ddhost {

// The JSON way: an optional minus, digits without a leading zero, an
// optional fraction and an optional exponent ("4.5", "-1", "-0", "1e5").
// "+1", "05", ".5", "5.", "0x1", " 1", "3abc", "inf" and "nan" are texts. A
// text reads as a number that a double holds, one written so that a double
// does not hold it (beyond the largest double, or so small that a double
// holds it only as 0: "1e400", "1e-400"), or a text.
struct DecimalReading {
  enum class Kind { kText, kNumber, kBeyondDouble };
  Kind kind = Kind::kText;
  double number = 0;  // of kNumber
};
DecimalReading ReadDecimal(std::string_view text);

// The number that the text writes by ReadDecimal, where a double holds it;
// nothing for any other text.
std::optional<double> DecimalNumber(std::string_view text);

}  // namespace ddhost
