// Loop test run end to end on the scripted context: each option, the answers
// of command 40 before and after the output was fixed, and the clean-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "tests/support/method_run.h"

namespace m4q::testing::loop_test_test {
namespace {

// Runs the loop_test method against scripted menu choices and compares the builtin calls with
// lists joined from the pieces below. The method goes back to its menu after a value is fixed, or
// after one is refused as too high, so a run is a start, any number of menu rounds and an exit.
// The state that matters is the pending abort method: return_to_normal until command 40 first
// answers 0, leave_fixed_current_mode afterwards, and it decides how a run ends. Two further tests
// look at the order of host calls and at alarm levels that must not be sent.
const Lines kWarning = {"Acknowledge: Warning - Loop should be removed from automatic control."};
// Holds for write_protect = 0 only. With 1 the run stops after that read, before the status
// presets, so that scenario starts from kWarning alone and lists its own lines.
const Lines kStart = Join({kWarning,
                           {
                               "AddAbortMethod return_to_normal",
                               "SendCommand 15",
                               "GetIntegerValue write_protect = 0",
                               "SetAllResponseCodesAction 0",
                               "SetCommStatusAction 255 0",
                               "SetDeviceStatusAction 255 0",
                               "SetNoDeviceAction 0",
                           }});
// Takes the index that the transcript prints, counted from 0, so 2 is Simulate Alarm and 4 is
// Exit. This need not be the index scripted: Pick(9) lies outside the five entries, and its line
// is expected as Select(0), followed by the clean-up.
std::string Select(int choice) {
  return "SelectFromList: Choose Analog Output Level: [4 mA|20 mA|Simulate Alarm|Other|Exit] -> " +
         std::to_string(choice);
}
// The output is fixed: the first time the abort method is swapped.
const Lines kSwap = {"RemoveAbortMethod return_to_normal", "AddAbortMethod leave_fixed_current_mode"};
// Follows each command 40 that answered 0. In the first such round kSwap stands between the two;
// later rounds go straight from the command to this. The value is text, since it must match the
// printed number, as in "3.4028235e+38".
Lines FixedAt(std::string_view value) {
  return {"GetVariableId ma_analog_output_1_value = 52",
          "Acknowledge: Fld dev output is fixed at " + std::string(value) + " mA"};
}
// What comes first differs by cause: a refused command shows its response status, while an alarm
// level out of range shows kAlarmLevelOutOfRange and no status.
const Lines kAbortMessage = {"Delay 2: Aborting method due to last error", "ProcessAbort"};
// Exit normally sends nothing more, because ProcessAbort ends the run. In a run that is itself an
// abort method it does not, and command 40 goes out once more with the value still set.
const Lines kExit = {Select(4), "ProcessAbort"};

// The alarm direction and levels after commands 15 and 189; the level
// given replaces the one that the direction selects.
const std::string kAlarmLevelOutOfRange = "Acknowledge: Alarm level from device out of range";
// "Other": the value entered, which command 40 then sends.
Lines Other(std::string_view value) {
  // There is no AssignFloat here, unlike the other choices, because the edit itself sets the
  // variable. "confirm" stands for an answer of Ok() without a number, which keeps the current
  // value: after 4 mA was fixed, 4 is sent again.
  return {"EditDeviceVariable ma_analog_output_1_value: Output -> " + std::string(value)};
}

// Shared by two scenarios, to show that the run is the same with the terminal temperature as
// primary variable.
const Lines k4mAThenExit = Join({kStart,
                                 {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
                                 kSwap,
                                 FixedAt("4"),
                                 kExit,
                                 kLeaveFixedCurrentMode});

// Script answers are used in prompt order. {Ok(), Pick(2), Ok(), Pick(4), Ok()} is the warning,
// Simulate Alarm, the "fixed at" notice, Exit and the clean-up's prompt. AlarmLevels(0) selects
// the high level, 21.75, and AlarmLevels(1) the low one, 3.6; a second argument replaces the
// selected level. Replies({0, 16, 0}) for command 40 accepts 4 mA, refuses 20 mA and accepts the
// clean-up's own command. Where no value was accepted, as with Replies({3}) or Replies({7}), kSwap
// is absent and kReturnToNormalNote ends the list.
const Scenario kScenarios[] = {
    {"Exit at once: return_to_normal runs, command 40 is never sent", Script({Ok(), Pick(4), Ok()}),
     Join({kStart, kExit, {kReturnToNormalNote}})},
    {"4 mA, then Exit: leave_fixed_current_mode runs", Script({Ok(), Pick(0), Ok(), Pick(4), Ok()}), k4mAThenExit},
    {"4 mA with the terminal temperature as primary variable names the same output",
     Script({Ok(), Pick(0), Ok(), Pick(4), Ok()}), Primary::Terminal, false, k4mAThenExit},
    {"two values: the second notice changes the abort list no more",
     Script({Ok(), Pick(0), Ok(), Pick(1), Ok(), Pick(4), Ok()}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {Select(1), "AssignFloat ma_analog_output_1_value 20", "SendCommandWithStatus 40 -> 0"},
           FixedAt("20"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"Simulate Alarm, direction high: commands 15 and 189, then the high alarm level",
     Script({Ok(), Pick(2), Ok(), Pick(4), Ok()}, {}, AlarmLevels(0)),
     Join({kStart,
           {Select(2), "SendCommand 15", "SendCommand 189", "GetIntegerValue ma_analog_output_1_alarm_select = 0",
            "GetFloatValue high_alarm_value = 21.75", "AssignFloat ma_analog_output_1_value 21.75",
            "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("21.75"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"Simulate Alarm, direction low", Script({Ok(), Pick(2), Ok(), Pick(4), Ok()}, {}, AlarmLevels(1)),
     Join({kStart,
           {Select(2), "SendCommand 15", "SendCommand 189", "GetIntegerValue ma_analog_output_1_alarm_select = 1",
            "GetFloatValue low_alarm_value = 3.6", "AssignFloat ma_analog_output_1_value 3.6",
            "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("3.6"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"Other: the user's value is sent", Script({Ok(), Pick(3), Enter(12.5), Ok(), Pick(4), Ok()}),
     Join({kStart,
           {Select(3)},
           Other("12.5"),
           {"SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("12.5"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"4 mA, then Other confirmed with Enter: the value stays 4 and is sent again",
     Script({Ok(), Pick(0), Ok(), Pick(3), Ok(), Ok(), Pick(4), Ok()}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {Select(3)},
           Other("confirm"),
           {"SendCommandWithStatus 40 -> 0"},
           FixedAt("4"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"Other beyond a single after 4 mA was fixed does not fit the edit: nothing sent, the loop is returned",
     Script({Ok(), Pick(0), Ok(), Pick(3), Enter(-1e39), Ok()}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {Select(3)},
           Other("-1e+39"),
           kLeaveFixedCurrentMode})},
    {"an alarm level beyond a single after 4 mA was fixed: the abort path returns the loop",
     Script({Ok(), Pick(0), Ok(), Pick(2), Ok()}, {}, AlarmLevels(0, 1e300)),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {Select(2), "SendCommand 15", "SendCommand 189", "GetIntegerValue ma_analog_output_1_alarm_select = 0",
            "GetFloatValue high_alarm_value = 1e+300", kAlarmLevelOutOfRange},
           kAbortMessage,
           kLeaveFixedCurrentMode})},
    {"an alarm level that rounds to the largest single goes out as the largest single",
     Script({Ok(), Pick(2), Ok(), Pick(4), Ok()}, {}, AlarmLevels(0, 3.4028235e38)),
     Join({kStart,
           {Select(2), "SendCommand 15", "SendCommand 189", "GetIntegerValue ma_analog_output_1_alarm_select = 0",
            "GetFloatValue high_alarm_value = 3.4028235e+38", "AssignFloat ma_analog_output_1_value 3.4028235e+38",
            "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("3.4028235e+38"),
           kExit,
           kLeaveFixedCurrentMode})},
    {"an alarm level that is no number before any value was fixed: return_to_normal runs",
     Script({Ok(), Pick(2), Ok(), Ok()}, {}, AlarmLevels(1, std::numeric_limits<double>::quiet_NaN())),
     Join({kStart,
           {Select(2), "SendCommand 15", "SendCommand 189", "GetIntegerValue ma_analog_output_1_alarm_select = 1",
            "GetFloatValue low_alarm_value = nan", kAlarmLevelOutOfRange},
           kAbortMessage,
           {kReturnToNormalNote}})},
    {"a selection outside the list aborts the run as the user would: leave_fixed_current_mode runs",
     Script({Ok(), Pick(3), Enter(7), Ok(), Pick(9)}),
     Join({kStart,
           {Select(3)},
           Other("7"),
           {"SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("7"),
           {Select(0)},
           kLeaveFixedCurrentMode})},
    {"value too high: its status is shown once and the user picks again",
     Script({Ok(), Pick(0), Pick(4), Ok()}, {{40, Replies({3})}}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 3",
            "DisplayResponseStatus 40 3"},
           kExit,
           {kReturnToNormalNote}})},
    {"refused before a value was fixed: the abort message, then return_to_normal",
     Script({Ok(), Pick(0), Ok()}, {{40, Replies({7})}}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 7",
            "DisplayResponseStatus 40 7"},
           kAbortMessage,
           {kReturnToNormalNote}})},
    {"refused after a value was fixed: leave_fixed_current_mode runs",
     Script({Ok(), Pick(0), Ok(), Pick(1), Ok()}, {{40, Replies({0, 16, 0})}}),
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {Select(1), "AssignFloat ma_analog_output_1_value 20", "SendCommandWithStatus 40 -> 16",
            "DisplayResponseStatus 40 16"},
           kAbortMessage,
           kLeaveFixedCurrentMode})},
    {"write-protected device: refusal, then return_to_normal; no preset, no selection",
     Script({Ok(), Ok(), Ok()}, {}, {{"write_protect", Variant::I4(1)}}),
     Join({kWarning,
           {"AddAbortMethod return_to_normal", "SendCommand 15", "GetIntegerValue write_protect = 1",
            "Acknowledge:  >>> ABORTING <<<\\r\\nWrite Protection is enabled, it must be disabled to do a loop test.",
            "ProcessAbort", kReturnToNormalNote}})},
    {"aborted at the warning: no abort method of its own runs", Script({Abort()}), kWarning},
    // Run as an abort method no check ends it: a refused value shows its status
    // and the abort message twice, Exit still sends command 40, and the final
    // process abort runs nothing.
    {"run as an abort method", Script({Ok(), Pick(0), Pick(4), Ok()}, {{40, Replies({7, 0})}}), Primary::Sensor1, true,
     Join({kStart,
           {Select(0), "AssignFloat ma_analog_output_1_value 4", "SendCommandWithStatus 40 -> 7",
            "DisplayResponseStatus 40 7"},
           kAbortMessage,
           {"DisplayResponseStatus 40 7"},
           kAbortMessage,
           {Select(4), "ProcessAbort", "SendCommandWithStatus 40 -> 0"},
           kSwap,
           FixedAt("4"),
           {"ProcessAbort"}})},
};

INSTANTIATE_TEST_SUITE_P(LoopTest, ScenarioTest, ::testing::ValuesIn(ScenariosOf("loop_test", kScenarios)),
                         ScenarioName);

// The output is resolved, and a reference that does not resolve reported,
// before the alarm level is read; the level goes out all the same.
TEST(LoopTest, OutputResolvedBeforeTheAlarmLevelIsRead) {
  // The host is kept in a variable because its journal is read after the run; the order of
  // ReportError against the builtins is taken from there.
  MethodHost host(Primary::OutputNotAVariable);
  const RunOutcome out = host.Run("loop_test", Script({Ok(), Pick(2), Ok(), Pick(4), Ok()}, {}, AlarmLevels(1)));
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  Lines calls;
  // The three members are enough to show the order: the report of the unresolved output, the read
  // of the level and the assignment that uses both.
  for (const auto& call : host.test().journal().calls()) {
    if (call.member == "ReportError" || call.member == "GetFloatValue" || call.member == "AssignFloat") {
      calls.push_back(call.member + " " + call.args[0]);
    }
  }
  ASSERT_EQ(out.messages.size(), 3u);  // the alarm level's site, the id's, then leave_fixed_current_mode's
  // Searched for as a part of the message, so the test depends on the place and the reason but not
  // on the rest of the text.
  EXPECT_NE(out.messages[0].find("M4Q_51x: 859, 64: reference must evaluate to Variable"), std::string::npos);
  // Guards the iterator range below, which would run past the end if fewer calls were recorded.
  ASSERT_GE(calls.size(), 3u);
  // Only the first three calls are compared, since the clean-up adds its own report later. The
  // journal keeps text arguments in quotes, hence Quote around the message. Reading the level
  // before resolving the output would put GetFloatValue first and fail here.
  EXPECT_EQ(Lines(calls.begin(), calls.begin() + 3),
            (Lines{"ReportError " + hart::Quote(out.messages[0]), "GetFloatValue \"low_alarm_value\"",
                   "AssignFloat \"!Nothing!\""}));
}

// Whatever the reason the alarm level is no current (rounding to no finite
// single, infinite), no command 40 goes out with it and the pending abort
// method runs.
TEST(LoopTest, AlarmLevelThatIsNoCurrentIsNeverSent) {
  // The first level is just past the limit: the largest single is about 3.40282347e38, and
  // -3.4028236e38 is beyond the point where rounding still gives a finite one. By contrast
  // 3.4028235e38, in the table above, rounds to the largest single and is sent. The others are far
  // outside or already infinite.
  for (const double level : {-3.4028236e38, 1e39, -1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(level);
    // 4 mA is fixed first so that leave_fixed_current_mode is the pending abort method when the
    // level turns out to be unusable.
    const RunOutcome out =
        RunMethod("loop_test", Script({Ok(), Pick(0), Ok(), Pick(2), Ok()}, {}, AlarmLevels(0, level)));
    // Ending through the abort path is a normal outcome for the host, so the status is ok and the
    // checks below have to show what was sent.
    ASSERT_TRUE(out.status.ok()) << out.status.text;
    // In order: the start, 4 mA, then 15 and 189 to fetch the alarm data, then the clean-up. A
    // level that was sent would add another 40 before the last.
    EXPECT_EQ(CommandsSent(out), (Lines{"15", "40", "15", "189", "40"}));  // the last one leave_fixed_current_mode's
    // The clean-up's last line closing the run shows that it went through to its end, not just
    // that it began.
    EXPECT_EQ(out.lines.back(), kLeaveFixedCurrentMode.back());
  }
}

}  // namespace
}  // namespace m4q::testing::loop_test_test
