/*
 * Turns the text of a --set option into a variable name and a typed value. ParseSetting only
 * splits the text; SettingValue later asks the host whether the variable takes only numbers, and
 * ParseNumber then picks integer, double, text or refusal.
 */
#include "tools/cli/set_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "host/excerpt.h"
#include "host/memory/value_fit.h"
#include "tools/io/failure.h"
#include "tools/json/decimal.h"

namespace ddhost {

namespace {

[[noreturn]] void Refuse(const Setting& setting, std::string_view why) {
  throw UsageError("--set: " + hart::NameExcerpt(setting.variable) + " cannot hold " +
                   hart::NameExcerpt(setting.value) + ", which is " + std::string(why));
}

}  // namespace

hart::Variant ParseNumber(const Setting& setting) {
  const std::string_view text = setting.value;
  const char* end = text.data() + text.size();
  switch (const DecimalReading read = ReadDecimal(text); read.kind) {
    case DecimalReading::Kind::kNumber:
      // The integer must use up the whole text: "12" becomes I4 12, while "1.5" stops at the point
      // and "3000000000" overflows, so both become doubles.
      if (std::int32_t integer = 0; std::from_chars(text.data(), end, integer) == std::from_chars_result{end, {}}) {
        return hart::Variant::I4(integer);
      }
      return hart::Variant::R8(read.number);
    case DecimalReading::Kind::kBeyondDouble: Refuse(setting, "beyond the range of a double");
    case DecimalReading::Kind::kText: break;
  }
  // Infinity and NaN, in any case and with either sign, are meant as
  // numbers, which no number variable holds.
  std::string_view number = text;
  // from_chars accepts no leading plus, so "+inf" is read as "inf". "+-inf" keeps its plus, fails
  // to parse and stays text.
  if (number.starts_with('+') && !number.substr(1).starts_with('-')) number.remove_prefix(1);
  double real = 0;
  const auto read = std::from_chars(number.data(), end, real);
  // The whole text must match: "info" parses as "inf" but leaves the "o", so it is text and not
  // refused here.
  if (read.ec == std::errc() && read.ptr == end && !std::isfinite(real)) Refuse(setting, "no finite number");
  return hart::Variant::Text(text);
}

hart::Variant SettingValue(hart::MemoryHost& host, const Setting& setting) {
  if (hart::HoldsOnlyNumbers(host, setting.variable)) return ParseNumber(setting);
  return hart::Variant::Text(setting.value);
}

Setting ParseSetting(std::string_view text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos || eq == 0) {
    throw UsageError("--set takes VARIABLE=VALUE, not " + hart::Excerpt(text));
  }
  // "a=b=c" gives the value "b=c", and "a=" gives an empty value.
  return {std::string(text.substr(0, eq)), std::string(text.substr(eq + 1))};
}

}  // namespace ddhost
