// JSON text written as it is made is the text that dump(2) gives of the
// whole value, byte for byte, at any depth of the document.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/written_run.h"

namespace m4q::testing {
namespace {

using ddhost::Json;

// dump(2) of the value, each line after the first indented for `depth`.
std::string DumpedAt(const Json& value, std::size_t depth) {
  const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\n') out.append(2 * depth, ' ');
  }
  return out;
}

TEST(JsonText, IsTheTextThatDumpGivesOfTheWhole) {
  const struct Case {
    const char* name;
    Json value;
  } cases[] = {
      {"null", nullptr},
      {"booleans", Json::array({true, false})},
      {"integers",
       Json::array({0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::uint64_t>::max()})},
      {"doubles", Json::array({0.0, -0.0, 0.01, 1e300, 5e-324, 4.0, 1.0 / 3})},
      {"not a number", std::numeric_limits<double>::quiet_NaN()},
      {"control characters, NUL, quote, backslash, DEL", std::string("a\"b\\c\n\r\t\b\f\x01\x1f\x7f\0z", 15)},
      {"no UTF-8, cut short and stray", "\xff ok \xe2\x82 \x9b"},
      {"UTF-8 kept", "4 \xe2\x80\x93 20 mA"},
      {"empty containers", Json::parse(R"({"a": [], "b": {}, "c": [[], {}]})")},
      {"nested", Json::parse(R"({"Reply": {"Values": {"x": [1, 2]}, "More": [[1], {"k": null}]}, "z": "last"})")},
      {"keys to escape", Json{{"\n\xff", 1}, {"\"", 2}}},
      {"key order kept", Json{{"z", 1}, {"a", 2}}},
  };
  for (const Case& c : cases) {
    for (const std::size_t depth : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
      EXPECT_EQ(TreeText(c.value, depth), DumpedAt(c.value, depth));
    }
  }
}

}  // namespace
}  // namespace m4q::testing
