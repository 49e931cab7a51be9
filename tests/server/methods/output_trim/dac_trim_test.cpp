// D/A trim run end to end on the scripted context: the order of commands,
// prompts and abort-list changes, both halves, the error exits and the
// clean-up through the pending abort method.
#include <gtest/gtest.h>

#include "tests/support/method_run.h"

namespace m4q::testing::dac_trim_test {
namespace {

// Runs the dac_trim method from its first warning to its clean-up against scripted answers and
// states, as lines of text, the builtin calls expected of the run. The constants and small
// functions at the top are pieces of such a run, joined in the order the run reaches them: start,
// output fixed at 4 mA, trim, match question, then the same at 20 mA. Scenarios share these
// pieces, so editing one changes the expectation of several runs at once. The last test covers an
// output reference that resolves to Nothing and checks messages, arguments and commands instead of
// whole runs.
const Lines kStart = {
    "Acknowledge: WARN-Loop should be removed from automatic control",
    "AddAbortMethod return_to_normal",
    "SendCommand 15",
    "GetIntegerValue write_protect = 0",
    "Acknowledge: Connect reference meter",
    "SetCommStatusAction 255 0",
    "SetAllResponseCodesAction 0",
    "SetDeviceStatusAction 255 0",
    "SetNoDeviceAction 0",
};
// The abort method is swapped only once command 40 has answered 0. Before that no current was
// fixed and return_to_normal is the pending clean-up; from here on an abort has to go through
// leave_fixed_current_mode. The scenario refused with 7 at 4 mA therefore spells out its own lines
// instead of using this list.
const Lines kFix4mA = {
    "Acknowledge: Setting fld dev output to 4mA",
    "AssignFloat ma_analog_output_1_value 4",
    "SendCommandWithStatus 40 -> 0",
    "RemoveAbortMethod return_to_normal",
    "AddAbortMethod leave_fixed_current_mode",
    "GetVariableId ma_analog_output_1_value = 52",
};
// The meter reading entered, which the trim command then sends.
Lines Reading(std::string_view reading) {
  // The reading is passed as text because it has to match the way the transcript prints the
  // number: Enter(-1e300) appears as "-1e+300".
  return {"EditDeviceVariable ma_analog_output_1_value: Enter meter value -> " + std::string(reading)};
}
// The assignment back to 4 is expected whatever the code, since the edit has put the meter reading
// into the same variable. Trim4mA("4.2", 3) gives the edit line, "45 -> 3" and the assignment; for
// a non-zero code the scenario adds the DisplayResponseStatus line after it.
Lines Trim4mA(std::string_view reading, int code) {
  return Join({Reading(reading),
               {"SendCommandWithStatus 45 -> " + std::to_string(code), "AssignFloat ma_analog_output_1_value 4"}});
}
// Stops just before the answer so that a scenario can append the index picked: "0" for Yes, "1"
// for No, which leads to another reading.
const std::string kMatch4mA = "SelectFromList: Fld dev output 4 mA equal to reference meter? [Yes|No] -> ";
// Unlike the 4 mA list, this one has no abort-list change and no GetVariableId:
// leave_fixed_current_mode is already pending when the 20 mA half begins.
const Lines kFix20mA = {
    "Acknowledge: Setting fld dev output to 20mA",
    "AssignFloat ma_analog_output_1_value 20",
    "SendCommandWithStatus 40 -> 0",
};
// Same shape as the 4 mA half, but the reading goes out with command 46 and the variable returns
// to 20.
Lines Trim20mA(std::string_view reading, int code) {
  return Join({Reading(reading),
               {"SendCommandWithStatus 46 -> " + std::to_string(code), "AssignFloat ma_analog_output_1_value 20"}});
}
const std::string kMatch20mA = "SelectFromList: Fld dev output 20 mA equal to reference meter? [Yes|No] -> ";
// Built from kMatch20mA, so it must stay below it: objects in one source file are initialized from
// top to bottom, and a list joined earlier would read a string not yet constructed.
const Lines kTrim20mA = Join({Trim20mA("20.02", 0), {kMatch20mA + "0"}});
// The 20 mA half answered 0 and "Yes", then the run's own abort and its
// clean-up.
const Lines kEnd20mA = Join({kFix20mA, kTrim20mA, {"ProcessAbort"}, kLeaveFixedCurrentMode});
// The status line that comes before this exit is left out because it carries the command and code,
// such as "DisplayResponseStatus 46 9". The clean-up that follows depends on which abort method is
// pending, so scenarios add that too.
const Lines kErrorExit = {
    "Delay 2: Aborting method due to last error",
    "ProcessAbort",
};

// The answers of a run that goes through: the warning, the meter, the 4 mA
// notice, then the readings and match answers given, the 20 mA notice, its
// reading and "Yes".
std::vector<hart::ScriptAnswer> Through(std::vector<hart::ScriptAnswer> at_4mA) {
  // Only the 4 mA answers vary. With {Enter(4.01), Pick(0)} the script has nine answers: three
  // here, the two given and four below.
  std::vector<hart::ScriptAnswer> a = {Ok(), Ok(), Ok()};
  a.insert(a.end(), at_4mA.begin(), at_4mA.end());
  // The last Ok answers the prompt of leave_fixed_current_mode. A run that has no clean-up, such
  // as the one started as an abort method, can't use this function and lists its answers without
  // it.
  for (auto answer : {Ok(), Enter(20.02), Pick(0), Ok()}) a.push_back(answer);
  return a;
}

// Each entry holds a name, a script, optionally the primary variable and whether the run is itself
// an abort method, then the expected lines. A script takes the user's answers, the replies by
// command number and the variable values. Replies are used up in sending order: {45, Replies({3,
// 0})} refuses 4.2 and accepts 4.01, and {40, Replies({0, 16, 0})} accepts 4 mA, refuses 20 mA and
// accepts the clean-up's own command 40. Commands without a scripted reply answer 0 here.
const Scenario kScenarios[] = {
    {"trims both ends and leaves fixed-current mode at the end", Script(Through({Enter(4.01), Pick(0)})),
     Join({kStart, kFix4mA, Trim4mA("4.01", 0), {kMatch4mA + "0"}, kEnd20mA})},
    {"write-protected device: refusal, then return_to_normal; no preset, no command 40",
     Script({Ok(), Ok(), Ok()}, {}, {{"write_protect", Variant::I4(1)}}),
     {"Acknowledge: WARN-Loop should be removed from automatic control", "AddAbortMethod return_to_normal",
      "SendCommand 15", "GetIntegerValue write_protect = 1",
      "Acknowledge:  >>> ABORTING <<<\\r\\nWrite Protection is enabled, it must be disabled to do a DAC trim.",
      "ProcessAbort", kReturnToNormalNote}},
    {"trim value too high asks for the reading again without the match question",
     Script(Through({Enter(4.2), Enter(4.01), Pick(0)}), {{45, Replies({3, 0})}}),
     Join({kStart,
           kFix4mA,
           Trim4mA("4.2", 3),
           {"DisplayResponseStatus 45 3"},
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kEnd20mA})},
    {"\"No\" twice at 4 mA: three passes before the 20 mA notice",
     Script(Through({Enter(4.1), Pick(1), Enter(3.9), Pick(1), Enter(4.01), Pick(0)})),
     Join({kStart,
           kFix4mA,
           Trim4mA("4.1", 0),
           {kMatch4mA + "1"},
           Trim4mA("3.9", 0),
           {kMatch4mA + "1"},
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kEnd20mA})},
    {"command 40 refused at 4 mA: return_to_normal runs, leave_fixed_current_mode is never added",
     Script({Ok(), Ok(), Ok(), Ok()}, {{40, Replies({7})}}),
     Join({kStart,
           {"Acknowledge: Setting fld dev output to 4mA", "AssignFloat ma_analog_output_1_value 4",
            "SendCommandWithStatus 40 -> 7", "DisplayResponseStatus 40 7"},
           kErrorExit,
           {kReturnToNormalNote}})},
    {"command 40 refused at 20 mA: leave_fixed_current_mode runs",
     Script({Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Ok()}, {{40, Replies({0, 16, 0})}}),
     Join({kStart,
           kFix4mA,
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           {"Acknowledge: Setting fld dev output to 20mA", "AssignFloat ma_analog_output_1_value 20",
            "SendCommandWithStatus 40 -> 16", "DisplayResponseStatus 40 16"},
           kErrorExit,
           kLeaveFixedCurrentMode})},
    {"command 46 answered 9: the error exit runs leave_fixed_current_mode",
     Script({Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Enter(20.02), Ok()}, {{46, Replies({9})}}),
     Join({kStart,
           kFix4mA,
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kFix20mA,
           Trim20mA("20.02", 9),
           {"DisplayResponseStatus 46 9"},
           kErrorExit,
           kLeaveFixedCurrentMode})},
    {"trim value too low at either end asks for the reading again",
     Script({Ok(), Ok(), Ok(), Enter(3.8), Enter(4.01), Pick(0), Ok(), Enter(19.7), Enter(20.02), Pick(0), Ok()},
            {{45, Replies({4, 0})}, {46, Replies({4, 0})}}),
     Join({kStart,
           kFix4mA,
           Trim4mA("3.8", 4),
           {"DisplayResponseStatus 45 4"},
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kFix20mA,
           Trim20mA("19.7", 4),
           {"DisplayResponseStatus 46 4"},
           kTrim20mA,
           {"ProcessAbort"},
           kLeaveFixedCurrentMode})},
    {"a reading beyond a single does not fit the edit: nothing is sent, leave_fixed_current_mode returns the loop",
     Script({Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Enter(-1e300), Ok()}),
     Join({kStart,
           kFix4mA,
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kFix20mA,
           Reading("-1e+300"),
           kLeaveFixedCurrentMode})},
    {"a device that does not answer the trim is no success: the error exit runs leave_fixed_current_mode",
     Script({Ok(), Ok(), Ok(), Enter(4.01), Ok()}, {{45, {NoDevice()}}}),
     Join({kStart,
           kFix4mA,
           Reading("4.01"),
           {"SendCommandWithStatus 45 -> no device", "AssignFloat ma_analog_output_1_value 4",
            "DisplayResponseStatus 45 128"},
           kErrorExit,
           kLeaveFixedCurrentMode})},
    {"aborted at the first warning: nothing is sent and no abort method runs",
     Script({Abort()}),
     {"Acknowledge: WARN-Loop should be removed from automatic control"}},
    {"run as an abort method: the refusal does not end it",
     Script({Ok(), Ok(), Ok(), Ok(), Enter(4.01), Pick(0), Ok(), Enter(20.02), Pick(0)}, {},
            {{"write_protect", Variant::I4(1)}}),
     Primary::Sensor1, true,
     Join({{"Acknowledge: WARN-Loop should be removed from automatic control", "AddAbortMethod return_to_normal",
            "SendCommand 15", "GetIntegerValue write_protect = 1",
            "Acknowledge:  >>> ABORTING <<<\\r\\nWrite Protection is enabled, it must be disabled to do a DAC trim.",
            "ProcessAbort", "Acknowledge: Connect reference meter", "SetCommStatusAction 255 0",
            "SetAllResponseCodesAction 0", "SetDeviceStatusAction 255 0", "SetNoDeviceAction 0"},
           kFix4mA,
           Trim4mA("4.01", 0),
           {kMatch4mA + "0"},
           kFix20mA,
           kTrim20mA,
           {"ProcessAbort"}})},
};

INSTANTIATE_TEST_SUITE_P(DacTrim, ScenarioTest, ::testing::ValuesIn(ScenariosOf("dac_trim", kScenarios)), ScenarioName);

TEST(DacTrim, PrimaryVariableNotUsedReportsEachReferenceSiteInOrder) {
  // The answers are those of the first scenario, so any difference in the run comes from the
  // primary variable alone.
  const RunOutcome out = RunMethod("dac_trim", Script(Through({Enter(4.01), Pick(0)})), Primary::NotUsed);
  // An unresolved reference is reported as a message and does not fail the run, so the status is
  // still ok.
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  const std::string file(kDeviceSource);
  // Seven messages from dac_trim and one from the clean-up, in the order of the calls listed
  // below. The column is padded to three characters, hence ", 69" with a space but ",101" without.
  EXPECT_EQ(
      out.messages,
      (Lines{file + ": 582, 69: reference evaluates to Nothing", file + ": 595, 75: reference evaluates to Nothing",
             file + ": 599,101: reference evaluates to Nothing", file + ": 601, 77: reference evaluates to Nothing",
             file + ": 621, 69: reference evaluates to Nothing", file + ": 633,101: reference evaluates to Nothing",
             file + ": 635, 77: reference evaluates to Nothing",
             // the clean-up's own reference, in its own source file
             R"(00\\03\\0702\\CMN7_2: 433, 69: reference evaluates to Nothing)"}));
  // Every builtin that names the output gets "!Nothing!", and the commands go out all the same.
  Lines named;
  // The transcript also holds steps that name no output, so only the three builtins that take the
  // reference are picked out.
  for (const auto& s : out.transcript) {
    if (s.builtin == "AssignFloat" || s.builtin == "GetVariableId" || s.builtin == "EditDeviceVariable") {
      // EditDeviceVariable has the reference as its third argument, the other two builtins as
      // their first.
      named.push_back(s.method + " " + s.builtin + " " + s.arguments[s.builtin == "EditDeviceVariable" ? 2 : 0]);
    }
  }
  EXPECT_EQ(named, (Lines{"dac_trim AssignFloat \"!Nothing!\"", "dac_trim GetVariableId \"!Nothing!\"",
                          "dac_trim EditDeviceVariable \"!Nothing!\"", "dac_trim AssignFloat \"!Nothing!\"",
                          "dac_trim AssignFloat \"!Nothing!\"", "dac_trim EditDeviceVariable \"!Nothing!\"",
                          "dac_trim AssignFloat \"!Nothing!\"", "leave_fixed_current_mode AssignFloat \"!Nothing!\""}));
  // The three commands 40 are the fix at 4 mA, the fix at 20 mA and the one from
  // leave_fixed_current_mode.
  EXPECT_EQ(CommandsSent(out), (Lines{"15", "40", "45", "40", "46", "40"}));
}

}  // namespace
}  // namespace m4q::testing::dac_trim_test
