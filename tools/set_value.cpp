/*
 * Turns the text of a --set option into a variable and a value in two steps: ParseSetting splits
 * the text, and SettingValue later picks the kind of value by asking the host about the variable.
 */
#include "tools/set_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "host/memory/excerpt.h"
#include "host/memory/value_fit.h"
#include "tools/failure.h"

namespace ddhost {

hart::Variant ParseNumber(std::string_view text) {
  // std::from_chars takes a leading minus but no plus, so the plus is cut off first. Without the
  // check below, "+-5" would then pass as -5.
  const bool plus = text.starts_with('+');
  const bool signed_number = plus || text.starts_with('-');
  const std::string_view digits = plus ? text.substr(1) : text;
  const auto refuse = [&](std::string_view why) { throw UsageError("--set: " + hart::NameExcerpt(text) + " is " + std::string(why)); };
  if (plus && (digits.starts_with('+') || digits.starts_with('-'))) refuse("no number");
  const char* end = digits.data() + digits.size();
  std::int32_t integer = 0;
  // The whole text must be used up: "12" is an integer, "12abc" is not. "2147483648" overflows 32
  // bits and falls through to the double.
  if (auto r = std::from_chars(digits.data(), end, integer); r.ec == std::errc() && r.ptr == end && !digits.empty()) {
    return hart::Variant::I4(integer);
  }
  double real = 0;
  if (auto r = std::from_chars(digits.data(), end, real); r.ptr == end && !digits.empty()) {
    if (r.ec == std::errc::result_out_of_range) refuse("beyond the range of a double");
    // std::from_chars also reads "inf" and "nan" as doubles.
    if (r.ec == std::errc() && !std::isfinite(real)) refuse("no finite number");
    if (r.ec == std::errc()) return hart::Variant::R8(real);
  }
  if (signed_number) refuse("no number");
  return hart::Variant::Text(text);
}

// A variable that can hold text keeps "007" as typed, where ParseNumber would make it 7.
hart::Variant SettingValue(hart::MemoryHost& host, const Setting& setting) {
  if (hart::HoldsOnlyNumbers(host, setting.variable)) return ParseNumber(setting.value);
  return hart::Variant::Text(setting.value);
}

Setting ParseSetting(std::string_view text) {
  const std::size_t eq = text.find('=');
  // "=5" has no variable and is refused; "A=" gives an empty value, and "A=b=c" gives A the value
  // "b=c".
  if (eq == std::string_view::npos || eq == 0) {
    throw UsageError("--set takes VARIABLE=VALUE, not " + hart::Excerpt(text));
  }
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

}  // namespace ddhost
