// ddhost run: methods run end to end by the built tool with a script, as a
// person runs them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/tools/ddhost_process.h"
#include "tools/json/describe.h"

namespace m4q::testing {
namespace {

using ddhost::Json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DdhostRunTest : public DdhostFixture {};

TEST_F(DdhostRunTest, SelfTestRunsToItsEndWithTheScript) {
  const std::string script = Write("self_test.json", R"({
    "answers": [null, null],
    "replies": {"48": [{"ResponseCode": 32}, {"ResponseCode": 0, "MoreStatus": [0, 0, 129, 0, 2]}]}})");
  const Outcome o = Run({"run", "self_test", "--script", script});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Method"], "self_test");
  EXPECT_EQ(out["Outcome"],
            Json::parse(R"({"Returned": true, "Aborted": false, "AbortMethodsPending": ["auto_loop_msg"]})"));
  std::vector<std::string> calls;
  for (const auto& step : out["Transcript"]) {
    const std::string builtin = step["Builtin"];
    if (builtin == "IsAborted" || builtin == "RegisterLocals" || builtin.starts_with("Set")) continue;
    std::string line = builtin;
    if (step.contains("Command")) {
      line += " " + std::to_string(step["Command"].get<int>()) + " -> " +
              std::to_string(step["Reply"]["ResponseCode"].get<int>());
    }
    if (step.contains("Answer")) line += " [" + step["Answer"].get<std::string>() + "]";
    if (builtin == "DisplayTransmitterStatus") {
      line += " " + step["Arguments"][0].get<std::string>() + " " + step["Arguments"][1].get<std::string>() + ": " +
              step["Shown"].get<std::string>();
    }
    calls.push_back(line);
  }
  EXPECT_THAT(calls, ElementsAre("Acknowledge [confirm]", "AddAbortMethod", "SendCommand 41 -> 0", "Delay",
                                 "GetMoreStatus 48 -> 32", "Delay", "GetMoreStatus 48 -> 0",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_2\" 1: Status Bit 2-0",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_2\" 128: Excessive EMFs",
                                 "DisplayTransmitterStatus \"xmtr_specific_status_4\" 2: Sensor 1 Shorted",
                                 "Acknowledge [confirm]"));
  EXPECT_EQ(out["Transcript"][1]["Shown"],
            "   -WARNING-   \r\nPressing 'OK' will \r\nchange device output. \r\nPut loop in manual.");
}

TEST_F(DdhostRunTest, AnswersRunningOutAbortTheRunAsTheUserWould) {
  const Outcome o = Run({"run", "master_reset", "--script", Write("s.json", R"({"answers": [null]})")});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Outcome"]["Aborted"], true);
  std::vector<std::string> methods_sending_180;
  for (const auto& step : out["Transcript"]) {
    if (step.value("Command", 0) == 180) methods_sending_180.push_back(step["Method"]);
  }
  // The answers run out at the pass notice: the run is aborted there, so the
  // abort method, not the body, re-reads the calibrator mode.
  EXPECT_THAT(methods_sending_180, ElementsAre("AM_read_active_calibrator_mode"));
  EXPECT_EQ(o.err, "");  // the script said all it had to
}

// A value that its variable cannot hold, from the script's values or a
// reply's, is refused before the run: nothing runs, and one line names the
// variable, the value and what the variable holds.
TEST_F(DdhostRunTest, AValueThatItsVariableCannotHoldIsRefusedBeforeTheRun) {
  struct Case {
    const char* script;
    const char* says;
  } const cases[] = {
      {R"({"answers": [null], "values": {"write_protect": 70000}})",
       "in the script's values, write_protect cannot hold 70000: it holds a whole number from 0 to 255"},
      {R"({"replies": {"15": [{"Values": {"ma_analog_output_1_alarm_select": 32768}}]}})",
       "in the script's reply to command 15, ma_analog_output_1_alarm_select cannot hold 32768: it holds a whole "
       "number from 0 to 255"},
      {R"({"values": {"high_alarm_value": -40000, "low_alarm_value": 1e300}})",
       "in the script's values, low_alarm_value cannot hold 1e+300: it holds a finite number from "
       "-3.4028235e+38 to 3.4028235e+38"},
      // What rounds to the largest single is taken, what rounds beyond it not.
      {R"({"values": {"high_alarm_value": 3.4028235e38, "low_alarm_value": -3.40282356e38,
                      "ma_analog_output_1_value": 3.4028236e38}})",
       "in the script's values, ma_analog_output_1_value cannot hold 3.4028236e+38: it holds a finite number from "
       "-3.4028235e+38 to 3.4028235e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const Outcome o = Run({"run", "loop_test", "--script", Write("s.json", c.script)});
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, std::string("ddhost: ") + c.says + "\n");
  }
}

// An answer that does not fit its prompt aborts the run as the user would:
// the abort methods return the loop, and the outcome names the answer. The
// script is bad input: a line names the answer, its place and what would
// have fitted, and the exit code is 2, or 1 where the run also failed.
TEST_F(DdhostRunTest, AnUnfitAnswerAbortsTheRunAndIsBadInput) {
  const std::string fits =
      ", which takes the index of an option, from 0 to 4, or \"abort\": it was taken as the user's "
      "Abort\n";
  struct Case {
    const char* name;
    std::string script;
    int exit_code;
    std::string err;
  } const cases[] = {
      {"the last option", R"({"answers": [null, 0, null, 4, null]})", 0, ""},
      {"past the last option", R"({"answers": [null, 0, null, 5]})", 2,
       "ddhost: the script's answers[3], 5, does not fit SelectFromList in loop_test" + fits},
      {"a text, quoted short and printable",
       R"({"answers": [null, "\u001b]0;title\u0007)" + std::string(100, 'x') + "\"]}", 2,
       R"(ddhost: the script's answers[1], "\x1B]0;title\x07xxxxxxxxxxxxxxxxxxxxxx"..., does not fit )"
       "SelectFromList in loop_test" +
           fits},
      {"the clean-up then gives up",
       R"({"answers": [null, 0, null, 5], "replies": {"40": [{}, {"ResponseCode": 16}]}})", 1,
       "ddhost: the script's answers[3], 5, does not fit SelectFromList in loop_test" + fits +
           "ddhost: loop_test ended, and the output may still be fixed at 4 mA: the device accepted command 40 with "
           "that current, and none that leaves fixed-current mode after it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run({"run", "loop_test", "--script", Write("s.json", c.script)});
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(Json::parse(o.out).at("Outcome").contains("UnfitAnswer"), c.exit_code != 0);
  }

  // The JSON is that of the run, the abort methods' steps too.
  const Outcome o = Run({"run", "loop_test", "--script", Write("s.json", R"({"answers": [null, 3, 7, null, 9]})")});
  EXPECT_EQ(o.exit_code, 2);
  EXPECT_EQ(o.err, "ddhost: the script's answers[4], 9, does not fit SelectFromList in loop_test" + fits);
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Outcome"], Json::parse(R"({"Returned": true, "Aborted": true,
      "UnfitAnswer": {"Index": 4, "Answer": "9", "Method": "loop_test", "Prompt": "SelectFromList",
                      "Expected": "the index of an option, from 0 to 4, or \"abort\""},
      "AbortMethodsPending": ["leave_fixed_current_mode"]})"));
  std::vector<std::string> commands;
  for (const auto& step : out["Transcript"]) {
    if (step.contains("Command")) commands.push_back(step["Method"].get<std::string>() + " " + step["Command"].dump());
  }
  EXPECT_THAT(commands, ElementsAre("loop_test 15", "loop_test 40", "leave_fixed_current_mode 40"));
}

TEST_F(DdhostRunTest, WithoutScriptOrTerminalTheFirstPromptAborts) {
  const Outcome o = Run({"run", "give_unit_notice", "--language", "fr"});
  ASSERT_EQ(o.exit_code, 0) << o.err;
  const Json out = Json::parse(o.out);
  EXPECT_EQ(out["Language"], "fr");
  EXPECT_EQ(out["Outcome"]["Aborted"], true);
  EXPECT_EQ(out["Transcript"].back()["Builtin"], "GetAbortMethods");
  EXPECT_EQ(o.err,
            "ddhost: no --script is given and standard input is no terminal: the run aborts at the first prompt\n");
}

// A run that ends with the output possibly fixed says so in its outcome and
// in a line, after the line of an error and before that of an output that
// cannot be written, and exits with 1; so does a clean-up that the device
// never lets leave fixed-current mode, or whose reply gives a current other
// than 0; one that left fixed-current mode says nothing.
TEST_F(DdhostRunTest, ARunThatLeavesTheOutputFixedSaysSo) {
  const std::string fixed_at_4 =
      "ddhost: loop_test ended, and the output may still be fixed at 4 mA: the device accepted command 40 with that "
      "current, and none that leaves fixed-current mode after it\n";
  const std::string no_space = "ddhost: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* script;
    bool to_full;
    int exit_code;
    std::string err;
  } const cases[] = {
      {"left", {"run", "loop_test"}, R"({"answers": [null, 0, null, 4, null]})", false, 0, ""},
      // The device's own word: the reply to the accepted leave gives the
      // analog output's current back; 0 leaves, anything else does not.
      {"the leave's reply gives 0",
       {"run", "loop_test"},
       R"({"answers": [null, 0, null, 4, null],
           "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 0, "Values": {"ma_analog_output_1_value": 0}}]}})",
       false,
       0,
       ""},
      {"the leave's reply gives 4 mA",
       {"run", "loop_test"},
       R"({"answers": [null, 0, null, 4, null],
           "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 0, "Values": {"ma_analog_output_1_value": 4}}]}})",
       false,
       1,
       "ddhost: loop_test ended, and the output may still be fixed at 4 mA: the device accepted the command 40 that "
       "leaves fixed-current mode, but its reply gave the output's current as that, and no command 40 that leaves "
       "fixed-current mode was confirmed after it\n"},
      {"the clean-up gives up",
       {"run", "loop_test"},
       R"({"answers": [null, 0, null, 4, null], "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       false,
       1,
       fixed_at_4},
      {"the clean-up gives up, the output cannot be written",
       {"run", "loop_test"},
       R"({"answers": [null, 0, null, 4, null], "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       true,
       1,
       fixed_at_4 + no_space},
      {"the body fails, the clean-up gives up",
       {"run", "scaled_dac_trim"},
       R"({"answers": [null, 1, 0, 1e-38, 0, null, null, 3e38, null, null],
           "replies": {"40": [{"ResponseCode": 0}, {"ResponseCode": 16}]}})",
       false,
       1,
       "ddhost: scaled_dac_trim ended with an error; as on Abort, the host ran its pending abort methods: "
       "leave_fixed_current_mode\n"
       "ddhost: scaled_dac_trim ended, and the output may still be fixed at 4 mA: the device accepted command 40 "
       "with that current, and none that leaves fixed-current mode after it\n"},
      {"the clean-up alone gives up",
       {"run", "leave_fixed_current_mode"},
       R"({"answers": [null], "replies": {"40": [{"ResponseCode": 16}]}})",
       false,
       1,
       "ddhost: leave_fixed_current_mode ended, and the output may still be fixed: the device did not confirm the "
       "command 40 that leaves fixed-current mode\n"},
      {"the primary variable not used",
       {"run", "loop_test", "--set", "primary_variable_code=250"},
       R"({"answers": [null, 0, null, 4, null]})",
       false,
       1,
       "ddhost: loop_test ended, and the output may still be fixed: the device accepted command 40 with a current "
       "that is not known (its request names no variable that resolves), and none known to leave fixed-current "
       "mode after it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--script", Write("s.json", c.script)});
    const Outcome o = Run(args, {}, c.to_full ? "/dev/full" : "");
    EXPECT_EQ(o.exit_code, c.exit_code);
    EXPECT_EQ(o.err, c.err);
    if (c.to_full) continue;
    const Json outcome = Json::parse(o.out).at("Outcome");
    EXPECT_EQ(outcome.contains("OutputMayBeFixed"), c.exit_code != 0);
    if (c.exit_code != 0) {
      EXPECT_EQ(outcome.at("OutputMayBeFixed"), true);
    }
  }
}

// The run's messages go into a temporary file in TMPDIR only once they pass
// a block. Where TMPDIR names a folder in which no file can be made (a
// file, a folder that is missing, one that no one may write, one without
// write permission for a user not root), the messages are held in memory
// instead: stdout and exit code are those of the run under a usable TMPDIR,
// byte for byte, stderr says nothing more, and no file is left behind. A
// temporary file that takes no more (a full disk, the file-size limit) is
// held the same way.
TEST_F(DdhostRunTest, ATmpdirThatCannotBeUsedLosesNothing) {
  Json answers = Json::array({nullptr});
  for (int loop = 0; loop < 300; ++loop) answers.insert(answers.end(), {0, nullptr});  // 600 messages, past a block
  answers.insert(answers.end(), {4, nullptr});  // Exit, and the abort method's note
  const std::string long_script = Write("long.json", Json{{"answers", answers}}.dump());
  const std::string short_script = Write("short.json", R"({"answers": [null, 0, null, 4, null]})");
  const std::filesystem::path folder = temp_ / "tmp", locked = temp_ / "locked";
  std::filesystem::create_directory(folder);
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const std::string file = Write("file", "");
  const std::string fixed =
      "ddhost: loop_test ended, and the output may still be fixed: the device accepted command 40 with a current "
      "that is not known (its request names no variable that resolves), and none known to leave fixed-current "
      "mode after it\n";
  const auto run = [&](const std::string& script, const std::string& tmpdir) {
    return Run({"run", "loop_test", "--set", "primary_variable_code=250", "--script", script}, {"TMPDIR=" + tmpdir});
  };
  // Under the usable TMPDIR, a temporary file that takes no more, as a disk
  // that fills during the run: the file-size limit, set once the library is
  // loaded and the run has begun (ddhost waits for the reader of its
  // standard output, a pipe), before the messages pass a block.
  const auto run_filling = [&](const std::string& script) {
    Outcome o;
    Pipe out, err;
    EXPECT_GE(::fcntl(out.fd[1], F_SETPIPE_SZ, 4096), 0);
    Ddhost ddhost({.args = {"run", "loop_test", "--set", "primary_variable_code=250", "--script", script},
                   .out = out.fd[1],
                   .err = err.fd[1],
                   .env = {"TMPDIR=" + folder.string()}});
    out.Close(1);
    err.Close(1);
    EXPECT_TRUE(ddhost.Until([&] { return out.Full() && ddhost.InWait(); }));
    const rlimit limit{16384, 16384};
    EXPECT_EQ(::prlimit(ddhost.pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
    EXPECT_TRUE(ddhost.ReadToEnd({{out.fd[0], &o.out}, {err.fd[0], &o.err}}));
    const int status = ddhost.Status();
    o.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
  };
  for (const std::string* script : {&short_script, &long_script}) {
    const bool long_run = script == &long_script;
    const Outcome usable = run(*script, folder.string());
    ASSERT_EQ(usable.exit_code, 1);
    ASSERT_EQ(usable.err, fixed);
    ASSERT_GE(Json::parse(usable.out).at("Messages").size(), long_run ? 600u : 3u);
    for (const std::string& tmpdir : {file, (temp_ / "missing").string(), std::string("/sys"), locked.string()}) {
      SCOPED_TRACE(std::string(long_run ? "a long run" : "a short run") + ", TMPDIR=" + tmpdir);
      const Outcome o = run(*script, tmpdir);
      EXPECT_EQ(o.exit_code, usable.exit_code);
      EXPECT_EQ(o.err, usable.err);
      EXPECT_TRUE(o.out == usable.out) << "the JSON differs from the one under a usable TMPDIR";
    }
    if (long_run) {
      SCOPED_TRACE("a long run whose temporary file takes no more");
      const Outcome o = run_filling(*script);
      EXPECT_EQ(o.exit_code, usable.exit_code);
      EXPECT_EQ(o.err, usable.err);
      EXPECT_TRUE(o.out == usable.out) << "the JSON differs from the one under a usable TMPDIR";
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a temporary file was left behind";
  EXPECT_TRUE(std::filesystem::is_empty(locked)) << "a temporary file was left behind";
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(DdhostRunTest, BadInputIsToldInOneLineAndNothingRuns) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {"not JSON", {"run", "self_test", "--script", Write("a.json", "{nope")}, "the script is not JSON"},
      {"wrong shape",
       {"run", "self_test", "--script", Write("b.json", R"({"answers": {}})")},
       "the script's answers is a list"},
      {"unknown variable",
       {"run", "self_test", "--script", Write("c.json", R"({"values": {"no_such_variable": 1}})")},
       "no_such_variable, which is no variable"},
      {"unknown variable in a reply",
       {"run", "self_test", "--script", Write("d.json", R"({"replies": {"48": [{"Values": {"nope": 1}}]}})")},
       "the script's reply to command 48 sets nope, which is no variable of the device"},
      {"unknown method", {"run", "no_such_method", "--script", Write("e.json", "{}")}, "no method no_such_method"},
      {"not a method", {"run", "self_test_x"}, "no method self_test_x"},
      {"missing file", {"run", "self_test", "--script", (temp_ / "missing.json").string()}, "cannot read the script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.exit_code, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_THAT(o.err, HasSubstr(c.says));
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  // Options of run on the command line are told with the usage.
  EXPECT_EQ(Run({"run", "self_test", "--language", "jp"}).exit_code, 2);
  EXPECT_EQ(Run({"run"}).exit_code, 2);
  EXPECT_EQ(Run({"dump", "--script", "x"}).exit_code, 2);
}

}  // namespace
}  // namespace m4q::testing
