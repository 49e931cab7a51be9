// The primary-variable entries in the whole description: whatever value
// primary_variable_code holds, the device's own arrays and collections give
// the entries their references or their messages, and never a failure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_host.h"

namespace m4q {
namespace {

using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

struct CodeCase {
  const char* name;
  hart::Variant value;
  // Entries 3 to 7 of root_menu; "" for an entry without reference.
  Strings references;
  // The sink's total after the one request. An unresolved code costs two messages for each of the
  // five entries, 10 in all; code 250 resolves entry 3 and leaves four members missing at one
  // message each, 4 in all.
  std::size_t messages;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints its name instead of
// the raw bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

// One empty string for each of entries 3 to 7. kCodes copies it, so it stays defined above that
// table: namespace-scope objects in one file are initialized in order of definition.
const Strings kUnresolved(5, "");

const CodeCase kCodes[] = {
    {"sensor_1",
     hart::Variant::I2(2),
     {"sensor1_digital_value", "ma_analog_output_1_value", "input_percent_range", "sensor1_lower_range_value",
      "sensor1_upper_range_value"},
     0},
    {"terminal_temperature_as_32_bit",
     hart::Variant::I4(1),
     {"electronics_temperature_digital_value", "ma_analog_output_1_value", "input_percent_range",
      "electronics_temperature_lower_range_value", "electronics_temperature_upper_range_value"},
     0},
    {"not_used", hart::Variant::I2(250), {"not_used_measurement_digital_value", "", "", "", ""}, 4},
    {"no_such_element", hart::Variant::I2(7), kUnresolved, 10},
    {"out_of_range", hart::Variant::I4(70000), kUnresolved, 10},
    {"negative", hart::Variant::I2(-1), kUnresolved, 10},
    {"fraction", hart::Variant::R8(2.5), kUnresolved, 10},
    {"empty", hart::Variant(), kUnresolved, 10},
    {"text", hart::Variant::Text("2"), kUnresolved, 10},
};

class PrimaryVariableCode : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PrimaryVariableCode, RootMenuEntries) {
  const CodeCase& c = GetParam();
  testing::TestHost host;
  host.RegisterAll();
  ASSERT_TRUE(host.host().SetValue("primary_variable_code", c.value));
  auto menu = host.Item<hart::HartMenu>("root_menu", hart::HartItemKind::Menu);
  BStr name("root_menu");
  Ref<hart::HartMenu> result;
  // An unresolvable code must still give an ok status, since the trouble is told through messages
  // alone. The entries are read from menu afterwards, not from result.
  const hart::Status status = host.dd().ComputeMenuAttrs(host.kernel(), host.model(), name, menu, result);
  ASSERT_TRUE(status.ok()) << status.text;

  Strings references;
  const auto& entries = menu->items()->elements();
  ASSERT_EQ(entries.size(), 7u);
  // Skips the two fixed entries ahead of the primary-variable ones, so seven entries leave five
  // references.
  for (std::size_t i = 2; i < entries.size(); ++i) {
    const auto& ref = entries[i]->reference();
    references.push_back(ref ? std::string(ref->name()) : "");
  }
  EXPECT_THAT(references, ElementsAreArray(c.references));
  EXPECT_EQ(host.messages().size(), c.messages);
}

INSTANTIATE_TEST_SUITE_P(Menus, PrimaryVariableCode, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m4q
