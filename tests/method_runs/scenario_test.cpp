// The runs of the scenario tables of each method.
#include "tests/method_runs/scenario.h"

namespace m4q::testing {

TEST_P(ScenarioTest, RunsAsExpected) {
  const Scenario& s = *GetParam().scenario;
  SCOPED_TRACE(std::string(GetParam().method) + ": " + std::string(s.name));
  const RunOutcome out = RunMethod(GetParam().method, s.script, s.primary, s.in_abort);
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_EQ(out.lines, s.expected);
  EXPECT_TRUE(out.messages.empty()) << out.messages.front();
}

}  // namespace m4q::testing
