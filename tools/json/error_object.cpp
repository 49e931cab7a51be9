/*
 * Renders a failed call's status either as a Json value or straight into a JsonText. Both
 * functions loop over the pairs that Members returns, so a member added there reaches both forms.
 */
#include "tools/json/error_object.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "tools/json/hex_code.h"

namespace ddhost {

namespace {

// The error's members, in order: the one builder of both forms.
std::array<std::pair<std::string_view, std::string>, 2> Members(const hart::Status& error) {
  return {{{"Code", HexCode(error.code)}, {"Text", error.text}}};
}

}  // namespace

Json ErrorObject(const hart::Status& error) {
  Json out = Json::object();
  // The array lives until the loop ends, so its strings can be moved out.
  for (auto& [key, value] : Members(error)) out[std::string(key)] = std::move(value);
  return out;
}

void DescribeError(const hart::Status& error, JsonText& out) {
  out.Open('{');
  for (const auto& [key, value] : Members(error)) out.Key(key).String(value);
  out.Close();
}

}  // namespace ddhost
