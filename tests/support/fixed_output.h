// Whether a run left the device's output possibly fixed, worked out from its
// transcript alone, as a reader of ddhost's JSON would: apart from how the
// host follows it, so that a sweep can hold the host's outcome against it.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "tests/support/written_run.h"
#include "tools/describe.h"

namespace m4q::testing {

// A run's transcript ("Transcript" of ddhost run) left the output possibly
// fixed: the device answered a command 40 with response code 0 while the
// variable that the bodies last named for the output (the first argument of
// AssignFloat, the variable of EditDeviceVariable, with the number entered)
// held a current other than 0, or one not known ("!Nothing!", no value, no
// number), and no command 40 answered so, with no communication error,
// while it held 0 came after it; or a command 40 while it held 0 went
// without that answer and none before it in the run had one. A device that
// did not answer, and any other response code, to a command 40 with another
// current change nothing.
inline bool LeftFixed(const ddhost::Json& transcript) {
  std::map<std::string, std::optional<double>> values;  // by the name as the arguments show it
  std::string output;                                     // the variable last named for the output
  bool fixed = false;
  bool left = false;
  const auto number = [](const std::string& text) -> std::optional<double> {
    try {
      std::size_t used = 0;
      const double n = std::stod(text, &used);
      if (used == text.size()) return n;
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
    if (!step.contains("Command")) continue;
    const ddhost::Json& reply = step.at("Reply");
    if (step.at("Command") == 40) {
      const bool accepted = !reply.value("NoDevice", false) && reply.at("ResponseCode") == 0;
      const auto held = values.find(output);
      const bool leaves = output != "\"!Nothing!\"" && held != values.end() && held->second == 0.0;
      if (leaves && accepted && reply.value("CommStatus", 0) == 0) {
        fixed = false;
        left = true;
      } else if (leaves) {
        fixed = fixed || !left;
      } else if (accepted) {
        fixed = true;
        left = false;
      }
    }
    if (reply.contains("Values")) {
      for (const auto& [name, value] : reply.at("Values").items()) {
        values["\"" + name + "\""] =
            value.contains("Value") && value.at("Value").is_number() ? std::optional<double>(value.at("Value")) : std::nullopt;
      }
    }
  }
  return fixed;
}

// How the run ended is told: the written outcome says that the output may be fixed
// exactly where its transcript left it so (the key is left out otherwise),
// and such a run does not end with exit code 0; every run that does not end
// with exit code 0 has its lines, the error's first and the fixed output's
// last, and one that does has none.
inline void ExpectEndTold(const WrittenRun& written) {
  const ddhost::MethodRun& run = written.run;
  const ddhost::Json& outcome = written.document.at("Outcome");
  const bool fixed = LeftFixed(written.document.at("Transcript"));
  EXPECT_EQ(run.output_may_be_fixed, fixed);
  EXPECT_EQ(outcome.contains("OutputMayBeFixed"), fixed);
  if (fixed) {
    EXPECT_EQ(outcome.at("OutputMayBeFixed"), true);
  }
  EXPECT_EQ(run.ok(), run.returned && !fixed) << "exit code 0 with the output possibly fixed";
  if (run.ok()) {
    EXPECT_THAT(run.notices, ::testing::IsEmpty());
    return;
  }
  ASSERT_THAT(run.notices, ::testing::Not(::testing::IsEmpty())) << "a run that failed is not told";
  const std::string method = written.document.at("Method");
  const std::string fixed_line = method + " ended, and the output may still be fixed";
  const auto said_fixed = std::count_if(run.notices.begin(), run.notices.end(),
                                        [&](const std::string& notice) { return notice.starts_with(fixed_line); });
  EXPECT_EQ(said_fixed, fixed ? 1 : 0);
  if (fixed) {
    EXPECT_THAT(run.notices.back(), ::testing::StartsWith(fixed_line));
  }
  if (!run.returned) {
    EXPECT_THAT(run.notices.front(), ::testing::StartsWith(method + " ended with an error"));
  }
  EXPECT_EQ(run.notices.size(), (run.returned ? 0U : 1U) + (fixed ? 1U : 0U));
}

}  // namespace m4q::testing
