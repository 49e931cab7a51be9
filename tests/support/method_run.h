// Runs a method of the description on the test host with a script, and
// shows the run as short lines, one per builtin that the user or the device
// would notice, so that a test can compare the whole run in order.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/scripted_context.h"
#include "tests/support/test_host.h"

namespace m4q::testing {

// Which transmitter variable is mapped to the primary variable (the value of
// primary_variable_code, from which the description works out what
// dynamic_variables[1] refers to). The last two are faults of the host's
// items: element 1 refers to a variable, or the terminal temperature's
// ANALOG_VALUE to a method.
enum class Primary { Sensor1, Terminal, NotUsed, NotACollection, OutputNotAVariable };

struct RunOutcome {
  hart::Status status;
  std::vector<std::string> lines;       // the run, as RunLines() shows it
  std::vector<std::string> messages;    // what went to the message sink
  std::vector<std::string> abort_list;  // the run's abort list at the end
  std::vector<hart::TranscriptStep> transcript;
  std::optional<hart::UnfitAnswer> unfit;  // the script's answer that did not fit its prompt
};

hart::ScriptReply Reply(std::uint8_t response_code);
// The reply of a device that does not answer.
hart::ScriptReply NoDevice();
// Replies to command 40, 45, ... in turn, each given by its response code.
std::vector<hart::ScriptReply> Replies(std::initializer_list<std::uint8_t> codes);

// The run as lines: "SendCommandWithStatus 40 -> 7" (or "-> no device"), "Acknowledge: text shown",
// "AssignFloat ma_analog_output_1_value 4"; a builtin of an abort method is
// prefixed with its method's name in brackets. IsAborted, GetAbortMethods,
// RegisterLocals and GetDictionaryString are left out.
std::vector<std::string> RunLines(const std::vector<hart::TranscriptStep>& transcript, std::string_view method);

// A host with the description registered and the primary variable mapped.
class MethodHost {
 public:
  explicit MethodHost(Primary primary = Primary::Sensor1);

  TestHost& test() { return t_; }
  // Runs the method through ExecuteMethodBody with the script.
  RunOutcome Run(std::string_view method, hart::Script script, bool in_abort = false);

 private:
  TestHost t_;
};

// Runs the method on a fresh host.
RunOutcome RunMethod(std::string_view method, hart::Script script, Primary primary = Primary::Sensor1,
                     bool in_abort = false);

}  // namespace m4q::testing
