// Runs a method of the description on the test host with a script, and
// shows the run as short lines, one per builtin that the user or the device
// would notice, so that a test can compare the whole run in order. Tables of
// such runs (Scenario) are checked line by line.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/memory/scripted_context.h"
#include "methods/frame/builtins.h"
#include "tests/support/lines.h"
#include "tests/support/script_replies.h"
#include "tests/support/test_host.h"

namespace m4q::testing {

// The row of kBuiltins of the builtin of that name, read off a run's
// transcript, or null.
constexpr const BuiltinRow* FindBuiltin(std::string_view name) {
  const std::size_t i = BuiltinIndex(name);
  return i < std::size(kBuiltins) ? &kBuiltins[i] : nullptr;
}

// Which transmitter variable is mapped to the primary variable (the value of
// primary_variable_code, from which the description works out what
// dynamic_variables[1] refers to). The last two are faults of the host's
// items: element 1 refers to a variable, or the terminal temperature's
// ANALOG_VALUE to a method.
enum class Primary { Sensor1, Terminal, NotUsed, NotACollection, OutputNotAVariable };

// What RunLines shows.
struct LineOptions {
  // The builtins left out: the abort checks, the walks of the abort list,
  // the registrations of the locals and the dictionary look-ups.
  std::set<std::string, std::less<>> left_out = {"IsAborted", "GetAbortMethods", "RegisterLocals",
                                                 "GetDictionaryString"};
  // A prompt's ids where they are not the empty I2:0 ("Acknowledge
  // ids=Array:[43,44]: ..."), and its text as the body passed it where that
  // is not the text shown ("Acknowledge: Select PV <- |en|Select PV").
  bool prompt_arguments = false;
};

// Every builtin but the abort checks and the registrations, with the
// prompts' arguments.
inline const LineOptions kFullLines = {{"IsAborted", "RegisterLocals"}, true};

// The run as lines: "SendCommandWithStatus 40 -> 7" (or "-> no device"),
// "Acknowledge: text shown", "AssignFloat ma_analog_output_1_value 4",
// "GetMoreStatus HartByteArray HartByteArray" (objects without their serial
// numbers); a builtin of an abort method is prefixed with its method's name
// in brackets.
Lines RunLines(const std::vector<hart::TranscriptStep>& transcript, std::string_view method,
               const LineOptions& options = {});

// Lines of an abort method, as a run of another method shows them.
Lines AsAbortMethod(std::string_view method, const Lines& lines);

struct RunOutcome {
  hart::Status status;
  Lines lines;                          // the run, as RunLines() shows it
  std::vector<std::string> messages;    // what went to the message sink during the run
  std::vector<std::string> abort_list;  // the run's abort list at the end
  std::vector<hart::TranscriptStep> transcript;
  std::optional<hart::UnfitAnswer> unfit;  // the script's answer that did not fit its prompt
};

struct Scenario;

// A host with the description registered and the primary variable mapped,
// and the scripted run of the moment. A run is begun with its script, can be
// reached before the body starts (to abort it, or to give out other
// contexts), then executed; or all at once with Run.
class MethodHost {
 public:
  explicit MethodHost(Primary primary = Primary::Sensor1);

  TestHost& test() { return t_; }

  // A new run with the script, its texts shown in the language; the
  // previous one ends.
  hart::ScriptedRun& Begin(hart::Script script = {}, std::string_view language = hart::kLanguages[0]);
  // The run of the moment; one with an empty script if none was begun.
  hart::ScriptedRun& run();
  // ExecuteMethodBody as the host calls it, on the run of the moment, with
  // the method's registered item as Obj.
  RunOutcome Execute(std::string_view method, bool in_abort = false, const LineOptions& options = {});

  RunOutcome Run(std::string_view method, hart::Script script, bool in_abort = false);
  // The scenario's run; the host's mapping must be the scenario's.
  RunOutcome Run(std::string_view method, const Scenario& scenario, const LineOptions& options = {});

  // The journal's lines whose member is one of these, renumbered.
  Lines Calls(const std::vector<std::string>& members);

 private:
  TestHost t_;
  Primary primary_;
  std::unique_ptr<hart::ScriptedRun> run_;
  std::size_t messages_before_ = 0;
};

// A test fixture with a host of its own.
class MethodTest : public ::testing::Test {
 protected:
  MethodHost host;
  TestHost& t = host.test();
};

// Runs the method on a fresh host.
RunOutcome RunMethod(std::string_view method, hart::Script script, Primary primary = Primary::Sensor1,
                     bool in_abort = false);

// Answers to the prompts that wait for the user.
inline hart::ScriptAnswer Ok() { return hart::ScriptAnswer::Confirm(); }
inline hart::ScriptAnswer Pick(int choice) { return hart::ScriptAnswer::Number(choice); }
inline hart::ScriptAnswer Enter(double value) { return hart::ScriptAnswer::Number(value); }
inline hart::ScriptAnswer Abort() { return hart::ScriptAnswer::Abort(); }

// A script; unless the values say otherwise the device is not write-protected.
inline hart::Script Script(std::vector<hart::ScriptAnswer> answers,
                           std::map<std::int32_t, std::vector<hart::ScriptReply>> replies = {},
                           std::vector<std::pair<std::string, Variant>> values = {{"write_protect", Variant::I4(0)}}) {
  hart::Script script;
  script.answers = std::move(answers);
  script.replies = std::move(replies);
  script.values = std::move(values);
  return script;
}

// The values of a device that is not write-protected, with the alarm
// direction (0 high, 1 low) and the alarm levels (21.75 and 3.6 mA, or this
// level, as a double, for the direction's own).
inline std::vector<std::pair<std::string, Variant>> AlarmLevels(int direction, std::optional<double> level = {}) {
  return {{"write_protect", Variant::I4(0)},
          {"ma_analog_output_1_alarm_select", Variant::I4(direction)},
          {"high_alarm_value", direction == 0 && level ? Variant::R8(*level) : Variant::R4(21.75f)},
          {"low_alarm_value", direction != 0 && level ? Variant::R8(*level) : Variant::R4(3.6f)}};
}

// Texts of the device's prompts, as RunLines shows them.
inline const std::string kOpeningWarning =
    R"(   -WARNING-   \r\nPressing 'OK' will \r\nchange device output. \r\nPut loop in manual.)";
inline const std::string kLoopReturnNotice =
    R"(\r\n   -WARNING-   \r\n\r\nReturn control loop \r\nto automatic control.)";

// leave_fixed_current_mode as it shows in a run: the output set back and
// the status actions reset, then a pass (the wait and command 40, its
// response shown where the device refuses), then the closing note.
inline const Lines kLeavePresets = {"AssignFloat ma_analog_output_1_value 0", "SetAllResponseCodesAction 0",
                                    "SetNoDeviceAction 0", "SetCommStatusAction 255 0", "SetDeviceStatusAction 255 0"};
inline Lines LeavePass(int code, bool answered = true) {
  Lines pass = {"Delay 3: Returning fld dev to original output",
                "SendCommandWithStatus 40 -> " + (answered ? std::to_string(code) : "no device")};
  if (code != 0) pass.push_back("DisplayResponseStatus 40 " + std::to_string(code));
  return pass;
}
inline const std::string kLoopNote = "Acknowledge: NOTE-Loop may be returned to automatic control";

// The clean-ups that the trim and loop methods rely on, as they show in a run.
inline const std::string kReturnToNormalNote = "[return_to_normal] " + kLoopNote;
inline const Lines kLeaveFixedCurrentMode =
    AsAbortMethod("leave_fixed_current_mode", Join({kLeavePresets, LeavePass(0), {kLoopNote}}));

// A run of a table: the script, the mapping, InAbort and what is done before
// the body starts, and what the run must show.
struct Scenario {
  Scenario(std::string_view name, hart::Script script, Lines expected)
      : name(name), script(std::move(script)), expected(std::move(expected)) {}
  Scenario(std::string_view name, hart::Script script, Primary primary, bool in_abort, Lines expected)
      : name(name), script(std::move(script)), primary(primary), in_abort(in_abort), expected(std::move(expected)) {}

  std::string_view name;
  hart::Script script;
  Primary primary = Primary::Sensor1;
  bool in_abort = false;
  Lines expected;
  // Done to the run before the body starts, if anything.
  std::function<void(MethodHost&)> prepare;
  // Where given: an entry of the method's last registration of its locals
  // ("number_of_tries=I4:1"), and the number of abort checks of the run.
  std::string local;
  std::optional<std::size_t> abort_checks;
};

// Runs the scenario on a fresh host of its mapping.
RunOutcome RunMethod(std::string_view method, const Scenario& scenario, const LineOptions& options = {});

// The run returned and shows what the scenario says.
void ExpectScenario(const RunOutcome& out, std::string_view method, const Scenario& scenario);

// The commands a run sent, in order, by number.
Lines CommandsSent(const RunOutcome& out);

// The scenarios of a table, each with the method it runs.
struct MethodScenario {
  std::string_view method;
  const Scenario* scenario;
  friend void PrintTo(const MethodScenario& s, std::ostream* os) { *os << s.method << ": " << s.scenario->name; }
};

template <std::size_t N>
std::vector<MethodScenario> ScenariosOf(std::string_view method, const Scenario (&table)[N]) {
  std::vector<MethodScenario> all;
  for (const Scenario& s : table) all.push_back({method, &s});
  return all;
}

class ScenarioTest : public ::testing::TestWithParam<MethodScenario> {};

// Test names: the method and the scenario's place in its table, or the
// scenario's name.
inline std::string ScenarioName(const ::testing::TestParamInfo<MethodScenario>& info) {
  return std::string(info.param.method) + "_" + std::to_string(info.index);
}
inline std::string ScenarioOwnName(const ::testing::TestParamInfo<MethodScenario>& info) {
  return std::string(info.param.scenario->name);
}

}  // namespace m4q::testing
