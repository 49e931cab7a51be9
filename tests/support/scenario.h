// Tables of method runs: a script, the mapping and InAbort, and the run
// expected, line by line (see RunLines in method_run.h).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/method_run.h"
#include "tests/support/lines.h"

namespace m4q::testing {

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

// The device's own source file, as messages about its references name it.
inline constexpr std::string_view kDeviceSource =
    R"(..\\..\\Divisions\\stallard_measurement\\temperature\\hart\\M4Q\\0101\\src\\M4Q_51x)";

// The clean-ups that the trim and loop methods rely on, as they show in a run.
inline const std::string kReturnToNormalNote =
    "[return_to_normal] Acknowledge: NOTE-Loop may be returned to automatic control";
inline const Lines kLeaveFixedCurrentMode = {
    "[leave_fixed_current_mode] AssignFloat ma_analog_output_1_value 0",
    "[leave_fixed_current_mode] SetAllResponseCodesAction 0",
    "[leave_fixed_current_mode] SetNoDeviceAction 0",
    "[leave_fixed_current_mode] SetCommStatusAction 255 0",
    "[leave_fixed_current_mode] SetDeviceStatusAction 255 0",
    "[leave_fixed_current_mode] Delay 3: Returning fld dev to original output",
    "[leave_fixed_current_mode] SendCommandWithStatus 40 -> 0",
    "[leave_fixed_current_mode] Acknowledge: NOTE-Loop may be returned to automatic control",
};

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
};

// The commands a run sent, in order, by number.
inline Lines CommandsSent(const RunOutcome& out) {
  Lines numbers;
  for (const auto& s : out.transcript) {
    if (s.command) numbers.push_back(std::to_string(*s.command));
  }
  return numbers;
}

// Runs each scenario of a table on a fresh host and compares the whole run.
struct MethodScenario {
  std::string_view method;
  const Scenario* scenario;
};

template <std::size_t N>
std::vector<MethodScenario> ScenariosOf(std::string_view method, const Scenario (&table)[N]) {
  std::vector<MethodScenario> all;
  for (const Scenario& s : table) all.push_back({method, &s});
  return all;
}

class ScenarioTest : public ::testing::TestWithParam<MethodScenario> {};

inline std::string ScenarioName(const ::testing::TestParamInfo<MethodScenario>& info) {
  return std::string(info.param.method) + "_" + std::to_string(info.index);
}

}  // namespace m4q::testing
