#include "tools/json/decimal.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace ddhost {

DecimalReading ReadDecimal(std::string_view text) {
  using Json = nlohmann::json;
  // A number from its first character to its last (no space around it, no
  // text, list or object), and JSON, whose reader refuses a number beyond
  // the largest double as out of range.
  double number = 0;
  const auto read = std::from_chars(text.data(), text.data() + text.size(), number);
  if (read.ptr != text.data() + text.size() || text.empty()) return {};
  try {
    if (!Json::parse(text).is_number()) return {};
  } catch (const Json::out_of_range&) {
    return {DecimalReading::Kind::kBeyondDouble};
  } catch (const Json::exception&) {
    return {};
  }
  if (read.ec != std::errc()) return {DecimalReading::Kind::kBeyondDouble};
  return {DecimalReading::Kind::kNumber, number};
}

std::optional<double> DecimalNumber(std::string_view text) {
  const DecimalReading read = ReadDecimal(text);
  if (read.kind != DecimalReading::Kind::kNumber) return std::nullopt;
  return read.number;
}

}  // namespace ddhost
