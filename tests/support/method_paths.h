// Scripted runs along the main paths of every method, and answers that fit
// whatever prompt is asked.
//
// An answer is given as an intent (confirm, pick an option, enter a number
// or a text, abort) and made to fit the prompt being asked: a notice is
// confirmed whatever the intent, a selection takes an index inside its list,
// an edit takes the number or keeps its value. So every list of intents is a
// valid run, which is what the fault sweep and the method fuzz target need.
// When the intents run out, the run is aborted as a user pressing Abort
// would, so a method that loops until the user ends it ends too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/dd_data_model_interface.h"
#include "host/memory/memory_host.h"
#include "host/memory/scripted_context.h"
#include "tests/support/script_replies.h"

namespace m4q::testing {

struct Intent {
  enum class Kind : std::uint8_t { Confirm, Pick, Number, Text, Abort };
  Kind kind = Kind::Confirm;
  std::uint8_t index = 0;  // Pick: the option; past the list's end, the last one
  float number = 0;        // Number
  std::string text;        // Text

  static Intent Confirm() { return {}; }
  static Intent Pick(std::uint8_t index) { return {Kind::Pick, index, 0, {}}; }
  static Intent Last() { return Pick(255); }
  static Intent Number(float number) { return {Kind::Number, 0, number, {}}; }
  static Intent Text(std::string text) { return {Kind::Text, 0, 0, std::move(text)}; }
  static Intent Abort() { return {Kind::Abort, 0, 0, {}}; }
  bool operator==(const Intent&) const = default;
};

// The intent as an answer that fits the prompt; nothing for an abort.
inline std::optional<hart::ScriptAnswer> FitToPrompt(const Intent& intent, const hart::PromptView& prompt) {
  using K = Intent::Kind;
  if (intent.kind == K::Abort) return std::nullopt;
  if (prompt.builtin == "SelectFromList") {
    const double last = prompt.options.empty() ? 0 : static_cast<double>(prompt.options.size() - 1);
    double index = 0;
    if (intent.kind == K::Pick) index = intent.index;
    if (intent.kind == K::Number && std::isfinite(intent.number))
      index = std::max(0.0, std::trunc(static_cast<double>(intent.number)));
    return hart::ScriptAnswer::Number(std::min(index, last));
  }
  if (prompt.builtin == "EditDeviceVariable" || prompt.builtin == "EditLocalVariable") {
    if (intent.kind == K::Number) return hart::ScriptAnswer::Number(intent.number);
    if (intent.kind == K::Text && prompt.builtin == "EditDeviceVariable") return hart::ScriptAnswer::Text(intent.text);
  }
  return hart::ScriptAnswer::Confirm();
}

// Answers the prompts with the intents in order; none left: abort.
inline hart::ScriptedRun::Asker FittingAnswers(std::vector<Intent> intents) {
  return [intents = std::move(intents),
          next = std::size_t{0}](const hart::PromptView& prompt) mutable -> std::optional<hart::ScriptAnswer> {
    if (next >= intents.size()) return std::nullopt;
    return FitToPrompt(intents[next++], prompt);
  };
}

// One scripted run of a method: its intents, the replies and values of its
// script (the script's own answers stay empty), and the language of the
// texts shown.
struct MethodPath {
  std::string method;
  std::string name;
  std::vector<Intent> intents;
  hart::Script script;
  std::string language{hart::kLanguages[0]};
};

inline void PrintTo(const MethodPath& path, std::ostream* os) { *os << path.method << " " << path.name; }

// Runs the path's method on the host: the script's values set, its replies
// used, its intents answering the prompts. Gives the run's transcript where
// asked to.
inline hart::Status RunPath(hart::MemoryHost& host, hart::IDDDataModel& description, const MethodPath& path,
                            std::vector<hart::TranscriptStep>* transcript = nullptr) {
  hart::ScriptedRun run(host, path.script, path.language);
  run.set_asker(FittingAnswers(path.intents));
  const hart::Status status = run.Execute(description, path.method);
  if (transcript) *transcript = run.transcript();
  return status;
}

namespace paths {

// How many prompts the generic paths answer.
inline constexpr int kAnswers = 20;

inline std::vector<Intent> Times(int n, const Intent& intent) { return std::vector<Intent>(n, intent); }

inline std::vector<Intent> Then(std::initializer_list<Intent> first, int confirms_after = kAnswers) {
  std::vector<Intent> out(first);
  for (int i = 0; i < confirms_after; ++i) out.push_back(Intent::Confirm());
  return out;
}

// A script of these replies and values.
inline hart::Script ScriptOf(
    std::initializer_list<std::pair<const std::int32_t, std::vector<hart::ScriptReply>>> replies,
    std::vector<std::pair<std::string, hart::Variant>> values = {}) {
  hart::Script script;
  script.replies = replies;
  script.values = std::move(values);
  return script;
}

inline hart::Script Values(std::vector<std::pair<std::string, hart::Variant>> values) {
  return ScriptOf({}, std::move(values));
}

inline hart::Script EveryCommandRefused() {
  hart::Script script;
  for (std::int32_t command = 0; command < 256; ++command) script.replies[command] = {Reply(16)};  // access restricted
  return script;
}

// Paths that differ by method: a branch, a loop or a reply that the
// generic paths do not reach.
struct SpecificPath {
  std::string_view method;
  std::string_view name;
  std::vector<Intent> intents;
  hart::Script script;
};

inline std::vector<SpecificPath> SpecificPaths() {
  using I = Intent;
  const auto i2 = [](std::int16_t v) { return hart::Variant::I2(v); };
  const std::vector<I> confirms = Times(kAnswers, I::Confirm());
  // Busy at the first status read, then a status bit in every byte.
  const auto busy_then_bits = ScriptOf({{48, {Reply(32), Reply(0, {1, 2, 129, 8, 2})}}});
  const auto always_busy = ScriptOf({{48, {Reply(32)}}});
  return {
      // D/A trim: the reading too high once, then the 20 mA end not matched once.
      {"dac_trim", "reading_too_high",
       Then({I::Confirm(), I::Confirm(), I::Confirm(), I::Number(4.31f), I::Number(4.012f), I::Pick(0), I::Confirm(),
             I::Number(19.994f), I::Pick(1), I::Number(20.0f), I::Pick(0)}),
       ScriptOf({{45, {Reply(3), Reply(0)}}})},
      {"dac_trim", "trim_refused", confirms, ScriptOf({{46, {Reply(9)}}})},
      {"dac_trim", "write_protected", confirms, Values({{"write_protect", i2(1)}})},
      {"dac_trim", "no_primary_variable", confirms, Values({{"primary_variable_code", i2(250)}})},
      // Loop test: every choice in turn, the alarm levels both ways, the
      // output too high once, a write-protected device.
      {"loop_test",
       "every_choice",
       Then({I::Confirm(), I::Pick(0), I::Confirm(), I::Pick(1), I::Confirm(), I::Pick(2), I::Confirm(), I::Pick(3),
             I::Number(12.5f), I::Confirm(), I::Pick(4)}),
       {}},
      {"loop_test", "low_alarm", Then({I::Confirm(), I::Pick(2), I::Confirm(), I::Pick(4)}),
       Values({{"ma_analog_output_1_alarm_select", i2(1)}})},
      {"loop_test", "output_too_high", Then({I::Confirm(), I::Pick(0), I::Pick(0), I::Confirm(), I::Pick(4)}),
       ScriptOf({{40, {Reply(3), Reply(0)}}})},
      {"loop_test", "write_protected", confirms, Values({{"write_protect", i2(1)}})},
      // Leaving fixed-current mode: refused once, then accepted.
      {"leave_fixed_current_mode", "refused_once", confirms, ScriptOf({{40, {Reply(16), Reply(0)}}})},
      // Scaled D/A trim: a scale of no span, then a good one; the reading too
      // high once; the 20 mA end not matched once; a refused trim.
      {"scaled_dac_trim",
       "rescaled",
       Then({I::Confirm(), I::Pick(1), I::Number(0), I::Number(0), I::Confirm(), I::Number(0), I::Number(100),
             I::Pick(0), I::Confirm(), I::Confirm(), I::Number(0.5f), I::Pick(0), I::Confirm(), I::Number(99.5f),
             I::Pick(1), I::Number(100), I::Pick(0)}),
       {}},
      {"scaled_dac_trim", "reading_too_high", confirms, ScriptOf({{45, {Reply(3), Reply(0)}}})},
      {"scaled_dac_trim", "trim_refused", confirms, ScriptOf({{45, {Reply(9)}}})},
      {"scaled_dac_trim", "write_protected", confirms, Values({{"write_protect", i2(1)}})},
      // Self test and master reset: busy, then status bits; busy until the
      // polls run out.
      {"self_test", "busy_then_status_bits", confirms, busy_then_bits},
      {"self_test", "stuck", confirms, always_busy},
      {"master_reset", "busy_then_status_bits", confirms, busy_then_bits},
      {"master_reset", "stuck", confirms, always_busy},
      // The alarm warning.
      {"METHOD_Alarm_Select_Code", "high_alarm", confirms, Values({{"ma_analog_output_1_alarm_select", i2(1)}})},
      {"METHOD_Alarm_Select_Code",
       "high_alarm_aborted",
       {I::Abort()},
       Values({{"ma_analog_output_1_alarm_select", i2(1)}})},
      // Re-mapping without sensor 1; a refused mapping retried, given up, or
      // refused with a code whose action is Abort.
      {"METHOD_variable_remapping", "no_sensor_1", Times(kAnswers, I::Last()), Values({{"sensor_1_type", i2(250)}})},
      {"METHOD_variable_remapping", "refused_then_retried", confirms, ScriptOf({{51, {Reply(6), Reply(0)}}})},
      {"METHOD_variable_remapping", "refused_and_given_up", Then({I::Confirm(), I::Confirm(), I::Pick(1)}),
       ScriptOf({{51, {Reply(6)}}})},
      {"METHOD_variable_remapping", "refused_with_abort", confirms, ScriptOf({{51, {Reply(9)}}})},
  };
}

}  // namespace paths

// Every method under the generic paths (the first option taken at every
// choice, the last option taken, aborted at the first prompt, every command
// refused by the device), then the paths of its own.
template <class MethodTable>
std::vector<MethodPath> AllMethodPaths(const MethodTable& methods) {
  using I = Intent;
  std::vector<MethodPath> out;
  const auto specific = paths::SpecificPaths();
  for (const auto& entry : methods) {
    const std::string method(entry.name);
    out.push_back({method, "first_options", paths::Times(paths::kAnswers, I::Confirm()), {}});
    out.push_back({method, "last_options", paths::Times(paths::kAnswers, I::Last()), {}});
    out.push_back({method, "aborted_at_first_prompt", {I::Abort()}, {}});
    out.push_back(
        {method, "commands_refused", paths::Times(paths::kAnswers, I::Confirm()), paths::EveryCommandRefused()});
    for (const auto& path : specific) {
      if (path.method == entry.name) out.push_back({method, std::string(path.name), path.intents, path.script});
    }
  }
  return out;
}

}  // namespace m4q::testing
