/*
 * Runs device methods on an in-memory test host and turns each run's transcript into short text
 * lines that tests compare whole. A run starts with a script, which replaces the previous run, is
 * optionally prepared, and is then executed; the outcome holds copies, so it outlives the host.
 * The host is mapped once, at construction, and its journal and message list are shared by the
 * runs made on it. Scenario checks read both the rendered lines and the raw transcript, because
 * the lines can leave builtins out.
 */
#include "tests/support/method_run.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "tests/support/journal_text.h"

namespace m4q::testing {

namespace {

// Maps the primary variable by the value of primary_variable_code; the
// description works out dynamic_variables and the collections from it. The
// two faults are hand-made items that the host holds in place of the
// description's: an array whose element 1 refers to a variable, and a
// terminal-temperature collection whose ANALOG_VALUE refers to a method.
void MapPrimaryVariable(TestHost& t, Primary primary) {
  // Each fault starts from a working mapping and shares its code: NotACollection that of Sensor1
  // (2), OutputNotAVariable that of Terminal (1). A new Primary value needs a row here, or at()
  // throws.
  static const std::map<Primary, std::int32_t> kCodes = {
      {Primary::Sensor1, 2},        {Primary::Terminal, 1},           {Primary::NotUsed, 250},
      {Primary::NotACollection, 2}, {Primary::OutputNotAVariable, 1},
  };
  {
    hart::JournalPause pause;
    // A failed ASSERT returns from this function only: the fault items are then not placed, but
    // the constructor that called it carries on.
    ASSERT_TRUE(t.host().SetValue("primary_variable_code", Variant::I4(kCodes.at(primary))));
  }
  if (primary == Primary::NotACollection) {
    t.PlaceArray("dynamic_variables", {{1, "primary_variable_code", hart::HartItemKind::Variable}});
  }
  if (primary == Primary::OutputNotAVariable) {
    t.PlaceCollection("ambient_temperature",
                      {{"ANALOG_VALUE", "leave_fixed_current_mode", hart::HartItemKind::Method},
                       {"ALARM_CODE", "ma_analog_output_1_alarm_select", hart::HartItemKind::Variable}});
  }
}

// Strips one enclosing pair of quotes and leaves escapes inside as they are. The size check keeps
// a lone quote character whole.
std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The text shown, with control characters escaped.
std::string Shown(const hart::TranscriptStep& s) { return Unquoted(hart::Quote(s.shown.value_or(""))); }

// Where the ids are among the arguments of a builtin that prompts; the
// prompt comes right before them.
std::optional<std::size_t> IdsAt(std::string_view builtin) {
  if (builtin == "Delay") return 2;
  if (builtin == "Acknowledge" || builtin == "SelectFromList" || builtin == "EditDeviceVariable" ||
      builtin == "EditLocalVariable") {
    return 1;
  }
  return std::nullopt;
}

}  // namespace

// Prompts, commands and value reads have their own formats; other builtins list all their
// arguments. A question mark stands for a result, answer or reply that the step does not have.
Lines RunLines(const std::vector<hart::TranscriptStep>& transcript, std::string_view method,
               const LineOptions& options) {
  Lines lines;
  for (const auto& s : transcript) {
    const std::string& b = s.builtin;
    if (options.left_out.contains(b)) continue;
    std::string line = (s.method == method ? "" : "[" + s.method + "] ") + b;
    // An argument the step lacks reads as empty text, so a short argument list still gives a line.
    const auto raw = [&](std::size_t i) { return i < s.arguments.size() ? s.arguments[i] : std::string(); };
    const auto arg = [&](std::size_t i) { return Unquoted(raw(i)); };
    if (const auto ids = IdsAt(b)) {
      if (b == "Delay") line += " " + arg(0);
      if (b == "EditDeviceVariable" || b == "EditLocalVariable") line += " " + arg(2);
      if (options.prompt_arguments && raw(*ids) != "I2:0") line += " ids=" + raw(*ids);
      line += ": " + Shown(s);
      // IdsAt gives 1 or 2, so the subtraction cannot wrap below zero.
      const std::string prompt = raw(*ids - 1);
      // Both sides are compared in quoted form; the quotes come off only for display.
      if (options.prompt_arguments && prompt != hart::Quote(s.shown.value_or(""))) line += " <- " + Unquoted(prompt);
      if (b == "SelectFromList") {
        std::string shown_options;
        for (const auto& o : s.options) shown_options += (shown_options.empty() ? "" : "|") + o;
        line += " [" + shown_options + "] -> " + s.result.value_or("?");
      }
      if (b == "EditDeviceVariable" || b == "EditLocalVariable") line += " -> " + s.answer.value_or("?");
    } else if (b == "SendCommandWithStatus") {
      const std::string code = !s.reply             ? "?"
                               : s.reply->no_device ? "no device"
                                                    : std::to_string(s.reply->response_code);
      line += " " + arg(0) + " -> " + code;
    } else if (b == "GetIntegerValue" || b == "GetFloatValue" || b == "GetVariableId") {
      line += " " + arg(0) + " = " + s.result.value_or("?");
    } else {
      // Serial numbers would make the expected text depend on how many objects were created
      // earlier.
      for (const auto& a : s.arguments) line += " " + WithoutSerials(Unquoted(a));
    }
    lines.push_back(line);
  }
  return lines;
}

Lines AsAbortMethod(std::string_view method, const Lines& lines) {
  Lines out;
  for (const auto& line : lines) out.push_back("[" + std::string(method) + "] " + line);
  return out;
}

// Registration comes first, so that the mapping can set a registered variable and put fault items
// in place of the description's.
MethodHost::MethodHost(Primary primary) : primary_(primary) {
  t_.RegisterAll();
  MapPrimaryVariable(t_, primary);
}

hart::ScriptedRun& MethodHost::Begin(hart::Script script, std::string_view language) {
  // Ends the old run before the new one is built on the same host; the assignment alone would
  // construct the new one while the old still existed.
  run_.reset();
  run_ = std::make_unique<hart::ScriptedRun>(t_.host(), std::move(script), language);
  messages_before_ = t_.messages().size();
  return *run_;
}

hart::ScriptedRun& MethodHost::run() { return run_ ? *run_ : Begin(); }

RunOutcome MethodHost::Execute(std::string_view method, bool in_abort, const LineOptions& options) {
  hart::ScriptedRun& r = run();
  RunOutcome out;
  out.status = r.Execute(t_.dd(), method, in_abort);
  out.transcript = r.transcript();
  out.lines = RunLines(out.transcript, method, options);
  // Keeps what was added since Begin: with 3 messages then and 5 now, the last two. A second
  // Execute without a new Begin includes the first one's messages again.
  out.messages.assign(t_.messages().begin() + static_cast<std::ptrdiff_t>(messages_before_), t_.messages().end());
  out.abort_list = r.abort_list();
  out.unfit = r.unfit_answer();
  return out;
}

RunOutcome MethodHost::Run(std::string_view method, hart::Script script, bool in_abort) {
  Begin(std::move(script));
  return Execute(method, in_abort);
}

RunOutcome MethodHost::Run(std::string_view method, const Scenario& scenario, const LineOptions& options) {
  EXPECT_EQ(scenario.primary, primary_) << "the scenario maps another primary variable than the host";
  Begin(scenario.script);
  // Comes after Begin, so that it acts on the run about to execute rather than on one that Begin
  // would discard.
  if (scenario.prepare) scenario.prepare(*this);
  return Execute(method, scenario.in_abort, options);
}

// Lines follow journal order, not the order of the members given, and cover everything the journal
// holds, earlier runs included.
Lines MethodHost::Calls(const std::vector<std::string>& members) {
  std::vector<hart::HostCall> chosen;
  for (const auto& call : t_.journal().calls()) {
    if (std::find(members.begin(), members.end(), call.member) != members.end()) chosen.push_back(call);
  }
  return NormalizedLines(chosen);
}

RunOutcome RunMethod(std::string_view method, hart::Script script, Primary primary, bool in_abort) {
  MethodHost host(primary);
  return host.Run(method, std::move(script), in_abort);
}

RunOutcome RunMethod(std::string_view method, const Scenario& scenario, const LineOptions& options) {
  MethodHost host(scenario.primary);
  return host.Run(method, scenario, options);
}

void ExpectScenario(const RunOutcome& out, std::string_view method, const Scenario& scenario) {
  // Stops here on a failed status, so the line comparison does not bury the cause.
  ASSERT_TRUE(out.status.ok()) << out.status.text;
  EXPECT_EQ(out.lines, scenario.expected);
  if (!scenario.local.empty()) {
    std::string last;
    for (const auto& s : out.transcript) {
      // Later registrations overwrite earlier ones, leaving the final values; those of abort
      // methods are passed over by name.
      if (s.method == method && s.builtin == "RegisterLocals") last = s.arguments.at(1);
    }
    Lines entries;
    // Splits at comma and space. In "a=I4:1, b=I4:2" the first entry ends at 6 and the next starts
    // at 8; there find gives npos, which min turns into the length 14, ending the loop.
    for (std::size_t at = 0, end; at < last.size(); at = end + 2) {
      end = std::min(last.find(", ", at), last.size());
      entries.push_back(last.substr(at, end - at));
    }
    // Whole entries are compared, so "n=I4:1" does not match "n=I4:10".
    EXPECT_TRUE(std::find(entries.begin(), entries.end(), scenario.local) != entries.end())
        << "no " << scenario.local << " in the last registration of " << method << ": " << last;
  }
  // An expected count of 0 is still checked; only an unset one is skipped. Checks made inside
  // abort methods count too.
  if (scenario.abort_checks) {
    EXPECT_EQ(std::count_if(out.transcript.begin(), out.transcript.end(),
                            [](const hart::TranscriptStep& s) { return s.builtin == "IsAborted"; }),
              static_cast<std::ptrdiff_t>(*scenario.abort_checks));
  }
}

// Repeats are kept, so a retried command appears once for each time it was sent.
Lines CommandsSent(const RunOutcome& out) {
  Lines numbers;
  for (const auto& s : out.transcript) {
    if (s.command) numbers.push_back(std::to_string(*s.command));
  }
  return numbers;
}

}  // namespace m4q::testing
