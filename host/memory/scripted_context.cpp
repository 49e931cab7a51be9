/*
 * Runs a description's methods with a script or callbacks in place of the user and a script in
 * place of the device. ScriptedRun puts a context factory into the host's model; the contexts it
 * makes share one state, so answers, replies, the abort flag and the transcript carry on from one
 * to the next, while status actions and registered locals belong to a single context. A builtin
 * records its call, opens a transcript step and then does its work: prompts that wait go through
 * Ask, commands through Exchange. With a step sink, Finish must follow the last builtin, or its
 * step is not delivered.
 */
#include "host/memory/scripted_context.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <unordered_map>

#include "host/dd_data_model_interface.h"
#include "host/excerpt.h"
#include "host/memory/command_lookup.h"
#include "host/memory/prompt_texts.h"
#include "host/memory/value_fit.h"
#include "host/text.h"

namespace hart {

// Shared by the run and its contexts through shared_ptr, so a context that outlives the run still
// finds it. A null `host` is then the sign that the run is over.
struct ScriptedRunState {
  MemoryHost* host = nullptr;
  Script script;
  std::string language;  // of the texts shown
  // Index of the next answer to take from the script. It stands still while an asker supplies the
  // answers.
  std::size_t next_answer = 0;
  // Must stay below `script`, which its initialiser uses: members are initialised in the order
  // declared. The script is still empty at that point and is filled by the run's constructor.
  DeviceReplies replies{script};
  bool aborted = false;
  // Method names in the order added; a name added twice is in here twice.
  std::vector<std::string> abort_list;
  // Each step so far, or, where a step sink is set, just the one not yet handed over.
  std::vector<TranscriptStep> transcript;
  ScriptedRun::Asker asker;
  ScriptedRun::Display display;
  ScriptedRun::StepSink step_sink;
  ScriptedRun::AbortRequest abort_request;
  // The first script answer that did not fit; later ones do not replace it.
  std::optional<UnfitAnswer> unfit;
  CommandLookup commands;
  FixedCurrentWatch fixed_current;
};

namespace {

Ref<HartVariable> FindVariable(const MemoryHost& host, std::string_view name) {
  return TryAs<HartVariable>(host.Find(name, HartItemKind::Variable));
}

// The value that an edit's answer gives, as the host holds it: a whole
// number within 32 bits as an integer (as the host holds integer
// variables), any other number as a double, a text as it is.
Variant EditedValue(const ScriptAnswer& answer) {
  // Ask ends on an abort and the callers sort out a confirmation, so what is left besides a number
  // is a text.
  if (answer.kind != ScriptAnswer::Kind::Number) return Variant::Text(answer.text);
  const double n = answer.number;
  // The range test also guards the cast below: 5 becomes an integer, while 2.5 and 3000000000 stay
  // doubles. NaN fails the first comparison and infinity the second, so they stay doubles as well.
  const bool whole = n == std::trunc(n) && std::abs(n) <= std::numeric_limits<std::int32_t>::max();
  return whole ? Variant::I4(static_cast<std::int32_t>(n)) : Variant::R8(n);
}

}  // namespace

// --- ScriptedRun ---------------------------------------------------------------

ScriptedRun::ScriptedRun(MemoryHost& host, Script script, std::string_view language)
    : host_(host), state_(std::make_shared<ScriptedRunState>()) {
  state_->host = &host;
  state_->script = std::move(script);
  state_->language = language;
  // Reads the script from the state, since the parameter has just been moved from.
  for (const auto& [name, value] : state_->script.values) host.SetValue(name, value);
  UseContexts([](const std::shared_ptr<ScriptedRunState>& run, std::string_view method) -> Ref<HostObject> {
    return MakeHostObject<ScriptedContextEx>(run, std::string(method));
  });
}

// The factory goes first, so that no further context is made for this run. Clearing `host` then
// makes Step throw in a context that is still held somewhere, before it can reach a host that may
// be gone.
ScriptedRun::~ScriptedRun() {
  host_.model()->set_context_factory(nullptr);
  state_->host = nullptr;
}

// Gives the first fault found, or nothing. The script's own values are checked before the replies,
// and the replies in ascending order of command number, as the map keeps them.
std::optional<std::string> ScriptedRun::Check(MemoryHost& host, const Script& script) {
  // Each name is looked up, and its variable's type read, once, however
  // many values name it: the check grows with the script.
  std::unordered_map<std::string_view, bool> known;
  auto unknown = [&](const std::string& name) {
    // The keys are views of the script's own strings, which outlive this map. try_emplace leaves
    // an existing entry alone, so the host is asked at the first sight of a name and not again.
    const auto [at, added] = known.try_emplace(name, false);
    if (added) at->second = static_cast<bool>(FindVariable(host, name));
    return !at->second;
  };
  ValueCheck check(host);
  // Where in the script: "the script's values", "the script's reply to command 40".
  const auto told = [&](const std::string& where, std::string_view sets, const std::string& name,
                        const Variant& value) -> std::optional<std::string> {
    // An unknown name is told here, so the check of the value below deals with known variables
    // alone.
    if (unknown(name)) {
      return where + " " + std::string(sets) + " " + NameExcerpt(name) + ", which is no variable of the device";
    }
    if (const auto refused = check.Refuses(name, value)) return "in " + where + ", " + *refused;
    return std::nullopt;
  };
  for (const auto& [name, value] : script.values) {
    if (auto fault = told("the script's values", "names", name, value)) return fault;
  }
  for (const auto& [number, replies] : script.replies) {
    const std::string where = "the script's reply to command " + std::to_string(number);
    for (const auto& reply : replies) {
      for (const auto& [name, value] : reply.values) {
        if (auto fault = told(where, "sets", name, value)) return fault;
      }
    }
  }
  return std::nullopt;
}

// Just sets the flag; a running method learns of it when it calls IsAborted. Steps after this are
// not marked as the one that aborted the run, because AbortRunAt finds the flag already set.
void ScriptedRun::Abort() { state_->aborted = true; }

// The factory captures the shared state and not `this`, so it holds the state alive until the
// destructor takes the factory away.
void ScriptedRun::UseContexts(ContextMaker make) {
  host_.model()->set_context_factory(
      [state = state_, make = std::move(make)](const Ref<HartItem>&, std::string_view method) -> Ref<HostObject> {
        return make(state, method);
      });
}

// A method that is not registered and a lack of memory both come back as a status. Other
// exceptions are not caught here.
Status ScriptedRun::Execute(IDDDataModel& description, std::string_view method, bool in_abort) {
  try {
    Ref<HartItem> obj = host_.Find(method, HartItemKind::Method);
    if (!obj) return {E_POINTER, "no method " + NameExcerpt(method) + " is registered"};
    // Inside the try because building the string can itself run out of memory.
    BStr name(method);
    VariantBool flag = in_abort ? VARIANT_TRUE : VARIANT_FALSE;
    return description.ExecuteMethodBody(host_.kernel(), host_.model(), name, obj, flag);
  } catch (const std::bad_alloc&) {
    return {E_OUTOFMEMORY, "out of memory"};  // the host's part of the call had no memory left
  }
}
void ScriptedRun::set_asker(Asker asker) { state_->asker = std::move(asker); }
void ScriptedRun::set_display(Display display) { state_->display = std::move(display); }
void ScriptedRun::set_step_sink(StepSink sink) { state_->step_sink = std::move(sink); }
void ScriptedRun::set_abort_request(AbortRequest request) { state_->abort_request = std::move(request); }

// Step delivers a step when the next one begins, so the last step of a run has no successor to
// push it out. Clearing afterwards makes a second call do nothing; without a sink the transcript
// stays whole for transcript().
void ScriptedRun::Finish() {
  if (!state_->step_sink || state_->transcript.empty()) return;
  state_->step_sink(state_->transcript.back());
  state_->transcript.clear();
}

const std::vector<TranscriptStep>& ScriptedRun::transcript() const { return state_->transcript; }
bool ScriptedRun::aborted() const { return state_->aborted; }
std::vector<std::string> ScriptedRun::abort_list() const { return state_->abort_list; }
const std::optional<UnfitAnswer>& ScriptedRun::unfit_answer() const { return state_->unfit; }
const OutputFix& ScriptedRun::output_fix() const { return state_->fixed_current.output(); }

// --- ScriptedContext -------------------------------------------------------------

ScriptedContext::ScriptedContext(std::shared_ptr<ScriptedRunState> run, std::string method)
    : run_(std::move(run)), method_(std::move(method)) {}

// Asks the callback afresh at each call and stores nothing; the caller turns a yes into the run's
// abort with AbortRunAt. With no callback set the answer is no.
bool ScriptedContext::AbortRequested() const { return run_->abort_request && run_->abort_request(); }

void ScriptedContext::AbortRunAt(TranscriptStep& step) {
  // Marks just the step that turns the flag on, so a run has one such step at most, however many
  // aborts follow.
  if (!run_->aborted) step.aborted_run = true;
  run_->aborted = true;
}

// Opens the transcript entry of a builtin. The reference it returns holds until the next call of
// Step, which may clear the transcript or move its elements, so it must not be kept beyond the
// builtin. Builtins call this before they touch the host, which makes the test for an ended run
// cover them.
TranscriptStep& ScriptedContext::Step(std::string_view builtin, std::vector<std::string> arguments) {
  if (!run_->host) throw HostError(E_UNEXPECTED, "the scripted run has ended");
  if (run_->step_sink && !run_->transcript.empty()) {  // the builtin before this one is done
    run_->step_sink(run_->transcript.back());
    run_->transcript.clear();
  }
  run_->transcript.push_back({method_, std::string(builtin), std::move(arguments), {}, {}, {}, {}, {}, {}, false});
  return run_->transcript.back();
}

std::string ScriptedContext::Show(const BStr& prompt, const Variant& ids) const {
  // With no locals registered a null pointer goes in, and "%{name}" is then shown as it stands.
  return PromptText(*run_->host, prompt.view(), ids, locals_.get(), run_->language);
}

// For texts that do not wait: no answer is taken, and without a display callback the text is in
// the transcript alone.
void ScriptedContext::Display(std::string_view builtin, const std::string& shown) const {
  if (run_->display) run_->display({method_, builtin, shown, {}, {}});
}

// Gets one answer for the step. `fit` returns nothing for an answer that fits, otherwise the words
// for what was expected. An empty result means that the run is aborted, with the flag already set.
// An asker is asked again, with the refusal in the view, until its answer fits; a script answer
// has one try, since another would use up the answer of a later prompt.
std::optional<ScriptAnswer> ScriptedContext::Ask(TranscriptStep& step, PromptView view, const Fit& fit) {
  view.method = method_;
  // The step's place is kept as an index, which stays good even if the transcript's storage moves.
  const std::size_t at = &step - run_->transcript.data();
  while (true) {
    std::optional<ScriptAnswer> answer;
    // Taken before the count advances, so that an unfit answer is reported with its own index,
    // from 0.
    const std::size_t index = run_->next_answer;
    // Tested in each round, so a request from outside also ends a series of refused answers. The
    // branch is empty on purpose: the missing answer is turned into an abort below.
    if (AbortRequested()) {  // aborted from outside: no answer
    } else if (run_->asker) {
      answer = run_->asker(view);
    } else if (run_->next_answer < run_->script.answers.size()) {
      answer = run_->script.answers[run_->next_answer++];
    }
    TranscriptStep& s = run_->transcript[at];  // the asker may not touch the transcript, but stay safe
    // A missing answer and an explicit abort end alike and differ only in the transcript's
    // wording. `fit` therefore never sees an abort.
    if (!answer || answer->kind == ScriptAnswer::Kind::Abort) {
      s.answer = answer ? "abort" : "none left: abort";
      AbortRunAt(s);
      return std::nullopt;
    }
    const std::optional<std::string> expected = fit(*answer);
    // A refusal quotes a text short and printable.
    const auto quoted = [&answer] {
      return answer->kind == ScriptAnswer::Kind::Text ? Excerpt(answer->text) : answer->describe();
    };
    if (expected && run_->asker) {  // asked again
      view.refusal = quoted() + " does not fit here: " + *expected;
      continue;
    }
    // Stored before the verdict below, so the transcript also shows a script answer that did not
    // fit.
    s.answer = answer->describe();
    if (expected) {  // from the script: the run is aborted as by the user
      if (!run_->unfit) {
        run_->unfit = UnfitAnswer{index, *s.answer, quoted(), method_, std::string(view.builtin), *expected};
      }
      AbortRunAt(s);
      return std::nullopt;
    }
    return answer;
  }
}

// Takes the next reply for the command and puts its effects in place before the caller looks at
// it. The step gets a copy, so the transcript keeps the reply as it was.
const ScriptReply& ScriptedContext::Exchange(TranscriptStep& step, std::int32_t number) {
  const ScriptReply& reply = run_->replies.Next(number);
  // The watch first: the device has the command, and what its reply tells
  // is not lost where copying the reply fails.
  run_->fixed_current.Exchanged(*run_->host, run_->commands, number, reply);
  step.command = number;
  step.reply = reply;
  // Set in the order given and whatever the status bytes say: a reply that goes on to abort the
  // run has still changed the host's variables.
  for (const auto& [name, value] : reply.values) run_->host->SetValue(name, value);
  return reply;
}

VariantBool ScriptedContext::IsAborted() {
  RecordCall(*this, "IsAborted");
  TranscriptStep& step = Step("IsAborted", {});
  // Turns a pending request from outside into the run's own abort, which then lasts even if the
  // callback later says no.
  if (AbortRequested()) AbortRunAt(step);
  step.result = run_->aborted ? "True" : "False";
  return run_->aborted ? VARIANT_TRUE : VARIANT_FALSE;
}

// Builds a new list at each call, so what the caller does to it leaves the run's own list as it
// is. The transcript shows the names joined by commas.
Ref<HartReferenceList> ScriptedContext::GetAbortMethods() {
  RecordCall(*this, "GetAbortMethods");
  TranscriptStep& step = Step("GetAbortMethods", {});
  auto list = MakeHostObject<HartReferenceList>();
  JournalPause pause;
  std::string names;
  for (const auto& name : run_->abort_list) {
    auto ref = MakeHostObject<HartItemRef>();
    ref->Init(BStr(name), HartItemKind::Method);
    list->Add(ref, 0, 0);
    names += (names.empty() ? "" : ", ") + name;
  }
  step.result = names;
  return list;
}

// Raises the flag and marks the step. It does not run the methods in the abort list.
void ScriptedContext::ProcessAbort() {
  RecordCall(*this, "ProcessAbort");
  AbortRunAt(Step("ProcessAbort", {}));
}

// The name is neither looked up nor compared with those already listed.
void ScriptedContext::AddAbortMethod(const BStr& method) {
  RecordCall(*this, "AddAbortMethod", method);
  Step("AddAbortMethod", {detail::Describe(method)});
  run_->abort_list.emplace_back(method.view());
}

void ScriptedContext::RemoveAbortMethod(const BStr& method) {
  RecordCall(*this, "RemoveAbortMethod", method);
  Step("RemoveAbortMethod", {detail::Describe(method)});
  auto& list = run_->abort_list;
  // Takes out the first entry of that name, so one added twice needs two removals. An unknown name
  // changes nothing, though the step is recorded all the same.
  if (const auto at = std::find(list.begin(), list.end(), method.view()); at != list.end()) list.erase(at);
}

// This and the four setters below only store an action in the context. It takes effect when
// SendCommand or SendCommandWithStatus judges a later reply; replies already taken are not judged
// again.
void ScriptedContext::SetCommStatusAction(std::uint8_t mask, std::int32_t action) {
  RecordCall(*this, "SetCommStatusAction", mask, action);
  // The byte is promoted to int by to_string, so a mask of 64 is recorded as "64" and not as a
  // character.
  Step("SetCommStatusAction", {std::to_string(mask), std::to_string(action)});
  actions_.SetComm(mask, action);
}

void ScriptedContext::SetDeviceStatusAction(std::uint8_t mask, std::int32_t action) {
  RecordCall(*this, "SetDeviceStatusAction", mask, action);
  Step("SetDeviceStatusAction", {std::to_string(mask), std::to_string(action)});
  actions_.SetDevice(mask, action);
}

void ScriptedContext::SetAllResponseCodesAction(std::int32_t action) {
  RecordCall(*this, "SetAllResponseCodesAction", action);
  Step("SetAllResponseCodesAction", {std::to_string(action)});
  actions_.SetAllCodes(action);
}

void ScriptedContext::SetResponseCodeAction(std::uint8_t code, std::int32_t action) {
  RecordCall(*this, "SetResponseCodeAction", code, action);
  Step("SetResponseCodeAction", {std::to_string(code), std::to_string(action)});
  actions_.SetCode(code, action);
}

void ScriptedContext::SetNoDeviceAction(std::int32_t action) {
  RecordCall(*this, "SetNoDeviceAction", action);
  Step("SetNoDeviceAction", {std::to_string(action)});
  actions_.SetNoDevice(action);
}

// Only a confirmation fits, not even a number or text. What Ask returns can be dropped, because an
// abort is already on the run's flag; the call returns normally either way.
void ScriptedContext::Acknowledge(const BStr& prompt, Variant& ids) {
  RecordCall(*this, "Acknowledge", prompt, ids);
  TranscriptStep& step = Step("Acknowledge", {detail::Describe(prompt), ids.describe()});
  step.shown = Show(prompt, ids);
  Ask(step, {method_, "Acknowledge", *step.shown, {}, {}},
      [](const ScriptAnswer& answer) -> std::optional<std::string> {
        if (answer.kind == ScriptAnswer::Kind::Confirm) return std::nullopt;
        return "a confirmation (null, Enter) or \"abort\"";
      });
}

// Does not wait: the seconds go into the transcript and the prompt to the display, and no answer
// is used.
void ScriptedContext::Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) {
  RecordCall(*this, "Delay", seconds, prompt, ids);
  TranscriptStep& step = Step("Delay", {std::to_string(seconds), detail::Describe(prompt), ids.describe()});
  step.shown = Show(prompt, ids);
  Display("Delay", *step.shown);
}

// Returns the chosen option's index from 0. After an abort it returns 0 as well, the same as the
// first option, so only the abort flag tells the two apart.
std::int32_t ScriptedContext::SelectFromList(const BStr& prompt, Variant& ids, const BStr& options) {
  RecordCall(*this, "SelectFromList", prompt, ids, options);
  TranscriptStep& step = Step("SelectFromList", {detail::Describe(prompt), ids.describe(), detail::Describe(options)});
  step.shown = Show(prompt, ids);
  // The options are a prompt text too: the language is chosen and placeholders filled before the
  // split, so a semicolon inside a filled-in value also separates options.
  step.options = SplitOptions(Show(options, ids));
  // An index for the same reason as in Ask: the asker runs before the step is written again.
  const std::size_t at = run_->transcript.size() - 1;
  const std::size_t count = step.options.size();
  const auto answer = Ask(
      step, {method_, "SelectFromList", *step.shown, step.options, {}},
      [count](const ScriptAnswer& a) -> std::optional<std::string> {
        const double n = a.number;
        // With three options, 0, 1 and 2 pass, while 1.5, 3 and -1 are refused. NaN fails the
        // comparison with its floor. What passes can be cast to an integer below without loss.
        if (a.kind == ScriptAnswer::Kind::Number && n == std::floor(n) && n >= 0 && n < static_cast<double>(count)) {
          return std::nullopt;
        }
        // The count is at least 1, since SplitOptions never gives an empty list, so the
        // subtraction cannot wrap.
        return "the index of an option, from 0 to " + std::to_string(count - 1) + ", or \"abort\"";
      });
  TranscriptStep& s = run_->transcript[at];
  const std::int32_t choice = answer ? static_cast<std::int32_t>(answer->number) : 0;
  s.result = std::to_string(choice);
  return choice;
}

// Wraps a test of values into a test of answers. A confirmation fits any edit and leaves the value
// alone; anything else is tested in the form EditedValue gives it, which is also the form
// EditDeviceVariable stores, so the test and the assignment see the same value.
ScriptedContext::Fit ScriptedContext::EditFit(Holds holds) {
  return [holds = std::move(holds)](const ScriptAnswer& a) -> std::optional<std::string> {
    if (a.kind == ScriptAnswer::Kind::Confirm) return std::nullopt;
    const std::optional<std::string> expected = holds(EditedValue(a));
    if (!expected) return std::nullopt;
    return *expected + ", a confirmation (null, Enter: the value stays) or \"abort\"";
  };
}

void ScriptedContext::EditDeviceVariable(const BStr& prompt, Variant& ids, const BStr& variable) {
  RecordCall(*this, "EditDeviceVariable", prompt, ids, variable);
  TranscriptStep& step =
      Step("EditDeviceVariable", {detail::Describe(prompt), ids.describe(), detail::Describe(variable)});
  step.shown = Show(prompt, ids);
  // A variable whose type is not known, and a name that no variable has, take anything.
  const Ref<HartVariableType> type = VariableType(*run_->host, variable.view());
  const auto answer = Ask(step, {method_, "EditDeviceVariable", *step.shown, {}, {}},
                          EditFit([type](const Variant& value) -> std::optional<std::string> {
                            return type ? TypeRefuses(*type, value) : std::nullopt;
                          }));
  // After an abort or a confirmation the variable keeps its value, and SetValue is not called at
  // all.
  if (!answer || answer->kind == ScriptAnswer::Kind::Confirm) return;
  run_->host->SetValue(variable.view(), EditedValue(*answer));  // a name that no variable has keeps nothing
}

// Writes to the caller's own variable, and only when a number was given. The range has to be
// tested before the cast at the end, because converting a double outside the range of float is
// undefined.
void ScriptedContext::EditLocalVariable(const BStr& prompt, Variant& ids, float& local) {
  RecordCall(*this, "EditLocalVariable", prompt, ids, local);
  TranscriptStep& step = Step("EditLocalVariable", {detail::Describe(prompt), ids.describe(), NumberText(local)});
  step.shown = Show(prompt, ids);
  const auto answer = Ask(step, {method_, "EditLocalVariable", *step.shown, {}, {}},
                          EditFit([](const Variant& value) -> std::optional<std::string> {
                            if (const auto n = value.number(); n && FitsSingle(*n)) return std::nullopt;
                            return std::string(kSingleRange);
                          }));
  if (!answer || answer->kind == ScriptAnswer::Kind::Confirm) return;
  local = static_cast<float>(answer->number);  // the nearest single
}

// Cuts the fraction off toward zero: 3.9 gives 3 and -3.9 gives -3. A name without a variable, or
// a variable without a numeric value, gives 0, while a number that cannot be held in 16 bits
// throws and leaves the step without a result.
std::int16_t ScriptedContext::GetIntegerValue(const BStr& variable) {
  RecordCall(*this, "GetIntegerValue", variable);
  TranscriptStep& step = Step("GetIntegerValue", {detail::Describe(variable)});
  std::int16_t out = 0;
  if (const auto v = FindVariable(*run_->host, variable.view())) {
    if (const auto number = v->value().number()) {
      const double whole = std::trunc(*number);
      // NaN needs its own test, since both range comparisons below are false for it and it would
      // reach the cast.
      if (std::isnan(whole)) {
        throw HostError(E_INVALIDARG, "the value of " + std::string(variable.view()) + " is not a number");
      }
      // Tested after the cut, so 32767.9 still passes as 32767 and 32768 is refused.
      if (whole < std::numeric_limits<std::int16_t>::min() || whole > std::numeric_limits<std::int16_t>::max()) {
        throw HostError(E_INVALIDARG, "the value of " + std::string(variable.view()) + " does not fit 16 bits");
      }
      out = static_cast<std::int16_t>(whole);
    }
  }
  step.result = std::to_string(out);
  return out;
}

double ScriptedContext::GetFloatValue(const BStr& variable) {
  RecordCall(*this, "GetFloatValue", variable);
  TranscriptStep& step = Step("GetFloatValue", {detail::Describe(variable)});
  double out = 0;
  // Kept beside the number for its kind: NumberText needs it to show a single with a single's
  // digits. It stays empty, and the result 0, where the name has no variable.
  Variant held;
  if (const auto v = FindVariable(*run_->host, variable.view())) {
    held = v->value();
    out = held.number().value_or(0);
  }
  step.result = NumberText(held, out);
  return out;
}

// Hands the value over as a 32-bit integer whatever the variable's type. The fit test of the edit
// builtins is not part of this path.
void ScriptedContext::AssignInteger(const BStr& variable, std::int32_t value) {
  RecordCall(*this, "AssignInteger", variable, value);
  Step("AssignInteger", {detail::Describe(variable), std::to_string(value)});
  run_->host->SetValue(variable.view(), Variant::I4(value));
}

// Hands the value over as a single, so it is not widened to a double on the way to the host.
void ScriptedContext::AssignFloat(const BStr& variable, float value) {
  RecordCall(*this, "AssignFloat", variable, value);
  Step("AssignFloat", {detail::Describe(variable), NumberText(value)});
  run_->host->SetValue(variable.view(), Variant::R4(value));
}

void ScriptedContext::SendCommand(std::int32_t number) {
  RecordCall(*this, "SendCommand", number);
  TranscriptStep& step = Step("SendCommand", {std::to_string(number)});
  const ScriptReply& reply = Exchange(step, number);
  // Judged after Exchange, so the reply's values are in the host by now. An abort only raises the
  // flag; the call returns normally.
  if (actions_.Abort(reply)) {
    AbortRunAt(step);
  }
}

void ScriptedContext::SendCommandWithStatus(std::int32_t number, Ref<HartByteArray>& status) {
  RecordCall(*this, "SendCommandWithStatus", number, status);
  TranscriptStep& step = Step("SendCommandWithStatus", {std::to_string(number), detail::Describe(status)});
  const ScriptReply& reply = Exchange(step, number);
  // Written before the actions are judged, so the method has the status bytes even when this reply
  // aborts the run.
  WriteStatus(status, reply);
  if (actions_.Abort(reply)) {
    AbortRunAt(step);
  }
}

// Sends command 48 through the same Exchange as any other, so it uses up a scripted reply for 48
// and sets that reply's variables. The actions are not asked here: whatever the status, this call
// does not abort the run.
void ScriptedContext::GetMoreStatus(Ref<HartByteArray>& status, Ref<HartByteArray>& more) {
  RecordCall(*this, "GetMoreStatus", status, more);
  TranscriptStep& step = Step("GetMoreStatus", {detail::Describe(status), detail::Describe(more)});
  const ScriptReply& reply = Exchange(step, 48);
  WriteStatus(status, reply);
  WriteMoreStatus(more, reply);
}

// Shows the text without waiting for the user. The text goes into the step before the display
// callback gets it.
void ScriptedContext::DisplayResponseStatus(std::int32_t command, std::int16_t code) {
  RecordCall(*this, "DisplayResponseStatus", command, code);
  TranscriptStep& step = Step("DisplayResponseStatus", {std::to_string(command), std::to_string(code)});
  const std::string shown = ResponseStatusText(*run_->host, run_->commands, command, code, run_->language);
  run_->transcript.back().shown = shown;
  (void)step;
  Display("DisplayResponseStatus", shown);
}

// Works as DisplayResponseStatus does, with a text from the variable's type in place of the
// command's response codes.
void ScriptedContext::DisplayTransmitterStatus(const BStr& variable, std::int32_t mask) {
  RecordCall(*this, "DisplayTransmitterStatus", variable, mask);
  TranscriptStep& step = Step("DisplayTransmitterStatus", {detail::Describe(variable), std::to_string(mask)});
  const std::string shown = TransmitterStatusText(*run_->host, variable.view(), mask, run_->language);
  run_->transcript.back().shown = shown;
  (void)step;
  Display("DisplayTransmitterStatus", shown);
}

// The number is what an element of `ids` must hold for a later prompt to show this variable; an
// unknown name gives 0, which no prompt resolves.
std::int16_t ScriptedContext::GetVariableId(const BStr& variable) {
  RecordCall(*this, "GetVariableId", variable);
  TranscriptStep& step = Step("GetVariableId", {detail::Describe(variable)});
  const auto id = static_cast<std::int16_t>(VariableId(*run_->host, variable.view()));
  step.result = std::to_string(id);
  return id;
}

// The argument is the multilingual text itself, not a key to look up: "Yes|fr|Oui" gives "Oui" in
// a French run. Placeholders stay unfilled, since this does not go through Show.
BStr ScriptedContext::GetDictionaryString(const BStr& text) {
  RecordCall(*this, "GetDictionaryString", text);
  TranscriptStep& step = Step("GetDictionaryString", {detail::Describe(text)});
  std::string out = SelectLanguage(text.view(), run_->language);
  step.result = out;
  return BStr(out);
}

// Makes the given locals the ones that "%{name}" refers to in this context's later prompts, and
// records their values at this moment.
void ScriptedContext::RegisterLocals(Ref<MethodLocals>& locals) {
  // Each local with its value; a character array with its bytes as they are now.
  std::string entries;
  if (locals) {
    for (const auto& [key, value] : locals->entries()) {
      std::string shown = value.describe();
      // A character array is written as its id and its bytes in decimal, so one holding "Hi" ends
      // in [72,105]. Any NUL and what follows it are listed too, unlike in ValueText.
      if (const auto* object = value.object(); object && TryAs<HartByteArray>(*object)) {
        const auto& bytes = TryAs<HartByteArray>(*object)->bytes();
        shown = (*object)->id();
        shown += '[';
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (i > 0) shown += ',';
          shown += std::to_string(bytes[i]);
        }
        shown += ']';
      }
      if (!entries.empty()) entries += ", ";
      entries += key;
      entries += '=';
      entries += shown;
    }
  }
  RecordCall(*this, "RegisterLocals", locals, entries);
  Step("RegisterLocals", {detail::Describe(locals), entries});
  // Keeps a reference and not a copy, so prompts show the values that the locals have when the
  // prompt is made, not those recorded above. A null reference leaves the context without locals.
  locals_ = locals;
}

}  // namespace hart
