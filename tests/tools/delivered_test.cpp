// The values of a transmitter as delivered, set in a host: all of them in
// this transmitter's description, none in one that has none of its
// variables, and an error that names the first one missing in one that has
// some of them but not all.
#include "tools/cli/delivered.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_host.h"

namespace m4q::testing {
namespace {

// Each delivered variable's value as the host holds it, "none" where it is
// not registered.
std::vector<std::string> DeliveredValues(hart::MemoryHost& host) {
  std::vector<std::string> out;
  for (const ddhost::Delivered& d : ddhost::kAsDelivered) {
    const auto variable = hart::TryAs<hart::HartVariable>(host.Find(d.variable, hart::HartItemKind::Variable));
    out.push_back(variable ? variable->value().describe() : "none");
  }
  return out;
}

TEST(Delivered, SetsAllOfThemOrSaysWhichIsMissing) {
  const std::vector<std::string> all = {"UI1:2", "UI1:1", "UI1:250", "UI1:250", "UI1:2",
                                        "UI1:2", "UI1:1", "UI1:250", "UI1:250", "UI1:1"};
  struct Case {
    const char* name;
    std::vector<std::string_view> removed;
    const char* error;  // "": none
    std::vector<std::string> values;
  };
  std::vector<std::string_view> every;
  for (const ddhost::Delivered& d : ddhost::kAsDelivered) every.push_back(d.variable);
  const Case cases[] = {
      {"this transmitter", {}, "", all},
      {"the last missing",
       {"sensor_1_type"},
       "no variable sensor_1_type is registered",
       {"UI1:2", "UI1:1", "UI1:250", "UI1:250", "UI1:2", "UI1:2", "UI1:1", "UI1:250", "UI1:250", "none"}},
      {"two missing: the first is named",
       {"transmitter_variable_code_4", "secondary_variable_code"},
       "no variable secondary_variable_code is registered",
       {"UI1:2", "none", "UI1:250", "UI1:250", "UI1:2", "UI1:2", "UI1:1", "UI1:250", "none", "UI1:1"}},
      {"all but one missing",
       std::vector<std::string_view>(every.begin() + 1, every.end()),
       "no variable secondary_variable_code is registered",
       {"UI1:2", "none", "none", "none", "none", "none", "none", "none", "none", "none"}},
      {"none of them registered", every, "", std::vector<std::string>(all.size(), "none")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost t;
    t.RegisterAll();
    for (const std::string_view name : c.removed) ASSERT_TRUE(t.host().Remove(name, hart::HartItemKind::Variable));
    const hart::Status status = ddhost::SetDelivered(t.host());
    EXPECT_EQ(status.ok(), std::string_view(c.error).empty());
    EXPECT_EQ(status.text, c.error);
    EXPECT_EQ(DeliveredValues(t.host()), c.values);
  }
}

}  // namespace
}  // namespace m4q::testing
