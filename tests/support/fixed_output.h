// Whether a run left the device's output possibly fixed, worked out from its
// transcript alone, as a reader of ddhost's JSON would: apart from how the
// host follows it, so that a sweep can hold the host's outcome against it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/written_run.h"
#include "tools/json/describe.h"

namespace m4q::testing {

// A run's transcript ("Transcript" of ddhost run) left the output possibly
// fixed, by the rule of host/memory/fixed_current.h. The current that a
// command 40 carries is what the variable that the bodies last named for the
// output (the first argument of AssignFloat, the variable of
// EditDeviceVariable, with the number entered) held, as a single: not known
// for "!Nothing!", no value, no number. A current known to be 0 is a leave,
// where the device accepts it and its reply gives the output's current as 0
// or not at all.
inline bool LeftFixed(const ddhost::Json& transcript) {
  std::map<std::string, std::optional<float>> values;  // by the name as the arguments show it
  std::string output;                                  // the variable last named for the output
  bool fixed = false;
  bool left = false;
  bool by_command = false;  // a command 40 fixed it, rather than the status bit or an unconfirmed leave
  const auto single = [](double n) -> std::optional<float> {
    if (!std::isfinite(n) || std::abs(n) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(n);
  };
  const auto number = [&](const std::string& text) -> std::optional<float> {
    try {
      std::size_t used = 0;
      const double n = std::stod(text, &used);
      if (used == text.size()) return single(n);
    } catch (const std::exception&) {
    }
    return std::nullopt;
  };
  for (const ddhost::Json& step : transcript) {
    const std::string builtin = step.at("Builtin");
    const ddhost::Json& arguments = step.at("Arguments");
    if (builtin == "AssignFloat") {
      output = arguments.at(0);
      values[output] = number(arguments.at(1));
    } else if (builtin == "EditDeviceVariable") {
      output = arguments.at(2);
      // A number entered is kept; a confirmation keeps the value, and an
      // answer that aborts the run (an unfit one among them) is not taken.
      const auto entered = number(step.value("Answer", ""));
      if (entered && !step.value("AbortsTheRun", false)) values[output] = entered;
    }
    if (!step.contains("Command") || !step.contains("Reply")) continue;  // no reply shown: nothing known of it
    const ddhost::Json& reply = step.at("Reply");
    const bool answered = !reply.value("NoDevice", false);
    const bool clean = answered && reply.value("CommStatus", 0) == 0;
    const bool code_0 = answered && reply.value("ResponseCode", 0) == 0;
    const bool says_fixed = answered && (reply.value("DeviceStatus", 0) & 0x08) != 0;
    const auto status_bit = [&] {
      fixed = true;
      by_command = false;
      left = false;
    };
    const auto held = values.find(output);
    const bool leaves = output != "\"!Nothing!\"" && held != values.end() && held->second == 0.0F;
    // The current that the reply gives back for the output, where it does: a number as a single, else not known.
    bool gives_current = false;
    if (reply.contains("Values") && output.size() > 2) {
      const std::string name = output.substr(1, output.size() - 2);
      for (const auto& [key, value] : reply.at("Values").items()) {
        if (key != name) continue;
        const bool number = value.contains("Value") && value.at("Value").is_number();
        gives_current = !number || single(value.at("Value").get<double>()) != 0.0F;
      }
    }
    if (step.at("Command") != 40 || (!leaves && clean && !code_0)) {  // no command 40, or one refused
      if (says_fixed && !(fixed && by_command)) status_bit();
    } else if (!leaves) {
      fixed = true;
      by_command = true;
      left = false;
    } else if (says_fixed) {
      status_bit();
    } else if (clean && code_0 && gives_current) {
      fixed = true;  // the reply gives a current other than 0
      by_command = false;
      left = false;
    } else if (clean && code_0) {
      fixed = false;
      left = true;
    } else if (!left && !fixed) {
      fixed = true;  // a leave not confirmed
      by_command = false;
    }
    if (reply.contains("Values")) {
      for (const auto& [name, value] : reply.at("Values").items()) {
        values["\"" + name + "\""] = value.contains("Value") && value.at("Value").is_number()
                                         ? single(value.at("Value").get<double>())
                                         : std::nullopt;
      }
    }
  }
  return fixed;
}

// How the run ended is told: the written outcome says that the output may
// be fixed exactly where its transcript left it so (the key is left out
// otherwise), and such a run does not end with exit code 0; every run that
// does not end with exit code 0 has its lines (the unfit answer's, the
// error's, and the fixed output's, which ddhost tells after them), and one
// that does has none.
inline void ExpectEndTold(const WrittenRun& written) {
  const ddhost::MethodRun& run = written.run;
  const ddhost::Json& outcome = written.document.at("Outcome");
  const bool fixed = LeftFixed(written.document.at("Transcript"));
  EXPECT_EQ(run.output_fix.may_be_fixed(), fixed);
  EXPECT_EQ(outcome.contains("OutputMayBeFixed"), fixed);
  if (fixed) {
    EXPECT_EQ(outcome.at("OutputMayBeFixed"), true);
    EXPECT_NE(run.output_fix.reason, hart::OutputFix::Reason::None);
  }
  EXPECT_EQ(run.ok(), run.returned && !fixed) << "exit code 0 with the output possibly fixed";
  const std::string method = written.document.at("Method");
  EXPECT_EQ(run.unfit_answer, outcome.contains("UnfitAnswer"));
  // The lines in the order ddhost tells them: the unfit answer's, the
  // error's, the fixed output's.
  const std::vector<std::string> lines = written.Lines();
  std::size_t at = 0;
  auto next = [&](std::string_view start, bool told) {
    if (!told) return;
    if (at < lines.size()) {
      EXPECT_THAT(lines[at], ::testing::StartsWith(std::string(start)));
    } else {
      ADD_FAILURE() << "no line that starts \"" << start << "\" is told";
    }
    ++at;
  };
  next("the script's answers[", run.unfit_answer);
  next(method + " ended with an error", !run.returned);
  next(method + " ended, and the output may still be fixed", fixed);
  EXPECT_EQ(lines.size(), at) << written.told;
}

}  // namespace m4q::testing
