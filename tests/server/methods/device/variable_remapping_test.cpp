// Variable re-mapping run end to end on the scripted context: the selection
// lists, the retry, the aborts that the response-code presets cause, and the
// abort methods pending in each phase.
#include <gtest/gtest.h>

#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

// Runs METHOD_variable_remapping from the opening warning to the closing notice and compares its
// lines with sequences built from phases: start, PV step, SV step, mapping display and end. Which
// abort methods an abort brings up depends on the phase: none at the warning, two in the steps,
// auto_loop_msg alone from the mapping display on, and none at the closing notice. Answers and
// replies are used in order, so a repeated step needs answers of its own. A final table checks
// which code each choice assigns.
const std::string kWarning = "Acknowledge: " + kOpeningWarning;
// Codes 5 and 9 are given action 1 and abort the run at once, as the scenarios show. Other
// refusals, such as 6 and 16, reach the question whether to try again.
const Lines kPresets = {"SetCommStatusAction 255 0", "SetAllResponseCodesAction 0", "SetResponseCodeAction 5 1",
                        "SetResponseCodeAction 9 1", "SetDeviceStatusAction 255 0"};
// The presets come before the warning and the abort methods after it, so an abort at the warning
// leaves the presets and the warning as the only lines.
const Lines kStart = Join({kPresets,
                           {kWarning, "AddAbortMethod AM_re_read_mapping", "AddAbortMethod auto_loop_msg",
                            "SendCommand 140", "SendCommand 50"}});
// The code is the choice plus one: 0 assigns 1 and 1 assigns 2. Commands 15 and 14 follow even
// when command 51 is refused, before the question whether to try again.
Lines PvStep(int choice, int code, int response = 0, std::string_view options = "TermTemp|Snsr 1",
             int sensor_type = 1) {
  return {"GetIntegerValue sensor_1_type = " + std::to_string(sensor_type),
          "SelectFromList: Select PV [" + std::string(options) + "] -> " + std::to_string(choice),
          "AssignInteger primary_variable_code " + std::to_string(code),
          "SendCommandWithStatus 51 -> " + std::to_string(response),
          "Delay 2: ",
          "SendCommand 15",
          "SendCommand 14"};
}
// Without commands 15 and 14, unlike the PV step. "Not Used" stands last and assigns 250, so its
// choice is 2 with sensor 1 in the list and 1 without it.
Lines SvStep(int choice, int code, int response = 0, std::string_view options = "TermTemp|Snsr 1|Not Used",
             int sensor_type = 1) {
  return {"GetIntegerValue sensor_1_type = " + std::to_string(sensor_type),
          "SelectFromList: Select SV [" + std::string(options) + "] -> " + std::to_string(choice),
          "AssignInteger secondary_variable_code " + std::to_string(code),
          "SendCommandWithStatus 51 -> " + std::to_string(response), "Delay 2: "};
}
// Answer 0 repeats the refused step; answer 1 leads to ProcessAbort.
Lines Refused(int code, int answer) {
  return {"DisplayResponseStatus 51 " + std::to_string(code),
          "SelectFromList: Do you wish to correct the problem and try again? [Yes|No- Abort method] -> " +
              std::to_string(answer)};
}
// AM_re_read_mapping is removed before command 50, so a failure of that command runs auto_loop_msg
// alone.
Lines Mapping(std::string_view pv, std::string_view sv) {
  return {
      "RemoveAbortMethod AM_re_read_mapping", "SendCommand 50", "GetVariableId primary_variable_code = 43",
      "GetVariableId secondary_variable_code = 44",
      "Acknowledge: Variable mapping:\\r\\n  PV is " + std::string(pv) + "\\r\\n  SV is " + std::string(sv) + "\\r\\n"};
}
const std::string kLoopReturn = "Acknowledge: " + kLoopReturnNotice;
// The removal comes before the notice, so an abort at the notice finds nothing pending.
const Lines kEnd = {"RemoveAbortMethod auto_loop_msg", kLoopReturn};
// The abort methods of the step loop, in list order.
const Lines kReReadMapping = {"[AM_re_read_mapping] SetAllResponseCodesAction 0",
                              "[AM_re_read_mapping] SetCommStatusAction 255 0",
                              "[AM_re_read_mapping] SetDeviceStatusAction 255 0",
                              "[AM_re_read_mapping] SetNoDeviceAction 0",
                              "[AM_re_read_mapping] SendCommand 50",
                              "[AM_re_read_mapping] SendCommand 15",
                              "[AM_re_read_mapping] SendCommand 14"};
// The prefix in brackets names the abort method a line comes from; lines of the main method have
// none.
const Lines kAutoLoopMsg = {"[auto_loop_msg] " + kLoopReturn};

// A script for a transmitter whose sensor 1 is of that type (250: none).
hart::Script Remap(std::vector<hart::ScriptAnswer> answers,
                   std::map<std::int32_t, std::vector<hart::ScriptReply>> replies = {}, int sensor_type = 1) {
  return Script(std::move(answers), std::move(replies), {{"sensor_1_type", Variant::I4(sensor_type)}});
}

// The last reply scripted for a command is repeated: with {6, 0} for command 51, the first PV try
// gets 6, the second gets 0, and the SV step gets 0 again. Command 50 is sent twice, so {0, 5}
// lets the start pass and fails the one before the mapping display. Run as an abort method,
// ProcessAbort does not end the run, which goes on with the SV step.
const Scenario kScenarios[] = {
    {"PV sensor 1, SV not used: commands 140, 50, 51, 15, 14, 51, 50", Remap({Ok(), Pick(1), Pick(2), Ok(), Ok()}),
     Join({kStart, PvStep(1, 2), SvStep(2, 250), Mapping("2", "250"), kEnd})},
    {"no sensor 1: the PV list offers the terminal temperature alone, the SV list no sensor 1",
     Remap({Ok(), Pick(0), Pick(1), Ok(), Ok()}, {}, 250),
     Join({kStart, PvStep(0, 1, 0, "TermTemp", 250), SvStep(1, 250, 0, "TermTemp|Not Used", 250), Mapping("1", "250"),
           kEnd})},
    {"PV refused, \"Yes\": the PV step runs again with commands 15 and 14",
     Remap({Ok(), Pick(1), Pick(0), Pick(0), Pick(0), Ok(), Ok()}, {{51, Replies({6, 0})}}),
     Join({kStart, PvStep(1, 2, 6), Refused(6, 0), PvStep(0, 1), SvStep(0, 1), Mapping("1", "1"), kEnd})},
    {"SV refused, \"Yes\": the SV step runs again without commands 15 and 14",
     Remap({Ok(), Pick(1), Pick(1), Pick(0), Pick(0), Ok(), Ok()}, {{51, Replies({0, 16, 0})}}),
     Join({kStart, PvStep(1, 2), SvStep(1, 2, 16), Refused(16, 0), SvStep(0, 1), Mapping("2", "1"), kEnd})},
    {"sensor 1 removed between two tries: the repeated PV step offers the list that fits",
     Remap({Ok(), Pick(1), Pick(0), Pick(0), Pick(1), Ok(), Ok()},
           {{51, Replies({6, 0})}, {15, {[] {
                                      // The reply to command 15 also changes sensor_1_type to 250.
                                      // The refused first try sends command 15 at its end, so the
                                      // second try reads the new type and offers the shorter list.
                                      hart::ScriptReply r;
                                      r.values = {{"sensor_1_type", Variant::I4(250)}};
                                      return r;
                                    }()}}}),
     Join({kStart, PvStep(1, 2, 6), Refused(6, 0), PvStep(0, 1, 0, "TermTemp", 250),
           SvStep(1, 250, 0, "TermTemp|Not Used", 250), Mapping("1", "250"), kEnd})},
    {"\"No- Abort method\": AM_re_read_mapping, then auto_loop_msg; no mapping display",
     Remap({Ok(), Pick(1), Pick(1), Ok()}, {{51, Replies({6})}}),
     Join({kStart, PvStep(1, 2, 6), Refused(6, 1), {"ProcessAbort"}, kReReadMapping, kAutoLoopMsg})},
    {"response code 5 to command 51 aborts at once through the preset",
     Remap({Ok(), Pick(1), Ok()}, {{51, Replies({5})}}),
     Join({kStart,
           {"GetIntegerValue sensor_1_type = 1", "SelectFromList: Select PV [TermTemp|Snsr 1] -> 1",
            "AssignInteger primary_variable_code 2", "SendCommandWithStatus 51 -> 5"},
           kReReadMapping,
           kAutoLoopMsg})},
    {"response code 9 to command 140 aborts at once through the preset", Remap({Ok(), Ok()}, {{140, Replies({9})}}),
     Join({kPresets,
           {kWarning, "AddAbortMethod AM_re_read_mapping", "AddAbortMethod auto_loop_msg", "SendCommand 140"},
           kReReadMapping,
           kAutoLoopMsg})},
    {"response code 5 to the final command 50: only auto_loop_msg is pending",
     Remap({Ok(), Pick(1), Pick(2), Ok()}, {{50, Replies({0, 5})}}),
     Join({kStart,
           PvStep(1, 2),
           SvStep(2, 250),
           {"RemoveAbortMethod AM_re_read_mapping", "SendCommand 50"},
           kAutoLoopMsg})},
    {"aborted at the mapping display: only auto_loop_msg runs", Remap({Ok(), Pick(1), Pick(2), Abort(), Ok()}),
     Join({kStart, PvStep(1, 2), SvStep(2, 250), Mapping("2", "250"), kAutoLoopMsg})},
    {"aborted at the opening warning: no abort method of its own runs", Remap({Abort()}), Join({kPresets, {kWarning}})},
    {"aborted at the closing notice: nothing is pending any more", Remap({Ok(), Pick(1), Pick(2), Ok(), Abort()}),
     Join({kStart, PvStep(1, 2), SvStep(2, 250), Mapping("2", "250"), kEnd})},
    {"run as an abort method, \"No- Abort method\" goes on with the next step",
     Remap({Ok(), Pick(1), Pick(1), Pick(0), Ok(), Ok()}, {{51, Replies({6, 0})}}), Primary::Sensor1, true,
     Join({kStart, PvStep(1, 2, 6), Refused(6, 1), {"ProcessAbort"}, SvStep(0, 1), Mapping("2", "1"), kEnd})},
};

// The scenario names are sentences, which GoogleTest does not accept as test names, hence
// ScenarioName in place of the generator used for tables with identifier names.
INSTANTIATE_TEST_SUITE_P(VariableRemapping, ScenarioTest,
                         ::testing::ValuesIn(ScenariosOf("METHOD_variable_remapping", kScenarios)), ScenarioName);

// Which code each answer assigns, with and without sensor 1.
TEST(VariableRemapping, SelectionTable) {
  // Covers the choices open with sensor 1 and without it. The row {250, 0, 1, 1, 250} picks the
  // second SV entry, which is "Not Used" when sensor 1 is missing and so assigns 250; with sensor
  // 1 the same choice assigns 2.
  struct Row {
    int sensor_type, pv_choice, sv_choice, pv_code, sv_code;
  } const rows[] = {
      {1, 0, 0, 1, 1}, {1, 1, 1, 2, 2}, {1, 0, 2, 1, 250}, {1, 1, 0, 2, 1}, {250, 0, 0, 1, 1}, {250, 0, 1, 1, 250},
  };
  for (const Row& r : rows) {
    const RunOutcome out =
        RunMethod("METHOD_variable_remapping",
                  Remap({Ok(), Pick(r.pv_choice), Pick(r.sv_choice), Ok(), Ok()}, {}, r.sensor_type));
    ASSERT_TRUE(out.status.ok()) << out.status.text;
    Lines assigned;
    for (const auto& line : out.lines) {
      // Searching backwards from position 0 can match at the start alone, so this is a prefix
      // test.
      if (line.rfind("AssignInteger", 0) == 0) assigned.push_back(line);
    }
    // Requires exactly two assignments, primary first, so an extra or swapped one fails too.
    EXPECT_EQ(assigned, (Lines{"AssignInteger primary_variable_code " + std::to_string(r.pv_code),
                               "AssignInteger secondary_variable_code " + std::to_string(r.sv_code)}))
        << "sensor type " << r.sensor_type << ", answers " << r.pv_choice << " and " << r.sv_choice;
  }
}

}  // namespace
}  // namespace m4q::testing
