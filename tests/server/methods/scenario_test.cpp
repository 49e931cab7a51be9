// The runs of the scenario tables of each method. Each run is also held to
// the rules that every body keeps around its statements.
#include "methods/frame/builtins.h"
#include "tests/support/method_run.h"

namespace m4q::testing {

namespace {

// What the row of kBuiltins says of the builtin of that name; a name without
// a row (IsAborted, RegisterLocals, GetAbortMethods) has neither.
bool Checked(const std::string& builtin) {
  const BuiltinRow* row = FindBuiltin(builtin);
  return row && row->abort_check == AbortCheck::Follows;
}
bool RegistersLocals(const std::string& builtin) {
  const BuiltinRow* row = FindBuiltin(builtin);
  return row && row->locals == Locals::RegisteredFirst;
}

// Every checked builtin is followed at once by IsAborted of the same run, and
// no IsAborted comes elsewhere; every builtin whose row registers the locals
// comes right after a registration, and nothing else does.
void ExpectFrameRules(const std::vector<hart::TranscriptStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    const bool last = i + 1 == steps.size();
    if (Checked(s.builtin)) {
      EXPECT_TRUE(!last && steps[i + 1].builtin == "IsAborted" && steps[i + 1].method == s.method)
          << "no abort check after step " << i << ": " << s.method << " " << s.builtin;
    }
    if (s.builtin == "IsAborted") {
      EXPECT_TRUE(i > 0 && Checked(steps[i - 1].builtin)) << "stray abort check at step " << i;
    }
    if (s.builtin == "RegisterLocals") {
      EXPECT_TRUE(!last && RegistersLocals(steps[i + 1].builtin) && steps[i + 1].method == s.method)
          << "registration without a prompt at step " << i;
    }
    if (RegistersLocals(s.builtin)) {
      EXPECT_TRUE(i > 0 && steps[i - 1].builtin == "RegisterLocals") << "prompt without registration at step " << i;
    }
  }
}

}  // namespace

TEST_P(ScenarioTest, RunsAsExpected) {
  const Scenario& s = *GetParam().scenario;
  SCOPED_TRACE(std::string(GetParam().method) + ": " + std::string(s.name));
  const RunOutcome out = RunMethod(GetParam().method, s);
  ASSERT_NO_FATAL_FAILURE(ExpectScenario(out, GetParam().method, s));
  EXPECT_TRUE(out.messages.empty()) << out.messages.front();
  ExpectFrameRules(out.transcript);
}

}  // namespace m4q::testing
