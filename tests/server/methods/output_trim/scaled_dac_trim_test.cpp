// Scaled D/A trim run end to end on the scripted context: the scale loop,
// the scaled readings, the failures at either end, and the readings whose
// current overflows a single, which end the body with an error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "methods/output_trim/output_arithmetic.h"
#include "tests/support/method_run.h"

namespace m4q::testing {
namespace {

// Expected first in every row of the table below, even where the run is aborted at the warning, so
// the body has to set these four before its first prompt.
const Lines kPresets = {"SetCommStatusAction 255 0", "SetDeviceStatusAction 255 0", "SetAllResponseCodesAction 0",
                        "SetNoDeviceAction 0"};
// Takes the first answer of each script: Ok() goes on, Abort() ends the run here. No abort method
// has been added yet at this point, so an abort leaves nothing to clean up.
const Lines kWarning = {"Acknowledge: WARN-Loop should be removed from automatic control"};
// Takes a single scripted answer, the Ok() of the warning. It ends with write_protect read as 0,
// so the write-protected rows spell these lines out with a 1 instead of using it.
const Lines kStart = Join(
    {kPresets, kWarning, {"AddAbortMethod return_to_normal", "SendCommand 15", "GetIntegerValue write_protect = 0"}});
// The choice is the zero-based place in the bracketed list: 0 proceeds with the scale shown, 1
// goes on to EditScale and then asks again. The ends are compared as printed text, so a caller
// passes "1e-38" and not a number.
std::string Scale(std::string_view low, std::string_view high, int choice) {
  return "SelectFromList: Trim will be scaled from " + std::string(low) + " to " + std::string(high) +
         " [Proceed|Change] -> " + std::to_string(choice);
}
// The arguments go in pairs, old then new, the low end first. Each edit starts at the value held
// so far, even one just refused: after 10 and 10 are turned down, the next round is
// EditScale("10", "10", "10", "20").
Lines EditScale(std::string_view old_low, std::string_view low, std::string_view old_high, std::string_view high) {
  return {"EditLocalVariable " + std::string(old_low) + ": Set scale- Lo output value -> " + std::string(low),
          "EditLocalVariable " + std::string(old_high) + ": Set scale- Hi output value -> " + std::string(high)};
}
// Shown once, after the scale is accepted and before any current is fixed; it takes one Ok().
const std::string kMeter = "Acknowledge: Connect reference meter";
// One Ok() answers the prompt, then the current is assigned before command 40 is sent. With a code
// other than 0 the caller has to add the response display, kAbortMessage and the lines of the
// abort method pending at that time.
Lines Fix(std::string_view current, int code = 0) {
  return {"Acknowledge: Setting fld dev output to " + std::string(current) + "mA",
          "AssignFloat ma_analog_output_1_value " + std::string(current),
          "SendCommandWithStatus 40 -> " + std::to_string(code)};
}
// Comes only after command 40 has succeeded at 4 mA, and is not repeated at 20 mA. It decides the
// clean-up: a failure before it runs return_to_normal, a failure after it runs
// leave_fixed_current_mode.
const Lines kSwap = {"RemoveAbortMethod return_to_normal", "AddAbortMethod leave_fixed_current_mode"};
// One pass of a trim loop: the reading starts at the scale end, the scaled
// current is sent with the trim command.
Lines Pass(std::string_view start, std::string_view reading, std::string_view current, int command, int code) {
  // The start is the scale's end on every pass, not the reading entered before. The scale maps
  // linearly onto 4 to 20 mA: on 10 to 20 a reading of 15 is half way, so 4 + 16 * 0.5 = 12 is
  // assigned. The zero point sends command 45, the gain point 46.
  return {"EditLocalVariable " + std::string(start) + ": Enter meter value -> " + std::string(reading),
          "AssignFloat ma_analog_output_1_value " + std::string(current),
          "SendCommandWithStatus " + std::to_string(command) + " -> " + std::to_string(code)};
}
// Choice 0 (Yes) leaves the trim loop, 1 (No) leads to another Pass from the same scale end. The
// question follows only a trim command answered with 0; after any other code the expected lines go
// on without it.
std::string Check(std::string_view scale_end, int choice) {
  return "SelectFromList: Scaled output: " + std::string(scale_end) + " equal readout device? [Yes|No] -> " +
         std::to_string(choice);
}
// The zero point fixed: the abort method swapped.
const Lines kZeroFixed = Join({Fix("4"), kSwap});
// The gain point answered 0 and "Yes", then the run's own abort and its
// clean-up.
Lines GainPointAndEnd(std::string_view high, std::string_view reading, std::string_view current) {
  // Fits only a gain point that succeeds at the first try in a run of its own. Rows where command
  // 40 or 46 fails there, or where the method runs as an abort method, list their lines one by
  // one.
  return Join(
      {Fix("20"), Pass(high, reading, current, 46, 0), {Check(high, 0), "ProcessAbort"}, kLeaveFixedCurrentMode});
}
// Follows the display of a failing response code. What comes after it in a row shows which abort
// method was pending: the return_to_normal note before kSwap, kLeaveFixedCurrentMode after it.
const Lines kAbortMessage = {"Delay 2: Aborting method due to last error", "ProcessAbort"};

// A script's answers are used up in the order of the prompts, so a prompt added to the method
// shifts every later answer. Replies are listed per command in the order of its sends: of {0, 11,
// 0} for command 40, the 0 goes to the send at 4 mA and the 11 to the one at 20 mA. Not every
// failing code aborts: 3 from command 45 asks for the reading again, while 6 from command 46 ends
// the run.
const Scenario kScenarios[] = {
    {"scale 4 to 20: the reading is the current",
     Script({Ok(), Pick(0), Ok(), Ok(), Enter(4.02), Pick(0), Ok(), Enter(19.98), Pick(0), Ok()}),
     Join({kStart,
           {Scale("4", "20", 0), kMeter},
           kZeroFixed,
           Pass("4", "4.02", "4.02", 45, 0),
           {Check("4", 0)},
           GainPointAndEnd("20", "19.98", "19.98")})},
    {"scale 0 to 100: readings 50 and 100 give 12 and 20 mA; a changed scale is shown once more",
     Script({Ok(), Pick(1), Enter(0), Enter(100), Pick(0), Ok(), Ok(), Enter(50), Pick(1), Enter(0), Pick(0), Ok(),
             Enter(100), Pick(0), Ok()}),
     Join({kStart,
           {Scale("4", "20", 1)},
           EditScale("4", "0", "20", "100"),
           {Scale("0", "100", 0), kMeter},
           kZeroFixed,
           Pass("0", "50", "12", 45, 0),
           {Check("0", 1)},
           Pass("0", "0", "4", 45, 0),
           {Check("0", 0)},
           GainPointAndEnd("100", "100", "20")})},
    {"an equal low and high is refused and both ends are asked again",
     Script({Ok(), Pick(1), Enter(10), Enter(10), Ok(), Enter(10), Enter(20), Pick(0), Ok(), Ok(), Enter(15), Pick(0),
             Ok(), Enter(20), Pick(0), Ok()}),
     Join({kStart,
           {Scale("4", "20", 1)},
           EditScale("4", "10", "20", "10"),
           {"Acknowledge: high - low = 0 is invalid"},
           EditScale("10", "10", "10", "20"),
           {Scale("10", "20", 0), kMeter},
           kZeroFixed,
           Pass("10", "15", "12", 45, 0),
           {Check("10", 0)},
           GainPointAndEnd("20", "20", "20")})},
    {"trim value too high: the reading is asked again from the scale's low end, without the question",
     Script({Ok(), Pick(0), Ok(), Ok(), Enter(4.5), Enter(4.02), Pick(0), Ok(), Enter(20), Pick(0), Ok()},
            {{45, Replies({3, 0})}}),
     Join({kStart,
           {Scale("4", "20", 0), kMeter},
           kZeroFixed,
           Pass("4", "4.5", "4.5", 45, 3),
           {"DisplayResponseStatus 45 3"},
           Pass("4", "4.02", "4.02", 45, 0),
           {Check("4", 0)},
           GainPointAndEnd("20", "20", "20")})},
    {"write-protected device: the message, then return_to_normal; no command 40",
     Script({Ok(), Ok(), Ok()}, {}, {{"write_protect", Variant::I4(1)}}),
     Join({kPresets,
           kWarning,
           {"AddAbortMethod return_to_normal", "SendCommand 15", "GetIntegerValue write_protect = 1",
            "Acknowledge:  >>> ABORTING <<<\\r\\nWrite Protection is enabled, it must be disabled to do a scaled DAC "
            "trim.",
            "ProcessAbort", kReturnToNormalNote}})},
    {"command 40 failing at 4 mA: return_to_normal runs",
     Script({Ok(), Pick(0), Ok(), Ok(), Ok()}, {{40, Replies({16})}}),
     Join({kStart,
           {Scale("4", "20", 0), kMeter},
           Fix("4", 16),
           {"DisplayResponseStatus 40 16"},
           kAbortMessage,
           {kReturnToNormalNote}})},
    {"command 40 failing at 20 mA: leave_fixed_current_mode runs",
     Script({Ok(), Pick(0), Ok(), Ok(), Enter(4), Pick(0), Ok(), Ok()}, {{40, Replies({0, 11, 0})}}),
     Join({kStart,
           {Scale("4", "20", 0), kMeter},
           kZeroFixed,
           Pass("4", "4", "4", 45, 0),
           {Check("4", 0)},
           Fix("20", 11),
           {"DisplayResponseStatus 40 11"},
           kAbortMessage,
           kLeaveFixedCurrentMode})},
    {"command 46 failing: leave_fixed_current_mode runs",
     Script({Ok(), Pick(0), Ok(), Ok(), Enter(4), Pick(0), Ok(), Enter(20), Ok()}, {{46, Replies({6})}}),
     Join({kStart,
           {Scale("4", "20", 0), kMeter},
           kZeroFixed,
           Pass("4", "4", "4", 45, 0),
           {Check("4", 0)},
           Fix("20"),
           Pass("20", "20", "20", 46, 6),
           {"DisplayResponseStatus 46 6"},
           kAbortMessage,
           kLeaveFixedCurrentMode})},
    {"a scale end beyond a single does not fit the edit: the run is aborted there and return_to_normal runs",
     Script({Ok(), Pick(1), Enter(0), Enter(1e39), Ok()}),
     Join({kStart,
           {Scale("4", "20", 1), "EditLocalVariable 4: Set scale- Lo output value -> 0",
            "EditLocalVariable 20: Set scale- Hi output value -> 1e+39", kReturnToNormalNote}})},
    {"aborted at the first warning: the presets were set, no abort method runs", Script({Abort()}),
     Join({kPresets, kWarning})},
    {"run as an abort method: the write-protect abort does not end it",
     Script({Ok(), Ok(), Pick(0), Ok(), Ok(), Enter(4), Pick(0), Ok(), Enter(20), Pick(0)}, {},
            {{"write_protect", Variant::I4(1)}}),
     Primary::Sensor1, true,
     Join({kPresets,
           kWarning,
           {"AddAbortMethod return_to_normal", "SendCommand 15", "GetIntegerValue write_protect = 1",
            "Acknowledge:  >>> ABORTING <<<\\r\\nWrite Protection is enabled, it must be disabled to do a scaled DAC "
            "trim.",
            "ProcessAbort", Scale("4", "20", 0), kMeter},
           kZeroFixed,
           Pass("4", "4", "4", 45, 0),
           {Check("4", 0)},
           Fix("20"),
           Pass("20", "20", "20", 46, 0),
           {Check("20", 0), "ProcessAbort"}})},
};

// The body of these tests is the TEST_P in scenario_test.cpp, which also checks the abort checks
// and registrations around each statement. The test parameter points to its row, so the table has
// to outlive the tests, as it does at namespace scope.
INSTANTIATE_TEST_SUITE_P(ScaledDacTrim, ScenarioTest, ::testing::ValuesIn(ScenariosOf("scaled_dac_trim", kScenarios)),
                         ScenarioName);

// A reading whose current no single holds is a floating-point overflow: the
// body ends with the error right after the reading, before anything is
// assigned or sent with it and before any further prompt; the abort method
// pending then is left to the host, which runs it as on Abort. A reading a
// step inside the range of a single is assigned as the largest single.
TEST(ScaledDacTrim, AReadingWhoseCurrentOverflowsASingleEndsTheBodyWithAnError) {
  // On the scale 0 to 8 a reading r gives 2r + 4: half the largest single
  // (entered as 1.7014117e38) gives the largest single, the 4 being below its
  // last digit; the next single up, 2^127 (entered as 1.7014118e38), gives
  // 2^128, which no single holds. Likewise below 0.
  const double half_max = 1.7014117e38;
  const double above_half_max = 1.7014118e38;
  // Halving changes only the exponent, so the right side is exact. The literal has just eight
  // digits, and this makes sure that it rounds to that very single.
  ASSERT_EQ(static_cast<float>(half_max), std::numeric_limits<float>::max() / 2);
  // Both literals must land on neighbouring singles; were either to round elsewhere, the cases
  // below would no longer stand on the two sides of the limit.
  ASSERT_EQ(static_cast<float>(above_half_max), std::ldexp(1.0f, 127));
  // Uses up seven answers: the warning, Change, 0, 8, Proceed, the meter and the 4 mA prompt. The
  // eighth answer of a script is therefore the first reading.
  const Lines scale_0_to_8 =
      Join({kStart, {Scale("4", "20", 1)}, EditScale("4", "0", "20", "8"), {Scale("0", "8", 0), kMeter}, kZeroFixed});
  // In the first case the reading 3e38 is itself within a single, but 16 * 3e38 / 1e-38 is about
  // 4.8e77, far past the largest one of about 3.4e38.
  struct Case {
    const char* name;
    // Each script holds two more Ok() answers after the overflowing reading, so a body that went
    // on to another prompt would find an answer and add lines that the comparison catches.
    hart::Script script;
    // The last line is the edit that takes the overflowing reading: no assignment and no trim
    // command follow it.
    Lines expected;
  } const cases[] = {
      {"scale 0 to 1e-38, reading 3e38: the zero point ends at the reading",
       Script({Ok(), Pick(1), Enter(0), Enter(1e-38), Pick(0), Ok(), Ok(), Enter(3e38), Ok(), Ok()}),
       Join({kStart,
             {Scale("4", "20", 1)},
             EditScale("4", "0", "20", "1e-38"),
             {Scale("0", "1e-38", 0), kMeter},
             kZeroFixed,
             {"EditLocalVariable 0: Enter meter value -> 3e+38"}})},
      {"scale 0 to 8: half the largest single is trimmed at the zero point, the next single up ends the body",
       Script({Ok(), Pick(1), Enter(0), Enter(8), Pick(0), Ok(), Ok(), Enter(half_max), Pick(1), Enter(above_half_max),
               Ok(), Ok()}),
       Join({scale_0_to_8,
             Pass("0", "1.7014117e+38", "3.4028235e+38", 45, 0),
             {Check("0", 1), "EditLocalVariable 0: Enter meter value -> 1.7014118e+38"}})},
      {"scale 0 to 8 below 0, at the gain point: minus half the largest single is trimmed, the next single down ends "
       "the body",
       Script({Ok(), Pick(1), Enter(0), Enter(8), Pick(0), Ok(), Ok(), Enter(0), Pick(0), Ok(), Enter(-half_max),
               Pick(1), Enter(-above_half_max), Ok(), Ok()}),
       Join({scale_0_to_8,
             Pass("0", "0", "4", 45, 0),
             {Check("0", 0)},
             Fix("20"),
             Pass("8", "-1.7014117e+38", "-3.4028235e+38", 46, 0),
             {Check("8", 1), "EditLocalVariable 8: Enter meter value -> -1.7014118e+38"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome out = RunMethod("scaled_dac_trim", c.script);
    // The code tells this end from an abort, which the scenarios above show as clean-up lines and
    // not as an error of the body.
    EXPECT_EQ(out.status.code, output_trim::kFloatingPointError) << out.status.text;
    EXPECT_EQ(out.status.text, "floating-point error: the scaled value overflows a single");
    EXPECT_EQ(out.lines, c.expected);
    // The zero point was fixed in every case, so the swap has taken place and return_to_normal is
    // gone from the list. The entry is still pending because the body ended without running it.
    EXPECT_EQ(out.abort_list, (std::vector<std::string>{"leave_fixed_current_mode"}));
    // The readings fit the edit, unlike the scale end 1e39 in the scenarios; it is the scaled
    // current that does not fit.
    EXPECT_FALSE(out.unfit);
  }
  // The statement names the output, then forms its value: the reading's
  // reference is resolved, and reported, before the overflow ends the body.
  const RunOutcome unmapped = RunMethod("scaled_dac_trim", cases[0].script, Primary::NotUsed);
  // The unresolved reference is only reported; it neither stops the run earlier nor replaces the
  // error of the overflow.
  EXPECT_EQ(unmapped.status.code, output_trim::kFloatingPointError);
  // The first message comes from fixing 4 mA, the second from the reading. The gain point and
  // leave_fixed_current_mode, which report theirs in a full run, are never reached. The count is
  // asserted because the next check indexes the second message.
  ASSERT_EQ(unmapped.messages.size(), 2u);
  EXPECT_NE(unmapped.messages[1].find(": 743, 77: reference evaluates to Nothing"), std::string::npos)
      << unmapped.messages[1];
}

}  // namespace
}  // namespace m4q::testing
