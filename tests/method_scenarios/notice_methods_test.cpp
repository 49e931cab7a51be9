// Leaving fixed-current mode, return to normal and the loop warning, run on
// their own and as abort methods.
#include <gtest/gtest.h>

#include "tests/method_scenarios/method_run.h"
#include "tests/method_scenarios/scenario.h"

namespace m4q::testing {
namespace {

// Expected at the head of every run of leave_fixed_current_mode, ahead of the first pass.
const Lines kPresets = {"AssignFloat ma_analog_output_1_value 0", "SetAllResponseCodesAction 0", "SetNoDeviceAction 0",
                        "SetCommStatusAction 255 0", "SetDeviceStatusAction 255 0"};
// Expected lines of one try at command 40. Pass(0) gives the delay and the send; Pass(11) adds
// "DisplayResponseStatus 40 11", since the status is displayed only for a nonzero code.
Lines Pass(int code) {
  Lines pass = {"Delay 3: Returning fld dev to original output", "SendCommandWithStatus 40 -> " + std::to_string(code)};
  if (code != 0) pass.push_back("DisplayResponseStatus 40 " + std::to_string(code));
  return pass;
}
const std::string kLoopNote = "Acknowledge: NOTE-Loop may be returned to automatic control";

Lines RefusedToTheBound() {
  Lines lines = kPresets;
  // Each refused pass has three lines, so the whole expectation is 5 presets + 30 + 1 closing note
  // = 36 lines.
  for (std::int32_t i = 0; i < 10; ++i) lines = Join({lines, Pass(32)});  // the bound: ten passes
  // The backslashes are doubled because RunLines escapes control characters: a line break in the
  // shown text arrives as the four characters \r\n.
  lines.push_back(
      "Acknowledge: The field device did not leave fixed current mode: the output may still be fixed.\\r\\n"
      "Check the loop current before returning the loop to automatic control.");
  return lines;
}

// A reply list may be shorter than the number of sends: the single 32 has to answer all ten
// passes. In the abort case nothing follows the note, although the user answers it with an abort.
const Scenario kLeaveScenarios[] = {
    {"accepted at once: one pass, no status shown, the note", Script({Ok()}), Join({kPresets, Pass(0), {kLoopNote}})},
    {"refused twice, then accepted: three passes, two status displays", Script({Ok()}, {{40, Replies({11, 11, 0})}}),
     Join({kPresets, Pass(11), Pass(11), Pass(0), {kLoopNote}})},
    {"never accepted: the passes end at the bound with the note that the output may still be fixed",
     Script({Ok()}, {{40, Replies({32})}}), RefusedToTheBound()},
    {"as an abort method it runs to its end, the abort answered at the note included",
     Script({Abort()}, {{40, Replies({11, 0})}}), Primary::Sensor1, true,
     Join({kPresets, Pass(11), Pass(0), {kLoopNote}})},
};

INSTANTIATE_TEST_SUITE_P(LeaveFixedCurrentMode, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("leave_fixed_current_mode", kLeaveScenarios)), ScenarioName);

// Both rows expect the same single line, so being run as an abort method must not suppress the
// note.
const Scenario kReturnToNormalScenarios[] = {
    {"shows the loop note", Script({Ok()}), {kLoopNote}},
    {"as an abort method of an aborted run it still shows it", Script({Abort()}), Primary::Sensor1, true, {kLoopNote}},
};
INSTANTIATE_TEST_SUITE_P(ReturnToNormal, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("return_to_normal", kReturnToNormalScenarios)), ScenarioName);

const Scenario kWarningScenarios[] = {
    {"shows the warning",
     Script({Ok()}),
     {"Acknowledge: WARN-Remove loop from automatic control before sending. You may return loop to automatic control "
      "after sending."}},
};
INSTANTIATE_TEST_SUITE_P(WarningMessage, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("warning_message", kWarningScenarios)), ScenarioName);

// The loop warning's buffer holds 126 bytes and its length local says 125;
// its French section, which stops short after "vous", is shown as it is.
TEST(WarningMessage, BufferOf126BytesAndTheFrenchSectionAsItStands) {
  hart::Script script = Script({Ok()});
  script.language = "fr";
  // The host is kept here instead of calling RunMethod, because its journal is read after the run.
  MethodHost host;
  const RunOutcome out = host.Run("warning_message", script);
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_EQ(out.lines,
            (Lines{"Acknowledge: ATTENTION- Sortir la boucle du mode automatique avant de transmettre. vous"}));
  // Collects the last argument of each Size call; the comparison also requires that there is
  // exactly one such call.
  Lines sizes;
  for (const auto& call : host.test().journal().calls()) {
    if (call.member == "Size") sizes.push_back(call.args.back());
  }
  EXPECT_EQ(sizes, (Lines{"126"}));
  // RunLines drops RegisterLocals, so the length local has to be looked up in the transcript
  // itself.
  for (const auto& s : out.transcript) {
    if (s.builtin == "RegisterLocals") {
      EXPECT_NE(s.arguments[1].find("slen1=I4:125"), std::string::npos) << s.arguments[1];
    }
  }
}

}  // namespace
}  // namespace m4q::testing
