// Every place where the trim and loop methods name the primary variable's
// analog output or alarm direction reports a reference that does not resolve
// with its own source position, in the order of the run, and the run goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

struct Position {
  int line, column;
};
using Positions = std::vector<Position>;

constexpr std::string_view kCommonPractice = R"(00\\03\\0702\\CMN7_2)";

// The messages at the positions; the last one is leave_fixed_current_mode's,
// in the common-practice library file.
Lines Messages(const Positions& at, std::string_view text) {
  Lines out;
  for (std::size_t i = 0; i < at.size(); ++i) {
    char position[32];
    std::snprintf(position, sizeof position, ":%4d,%3d: ", at[i].line, at[i].column);
    out.push_back(std::string(i + 1 == at.size() ? kCommonPractice : kDeviceSource) + position + std::string(text));
  }
  return out;
}

struct Case {
  std::string_view method;
  hart::Script script;
  Positions array_columns;   // element 1 is no collection
  Positions member_columns;  // no such member, or a member that is no variable
  Positions member_columns_when_alarm_resolves;
};

TEST(ReferenceSites, EachSiteReportsAtItsOwnPosition) {
  const Case cases[] = {
      {"dac_trim",
       Script({Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Enter(20.02), Pick(0), Ok()}),
       {{582, 63}, {595, 69}, {599, 95}, {601, 71}, {621, 63}, {633, 95}, {635, 71}, {433, 63}},
       {{582, 69}, {595, 75}, {599, 101}, {601, 77}, {621, 69}, {633, 101}, {635, 77}, {433, 69}},
       {}},
      // Every option once, then Exit. With the alarm direction unresolved the
      // host answers 0 for "!Nothing!", so the high alarm level is taken.
      {"loop_test",
       Script({Ok(), Pick(0), Ok(), Pick(1), Ok(), Pick(2), Ok(), Pick(3), Enter(12), Ok(), Pick(4), Ok()}, {},
              AlarmLevels(1)),
       {{841, 55}, {907, 57}, {845, 55}, {907, 57}, {852, 56}, {855, 58}, {907, 57}, {866, 79}, {907, 57}, {433, 63}},
       {{841, 61}, {907, 63}, {845, 61}, {907, 63}, {852, 62}, {855, 64}, {907, 63}, {866, 85}, {907, 63}, {433, 69}},
       {{841, 61}, {907, 63}, {845, 61}, {907, 63}, {859, 64}, {907, 63}, {866, 85}, {907, 63}, {433, 69}}},
      {"scaled_dac_trim",
       Script({Ok(), Pick(0), Ok(), Ok(), Enter(4), Pick(0), Ok(), Enter(20), Pick(0), Ok()}),
       {{727, 63}, {743, 71}, {764, 63}, {777, 71}, {433, 63}},
       {{727, 69}, {743, 77}, {764, 69}, {777, 77}, {433, 69}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const auto& resolving_alarm = c.member_columns_when_alarm_resolves;
    struct Fault {
      Primary primary;
      Lines messages;
    } const faults[] = {
        {Primary::NotACollection, Messages(c.array_columns, "reference must evaluate to collections")},
        {Primary::NotUsed, Messages(c.member_columns, "reference evaluates to Nothing")},
        {Primary::OutputNotAVariable,
         Messages(resolving_alarm.empty() ? c.member_columns : resolving_alarm, "reference must evaluate to Variable")},
    };
    for (const Fault& f : faults) {
      const RunOutcome out = RunMethod(c.method, c.script, f.primary);
      ASSERT_TRUE(out.status.ok()) << out.status.text;
      EXPECT_EQ(out.messages, f.messages);
      EXPECT_EQ(out.abort_list.size(), 1u);  // it ran to its end: leave_fixed_current_mode is pending
    }
  }
}

// Where a prompt names the output, its text is fetched first, then the
// reference is resolved (and reported), then the locals are registered right
// before the prompt.
TEST(ReferenceSites, ResolvedBetweenThePromptTextAndTheRegistration) {
  const struct {
    std::string_view method;
    hart::Script script;
  } cases[] = {
      {"loop_test", Script({Ok(), Pick(3), Enter(12), Ok(), Pick(4), Ok()})},
      {"dac_trim", Script({Ok(), Ok(), Ok(), Enter(4), Pick(0), Ok(), Enter(20), Pick(0), Ok()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    MethodHost host(Primary::NotUsed);
    ASSERT_TRUE(host.Run(c.method, c.script).status.ok());
    Lines calls;
    for (const auto& call : host.test().journal().calls()) {
      if (call.member == "GetDictionaryString" || call.member == "ReportError" || call.member == "RegisterLocals" ||
          call.member == "EditDeviceVariable") {
        calls.push_back(call.member);
      }
    }
    const auto edit = std::find(calls.begin(), calls.end(), "EditDeviceVariable");
    ASSERT_GE(edit - calls.begin(), 3);
    EXPECT_EQ(Lines(edit - 3, edit + 1),
              (Lines{"GetDictionaryString", "ReportError", "RegisterLocals", "EditDeviceVariable"}));
  }
}

}  // namespace
}  // namespace m4q::testing
