// ddhost run when a body ends with a host error: with abort methods pending,
// the host does what it does on the user's Abort and runs them, and its
// outcome and notice say so; with none pending, a notice tells the error.
// Where the clean-up cannot run, the output stays fixed, and the outcome and
// a notice after the first say so.
#include "tools/run/host_abort.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/delivered_host.h"
#include "tests/support/test_host.h"
#include "tests/support/written_run.h"
#include "tools/run/run_notices.h"

namespace m4q::testing {
namespace {

using ddhost::Json;

TEST(HostAbort, ABodyEndingWithAnErrorHasItsPendingAbortMethodsRun) {
  struct Case {
    const char* name;
    const char* failing;      // the member whose first call fails
    bool clean_up_missing;    // leave_fixed_current_mode is not registered
    std::optional<Json> ran;  // AbortMethodsRunByHost; nothing: the host ran none
    std::vector<::testing::Matcher<std::string>> notices;
  } const cases[] = {
      {"before any abort method is pending",
       "Acknowledge",
       false,
       std::nullopt,
       {::testing::AllOf(
           ::testing::StartsWith("loop_test ended with an error, with no abort method pending: host call failed: "),
           ::testing::HasSubstr(".Acknowledge("), ::testing::EndsWith(" (0x80004005)"))}},
      {"after 4 mA was fixed",
       "GetVariableId",
       false,
       Json::array({"leave_fixed_current_mode"}),
       {"loop_test ended with an error; as on Abort, the host ran its pending abort methods: "
        "leave_fixed_current_mode"}},
      {"after 4 mA was fixed, the clean-up not registered",
       "GetVariableId",
       true,
       Json::array(),
       {"loop_test ended with an error; as on Abort, the host ran its pending abort methods, but "
        "leave_fixed_current_mode could not run (no method leave_fixed_current_mode is registered)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost t;
    t.RegisterAll();
    ASSERT_TRUE(ResetToDelivered(t.host()).ok());
    if (c.clean_up_missing) t.host().Remove("leave_fixed_current_mode", hart::HartItemKind::Method);
    hart::Script script;
    script.answers = {hart::ScriptAnswer::Confirm(), hart::ScriptAnswer::Number(0), hart::ScriptAnswer::Confirm(),
                      hart::ScriptAnswer::Number(4), hart::ScriptAnswer::Confirm()};
    script.values = {{"write_protect", hart::Variant::I4(0)}};
    t.journal().FailWhen(hart::Journal::Member(c.failing));
    const WrittenRun written = RunWritten(t.host(), t.dd(), "loop_test", script);
    const ddhost::MethodRun& run = written.run;

    EXPECT_FALSE(run.returned);
    const Json& outcome = written.document["Outcome"];
    EXPECT_EQ(outcome["Returned"], false);
    EXPECT_TRUE(outcome.contains("Error"));
    // The notice, then, where the clean-up could not run, the line that the
    // output may still be fixed, after it.
    std::vector<::testing::Matcher<std::string>> lines = c.notices;
    if (c.clean_up_missing) {
      lines.push_back(
          "loop_test ended, and the output may still be fixed at 4 mA: the device accepted command 40 "
          "with that current, and none that leaves fixed-current mode after it");
    }
    EXPECT_THAT(written.Lines(), ::testing::ElementsAreArray(lines));
    EXPECT_EQ(run.output_fix.may_be_fixed(), c.clean_up_missing);
    EXPECT_EQ(outcome.value("OutputMayBeFixed", false), c.clean_up_missing);
    if (!c.ran) {
      EXPECT_FALSE(outcome.contains("AbortMethodsRunByHost"));
      EXPECT_EQ(outcome["Aborted"], false);
      continue;
    }
    EXPECT_EQ(outcome["Aborted"], true);
    EXPECT_EQ(outcome.value("AbortMethodsRunByHost", Json()), *c.ran);
    EXPECT_EQ(outcome.contains("AbortMethodNotRun"), c.clean_up_missing);
    EXPECT_EQ(outcome.value("AbortMethodsPending", Json()), Json::array({"leave_fixed_current_mode"}));
    // The clean-up ran after the failure (the failing call made no step):
    // the output was taken out of fixed-current mode with command 40, and
    // the user told.
    std::vector<std::string> clean_up;
    for (const Json& step : written.document["Transcript"]) {
      if (step["Method"] == "leave_fixed_current_mode" && step["Builtin"] != "IsAborted") {
        clean_up.push_back(step["Builtin"]);
      }
    }
    if (c.clean_up_missing) {
      EXPECT_THAT(clean_up, ::testing::IsEmpty());
    } else {
      EXPECT_THAT(clean_up, ::testing::Contains("SendCommandWithStatus"));
      ASSERT_FALSE(clean_up.empty());
      EXPECT_EQ(clean_up.back(), "Acknowledge");
      EXPECT_EQ(written.document["Transcript"].back()["Method"], "leave_fixed_current_mode");
    }
  }
}

// The host stops at the first pending abort method that fails: those after
// it do not run, and the line names it.
TEST(HostAbort, TheFirstAbortMethodThatFailsEndsTheAbort) {
  TestHost t;
  t.RegisterAll();
  ASSERT_TRUE(ResetToDelivered(t.host()).ok());
  hart::ScriptedRun run(t.host(), {});
  {
    hart::Ref<hart::HartItem> obj;
    const auto context =
        hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, hart::BStr("probe")));
    context->AddAbortMethod(hart::BStr("leave_fixed_current_mode"));
    context->AddAbortMethod(hart::BStr("auto_loop_msg"));
  }
  t.journal().FailWhen(hart::Journal::Member("SendCommandWithStatus"));  // only the first calls it
  const hart::Status body{hart::E_FAIL, "the body failed"};
  const std::optional<ddhost::HostAbort> done = ddhost::AbortAfterError(body, t.dd(), run);
  ASSERT_TRUE(done.has_value());
  EXPECT_THAT(done->ran, ::testing::IsEmpty());
  EXPECT_EQ(done->not_run, "leave_fixed_current_mode");
  ASSERT_TRUE(done->error.has_value());
  EXPECT_THAT(done->error->text, ::testing::HasSubstr("SendCommandWithStatus"));
  std::vector<std::string> methods;
  for (const hart::TranscriptStep& step : run.transcript()) methods.push_back(step.method);
  EXPECT_THAT(methods, ::testing::Contains("leave_fixed_current_mode"));
  EXPECT_THAT(methods, ::testing::Not(::testing::Contains("auto_loop_msg")));
  EXPECT_THAT(ddhost::HostAbortNotice("probe", body, *done),
              ::testing::StartsWith("probe ended with an error; as on Abort, the host ran its pending abort methods, "
                                    "but leave_fixed_current_mode could not run (host call failed: "));
  run.Finish();
}

// The host steps in only for a body that ended with an error: one that
// returned leaves its pending abort methods to the user, and the run is not
// aborted.
TEST(HostAbort, ABodyThatReturnedHasNothingRun) {
  TestHost t;
  t.RegisterAll();
  hart::Script script;
  script.answers = {hart::ScriptAnswer::Confirm(), hart::ScriptAnswer::Confirm()};
  script.replies[48] = {hart::ScriptReply{32}, hart::ScriptReply{0, 0, 0, false, {0, 0, 129, 0, 2}, {}}};
  hart::ScriptedRun run(t.host(), script);
  const hart::Status status = run.Execute(t.dd(), "self_test");
  ASSERT_TRUE(status.ok());
  ASSERT_FALSE(run.aborted());
  ASSERT_EQ(run.abort_list(), std::vector<std::string>{"auto_loop_msg"});
  const std::size_t steps = run.transcript().size();
  EXPECT_FALSE(ddhost::AbortAfterError(status, t.dd(), run).has_value());
  EXPECT_EQ(run.transcript().size(), steps);
  EXPECT_FALSE(run.aborted());
  run.Finish();
}

}  // namespace
}  // namespace m4q::testing
