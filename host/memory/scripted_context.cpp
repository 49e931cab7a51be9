#include "host/memory/scripted_context.h"

#include "host/dd_data_model_interface.h"
#include "host/memory/command_lookup.h"
#include "host/memory/excerpt.h"
#include "host/memory/value_fit.h"
#include "host/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <unordered_map>

namespace hart {

struct ScriptedRunState {
  MemoryHost* host = nullptr;
  Script script;
  std::size_t next_answer = 0;
  std::map<std::int32_t, std::size_t> next_reply;
  bool aborted = false;
  std::vector<std::string> abort_list;
  std::vector<TranscriptStep> transcript;
  ScriptedRun::Asker asker;
  ScriptedRun::Display display;
  ScriptedRun::StepSink step_sink;
  ScriptedRun::AbortRequest abort_request;
  bool offers_ex = true;
  std::optional<UnfitAnswer> unfit;
  CommandLookup commands;
  FixedCurrentWatch fixed_current;
};

namespace {

const ScriptReply kSilentReply{};  // a command without replies answers code 0

// Numbers as the transcript shows them: the shortest text that reads back
// as the same number, a single as a single ("4.31", "4.0000001").
std::string NumberText(double value) { return ShortestNumber(value); }
std::string NumberText(float value) { return ShortestNumber(value); }
std::string NumberText(const Variant& value, double number) {
  return value.kind() == VariantKind::R4 ? NumberText(static_cast<float>(number)) : NumberText(number);
}

std::string ByteHex(std::int32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(value));
  return buf;
}

// A value as the user sees it: numbers in decimal, texts as they are.
std::string ValueText(const Variant& value) {
  if (const auto text = value.text()) return std::string(*text);
  if (const auto* array = value.array()) {
    std::string out;
    for (std::size_t i = 0; i < (*array)->size(); ++i) out += (i ? ", " : "") + std::to_string((**array)[i]);
    return out;
  }
  if (const auto* object = value.object()) {
    if (const auto bytes = TryAs<HartByteArray>(*object)) {
      const auto& b = bytes->bytes();
      return std::string(b.begin(), std::find(b.begin(), b.end(), std::uint8_t{0}));
    }
    return *object ? (*object)->id() : "Nothing";
  }
  if (const auto integer = value.integer()) return std::to_string(*integer);
  if (const auto number = value.number()) return NumberText(value, *number);
  return "";
}

Ref<HartVariable> FindVariable(const MemoryHost& host, std::string_view name) {
  return TryAs<HartVariable>(host.Find(name, HartItemKind::Variable));
}

// The value that an edit's answer gives, as the host holds it: a whole
// number within 32 bits as an integer (as the host holds integer
// variables), any other number as a double, a text as it is.
Variant EditedValue(const ScriptAnswer& answer) {
  if (answer.kind != ScriptAnswer::Kind::Number) return Variant::Text(answer.text);
  const double n = answer.number;
  const bool whole = n == std::trunc(n) && std::abs(n) <= std::numeric_limits<std::int32_t>::max();
  return whole ? Variant::I4(static_cast<std::int32_t>(n)) : Variant::R8(n);
}

std::vector<std::string> SplitOptions(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t semicolon = text.find(';');
    out.emplace_back(text.substr(0, semicolon));
    if (semicolon == std::string_view::npos) return out;
    text.remove_prefix(semicolon + 1);
  }
}

void SetBits(std::uint8_t& bits, std::uint8_t mask, bool on) {
  bits = static_cast<std::uint8_t>(on ? (bits | mask) : (bits & ~mask));
}

// "|xx|" with two lower-case letters at the position.
bool IsTag(std::string_view text, std::size_t at) {
  return at + 4 <= text.size() && text[at] == '|' && text[at + 3] == '|' && std::islower(static_cast<unsigned char>(text[at + 1])) &&
         std::islower(static_cast<unsigned char>(text[at + 2]));
}

}  // namespace

std::string SelectLanguage(std::string_view text, std::string_view language) {
  struct Section {
    std::string_view language;
    std::string_view text;
  };
  std::vector<Section> sections;
  std::string_view current = "en";
  std::size_t begin = 0;
  if (IsTag(text, 0)) {
    current = text.substr(1, 2);
    begin = 4;
  }
  for (std::size_t i = begin; i <= text.size(); ++i) {
    if (i == text.size() || IsTag(text, i)) {
      sections.push_back({current, text.substr(begin, i - begin)});
      if (i == text.size()) break;
      current = text.substr(i + 1, 2);
      begin = i + 4;
      i += 3;
    }
  }
  for (const std::string_view wanted : {language, std::string_view("en")}) {
    for (const auto& s : sections) {
      if (s.language == wanted) return std::string(s.text);
    }
  }
  return sections.empty() ? std::string() : std::string(sections.front().text);
}

std::string ScriptAnswer::describe() const {
  switch (kind) {
    case Kind::Confirm: return "confirm";
    case Kind::Number: return NumberText(number);
    case Kind::Text: return Quote(text);
    case Kind::Abort: return "abort";
  }
  return "?";
}

// --- ScriptedRun ---------------------------------------------------------------

ScriptedRun::ScriptedRun(MemoryHost& host, Script script) : host_(host), state_(std::make_shared<ScriptedRunState>()) {
  state_->host = &host;
  state_->script = std::move(script);
  for (const auto& [name, value] : state_->script.values) host.SetValue(name, value);
  host.model()->set_context_factory([state = state_](const Ref<HartItem>&, std::string_view name) -> Ref<HostObject> {
    if (state->offers_ex) return MakeHostObject<ScriptedContextEx>(state, std::string(name));
    return MakeHostObject<ScriptedContext>(state, std::string(name));
  });
}

ScriptedRun::~ScriptedRun() {
  host_.model()->set_context_factory(nullptr);
  state_->host = nullptr;
}

std::optional<std::string> ScriptedRun::Check(MemoryHost& host, const Script& script) {
  // Each name is looked up, and its variable's type read, once, however
  // many values name it: the check grows with the script.
  std::unordered_map<std::string_view, bool> known;
  auto unknown = [&](const std::string& name) {
    const auto [at, added] = known.try_emplace(name, false);
    if (added) at->second = static_cast<bool>(FindVariable(host, name));
    return !at->second;
  };
  ValueCheck check(host);
  for (const auto& [name, value] : script.values) {
    if (unknown(name)) return "\"values\" names " + NameExcerpt(name) + ", which is no variable of the device";
    if (const auto refused = check.Refuses(name, value)) return "\"values\": " + *refused;
  }
  for (const auto& [number, replies] : script.replies) {
    for (const auto& reply : replies) {
      for (const auto& [name, value] : reply.values) {
        if (unknown(name)) {
          return "a reply to command " + std::to_string(number) + " sets " + NameExcerpt(name) +
                 ", which is no variable of the device";
        }
        if (const auto refused = check.Refuses(name, value)) {
          return "a reply to command " + std::to_string(number) + ": " + *refused;
        }
      }
    }
  }
  return std::nullopt;
}

void ScriptedRun::Abort() { state_->aborted = true; }

Status ScriptedRun::Execute(IDDDataModel& description, std::string_view method, bool in_abort) {
  try {
    Ref<HartItem> obj = host_.Find(method, HartItemKind::Method);
    if (!obj) return {E_POINTER, "no method " + NameExcerpt(method) + " is registered"};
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

void ScriptedRun::Finish() {
  if (!state_->step_sink || state_->transcript.empty()) return;
  state_->step_sink(state_->transcript.back());
  state_->transcript.clear();
}

void ScriptedRun::set_offers_ex(bool offers) { state_->offers_ex = offers; }
const std::vector<TranscriptStep>& ScriptedRun::transcript() const { return state_->transcript; }
bool ScriptedRun::aborted() const { return state_->aborted; }
std::vector<std::string> ScriptedRun::abort_list() const { return state_->abort_list; }
const std::optional<UnfitAnswer>& ScriptedRun::unfit_answer() const { return state_->unfit; }
const OutputFix& ScriptedRun::output_fix() const { return state_->fixed_current.output(); }

// --- ScriptedContext -------------------------------------------------------------

ScriptedContext::ScriptedContext(std::shared_ptr<ScriptedRunState> run, std::string method)
    : run_(std::move(run)), method_(std::move(method)) {}

void ScriptedContext::AbortRun() {
  if (run_->transcript.empty()) {
    run_->aborted = true;
    return;
  }
  AbortRunAt(run_->transcript.back());
}

bool ScriptedContext::AbortRequested() const { return run_->abort_request && run_->abort_request(); }

void ScriptedContext::AbortRunAt(TranscriptStep& step) {
  if (!run_->aborted) step.aborted_run = true;
  run_->aborted = true;
}

TranscriptStep& ScriptedContext::Step(std::string_view builtin, std::vector<std::string> arguments) {
  if (!run_->host) throw HostError(E_UNEXPECTED, "the scripted run has ended");
  if (run_->step_sink && !run_->transcript.empty()) {  // the builtin before this one is done
    run_->step_sink(run_->transcript.back());
    run_->transcript.clear();
  }
  run_->transcript.push_back({method_, std::string(builtin), std::move(arguments), {}, {}, {}, {}, {}, {}, false});
  return run_->transcript.back();
}

void ScriptedContext::CheckAction(std::int32_t action) {
  if (action != HartStatusAction::Ignore && action != HartStatusAction::Abort) {
    throw HostError(E_INVALIDARG, "status action " + std::to_string(action) + " is neither Ignore (0) nor Abort (1)");
  }
}

std::string ScriptedContext::Show(const BStr& prompt, const Variant& ids) const {
  const std::string text = SelectLanguage(prompt.view(), run_->script.language);
  auto id_value = [&](std::string_view digits) -> std::optional<std::string> {
    const auto* array = ids.array();
    if (!array || digits.empty() || digits.size() > 4) return std::nullopt;
    const std::size_t k = static_cast<std::size_t>(std::stoi(std::string(digits)));
    if (k >= (*array)->size()) return std::nullopt;
    const std::int32_t id = (**array)[k];
    std::int32_t n = 0;
    for (const auto& item : run_->host->items()->items()) {
      if (!item->item_ref() || item->item_ref()->kind() != HartItemKind::Variable) continue;
      if (++n != id) continue;
      const auto variable = ComputedVariable(*run_->host, item->item_ref()->name());
      if (!variable) return std::nullopt;
      const auto code = variable->value().integer();
      const auto& type = variable->var_type();
      if (code && type) {
        const auto& entries = type->state().enum_values;
        if (const auto entry = entries.find(*code); entry != entries.end() && entry->second &&
                                                    entry->second->description()) {
          return SelectLanguage(*entry->second->description(), run_->script.language);
        }
      }
      return ValueText(variable->value());
    }
    return std::nullopt;
  };
  auto local_value = [&](std::string_view name) -> std::optional<std::string> {
    if (!locals_) return std::nullopt;
    for (const auto& [key, value] : locals_->entries()) {
      if (key == name) return ValueText(value);
    }
    return std::nullopt;
  };
  auto all_digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  };

  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    std::optional<std::string> value;
    std::size_t end = i + 1;
    if (text[i + 1] == '{') {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string::npos) {
        const std::string_view name = std::string_view(text).substr(i + 2, close - i - 2);
        value = all_digits(name) ? id_value(name) : local_value(name);
        end = close + 1;
      }
    } else if (std::isdigit(static_cast<unsigned char>(text[i + 1]))) {
      end = i + 2;
      value = id_value(std::string_view(text).substr(i + 1, 1));
    }
    if (value) {
      out += *value;
      i = end - 1;
    } else {
      out += text[i];  // not a placeholder, or one that names nothing: shown as it stands
    }
  }
  return out;
}

void ScriptedContext::Display(std::string_view builtin, const std::string& shown) const {
  if (run_->display) run_->display({method_, builtin, shown, {}, {}});
}

std::optional<ScriptAnswer> ScriptedContext::Ask(TranscriptStep& step, PromptView view, const Fit& fit) {
  view.method = method_;
  const std::size_t at = &step - run_->transcript.data();
  while (true) {
    std::optional<ScriptAnswer> answer;
    const std::size_t index = run_->next_answer;
    if (AbortRequested()) {  // aborted from outside: no answer
    } else if (run_->asker) {
      answer = run_->asker(view);
    } else if (run_->next_answer < run_->script.answers.size()) {
      answer = run_->script.answers[run_->next_answer++];
    }
    TranscriptStep& s = run_->transcript[at];  // the asker may not touch the transcript, but stay safe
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

const ScriptReply& ScriptedContext::Exchange(TranscriptStep& step, std::int32_t number) {
  const auto found = run_->script.replies.find(number);
  const ScriptReply* reply = &kSilentReply;
  if (found != run_->script.replies.end() && !found->second.empty()) {
    std::size_t& next = run_->next_reply[number];
    reply = &found->second[std::min(next, found->second.size() - 1)];
    ++next;
  }
  // The watch first: the device has the command, and what its reply tells
  // is not lost where copying the reply fails.
  run_->fixed_current.Exchanged(*run_->host, run_->commands, number, *reply);
  step.command = number;
  step.reply = *reply;
  for (const auto& [name, value] : reply->values) run_->host->SetValue(name, value);
  return *reply;
}

VariantBool ScriptedContext::IsAborted() {
  RecordCall(*this, "IsAborted");
  TranscriptStep& step = Step("IsAborted", {});
  if (AbortRequested()) AbortRunAt(step);
  step.result = run_->aborted ? "True" : "False";
  return run_->aborted ? VARIANT_TRUE : VARIANT_FALSE;
}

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

void ScriptedContext::ProcessAbort() {
  RecordCall(*this, "ProcessAbort");
  AbortRunAt(Step("ProcessAbort", {}));
}

void ScriptedContext::AddAbortMethod(const BStr& method) {
  RecordCall(*this, "AddAbortMethod", method);
  Step("AddAbortMethod", {detail::Describe(method)});
  run_->abort_list.emplace_back(method.view());
}

void ScriptedContext::RemoveAbortMethod(const BStr& method) {
  RecordCall(*this, "RemoveAbortMethod", method);
  Step("RemoveAbortMethod", {detail::Describe(method)});
  auto& list = run_->abort_list;
  if (const auto at = std::find(list.begin(), list.end(), method.view()); at != list.end()) list.erase(at);
}

void ScriptedContext::SetCommStatusAction(std::uint8_t mask, std::int32_t action) {
  RecordCall(*this, "SetCommStatusAction", mask, action);
  Step("SetCommStatusAction", {std::to_string(mask), std::to_string(action)});
  CheckAction(action);
  SetBits(actions_.comm_abort, mask, action == HartStatusAction::Abort);
}

void ScriptedContext::SetDeviceStatusAction(std::uint8_t mask, std::int32_t action) {
  RecordCall(*this, "SetDeviceStatusAction", mask, action);
  Step("SetDeviceStatusAction", {std::to_string(mask), std::to_string(action)});
  CheckAction(action);
  SetBits(actions_.device_abort, mask, action == HartStatusAction::Abort);
}

void ScriptedContext::SetAllResponseCodesAction(std::int32_t action) {
  RecordCall(*this, "SetAllResponseCodesAction", action);
  Step("SetAllResponseCodesAction", {std::to_string(action)});
  CheckAction(action);
  actions_.codes.clear();
  for (int code = 1; code <= 255; ++code) actions_.codes[static_cast<std::uint8_t>(code)] = action;
}

void ScriptedContext::SetResponseCodeAction(std::uint8_t code, std::int32_t action) {
  RecordCall(*this, "SetResponseCodeAction", code, action);
  Step("SetResponseCodeAction", {std::to_string(code), std::to_string(action)});
  CheckAction(action);
  actions_.codes[code] = action;
}

void ScriptedContext::SetNoDeviceAction(std::int32_t action) {
  RecordCall(*this, "SetNoDeviceAction", action);
  Step("SetNoDeviceAction", {std::to_string(action)});
  CheckAction(action);
  actions_.no_device_abort = action == HartStatusAction::Abort;
}

void ScriptedContext::Acknowledge(const BStr& prompt, Variant& ids) {
  RecordCall(*this, "Acknowledge", prompt, ids);
  TranscriptStep& step = Step("Acknowledge", {detail::Describe(prompt), ids.describe()});
  step.shown = Show(prompt, ids);
  Ask(step, {method_, "Acknowledge", *step.shown, {}, {}}, [](const ScriptAnswer& answer) -> std::optional<std::string> {
    if (answer.kind == ScriptAnswer::Kind::Confirm) return std::nullopt;
    return "a confirmation (null, Enter) or \"abort\"";
  });
}

void ScriptedContext::Delay(std::int32_t seconds, const BStr& prompt, Variant& ids) {
  RecordCall(*this, "Delay", seconds, prompt, ids);
  TranscriptStep& step = Step("Delay", {std::to_string(seconds), detail::Describe(prompt), ids.describe()});
  step.shown = Show(prompt, ids);
  Display("Delay", *step.shown);
}

std::int32_t ScriptedContext::SelectFromList(const BStr& prompt, Variant& ids, const BStr& options) {
  RecordCall(*this, "SelectFromList", prompt, ids, options);
  TranscriptStep& step =
      Step("SelectFromList", {detail::Describe(prompt), ids.describe(), detail::Describe(options)});
  step.shown = Show(prompt, ids);
  step.options = SplitOptions(Show(options, ids));
  const std::size_t at = run_->transcript.size() - 1;
  const std::size_t count = step.options.size();
  const auto answer = Ask(step, {method_, "SelectFromList", *step.shown, step.options, {}},
                          [count](const ScriptAnswer& a) -> std::optional<std::string> {
                            const double n = a.number;
                            if (a.kind == ScriptAnswer::Kind::Number && n == std::floor(n) && n >= 0 &&
                                n < static_cast<double>(count)) {
                              return std::nullopt;
                            }
                            return "the index of an option, from 0 to " + std::to_string(count - 1) + ", or \"abort\"";
                          });
  TranscriptStep& s = run_->transcript[at];
  const std::int32_t choice = answer ? static_cast<std::int32_t>(answer->number) : 0;
  s.result = std::to_string(choice);
  return choice;
}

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
  if (!answer || answer->kind == ScriptAnswer::Kind::Confirm) return;
  run_->host->SetValue(variable.view(), EditedValue(*answer));  // a name that no variable has keeps nothing
}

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

std::int16_t ScriptedContext::GetIntegerValue(const BStr& variable) {
  RecordCall(*this, "GetIntegerValue", variable);
  TranscriptStep& step = Step("GetIntegerValue", {detail::Describe(variable)});
  std::int16_t out = 0;
  if (const auto v = FindVariable(*run_->host, variable.view())) {
    if (const auto number = v->value().number()) {
      const double whole = std::trunc(*number);
      if (std::isnan(whole)) {
        throw HostError(E_INVALIDARG, "the value of " + std::string(variable.view()) + " is not a number");
      }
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
  Variant held;
  if (const auto v = FindVariable(*run_->host, variable.view())) {
    held = v->value();
    out = held.number().value_or(0);
  }
  step.result = NumberText(held, out);
  return out;
}

void ScriptedContext::AssignInteger(const BStr& variable, std::int32_t value) {
  RecordCall(*this, "AssignInteger", variable, value);
  Step("AssignInteger", {detail::Describe(variable), std::to_string(value)});
  run_->host->SetValue(variable.view(), Variant::I4(value));
}

void ScriptedContext::AssignFloat(const BStr& variable, float value) {
  RecordCall(*this, "AssignFloat", variable, value);
  Step("AssignFloat", {detail::Describe(variable), NumberText(value)});
  run_->host->SetValue(variable.view(), Variant::R4(value));
}

namespace {

bool Aborts(const ScriptReply& reply, bool no_device_abort, std::uint8_t comm_abort, std::uint8_t device_abort,
            const std::map<std::uint8_t, std::int32_t>& codes) {
  if (reply.no_device) return no_device_abort;
  if (reply.comm_status & comm_abort) return true;
  if (reply.device_status & device_abort) return true;
  if (reply.response_code == 0) return false;
  const auto found = codes.find(reply.response_code);
  return found != codes.end() && found->second == HartStatusAction::Abort;
}

// The reply's three status bytes into the array: response code, device
// status, communication status; for a device that does not answer,
// kNoReply, 0, kNoReply.
void WriteStatus(Ref<HartByteArray>& array, const ScriptReply& reply) {
  if (!array) array = MakeHostObject<HartByteArray>();  // the host fills in an array of its own
  const std::array<std::uint8_t, 3> status =
      reply.no_device ? std::array<std::uint8_t, 3>{kNoReply, 0, kNoReply}
                      : std::array<std::uint8_t, 3>{reply.response_code, reply.device_status, reply.comm_status};
  std::vector<std::uint8_t> bytes = array->bytes();
  if (bytes.size() < status.size()) bytes.resize(status.size(), 0);
  std::copy(status.begin(), status.end(), bytes.begin());
  array->set_bytes(std::move(bytes));
}

}  // namespace

void ScriptedContext::SendCommand(std::int32_t number) {
  RecordCall(*this, "SendCommand", number);
  TranscriptStep& step = Step("SendCommand", {std::to_string(number)});
  const ScriptReply& reply = Exchange(step, number);
  if (Aborts(reply, actions_.no_device_abort, actions_.comm_abort, actions_.device_abort, actions_.codes)) {
    AbortRunAt(step);
  }
}

void ScriptedContext::SendCommandWithStatus(std::int32_t number, Ref<HartByteArray>& status) {
  RecordCall(*this, "SendCommandWithStatus", number, status);
  TranscriptStep& step = Step("SendCommandWithStatus", {std::to_string(number), detail::Describe(status)});
  const ScriptReply& reply = Exchange(step, number);
  WriteStatus(status, reply);
  if (Aborts(reply, actions_.no_device_abort, actions_.comm_abort, actions_.device_abort, actions_.codes)) {
    AbortRunAt(step);
  }
}

void ScriptedContext::GetMoreStatus(Ref<HartByteArray>& status, Ref<HartByteArray>& more) {
  RecordCall(*this, "GetMoreStatus", status, more);
  TranscriptStep& step = Step("GetMoreStatus", {detail::Describe(status), detail::Describe(more)});
  const ScriptReply& reply = Exchange(step, 48);
  WriteStatus(status, reply);
  if (!more) more = MakeHostObject<HartByteArray>();
  const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t>& additional = reply.no_device ? none : reply.more_status;
  std::vector<std::uint8_t> bytes = more->bytes();
  if (bytes.size() < additional.size()) bytes.resize(additional.size(), 0);
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  std::copy(additional.begin(), additional.end(), bytes.begin());
  more->set_bytes(std::move(bytes));
}

void ScriptedContext::DisplayResponseStatus(std::int32_t command, std::int16_t code) {
  RecordCall(*this, "DisplayResponseStatus", command, code);
  TranscriptStep& step = Step("DisplayResponseStatus", {std::to_string(command), std::to_string(code)});
  std::string shown = "Command " + std::to_string(command) + ": response code " + std::to_string(code);
  if ((code & kNoReply) != 0) {
    shown = "Command " + std::to_string(command) + ": communication error " + ByteHex(code) + ", no response code";
  } else {
    // Only this command is made, as the description makes it now; one that
    // cannot be made is read as it stands.
    Ref<HartCommand> found = run_->commands.Made(*run_->host, command);
    if (!found) found = TryAs<HartCommand>(run_->commands.Registered(*run_->host, command));
    if (found && found->response_codes()) {
      for (const auto& entry : found->response_codes()->elements()) {
        if (entry && entry->code() == code && entry->description()) {
          shown = SelectLanguage(*entry->description(), run_->script.language);
        }
      }
    }
  }
  run_->transcript.back().shown = shown;
  (void)step;
  Display("DisplayResponseStatus", shown);
}

void ScriptedContext::DisplayTransmitterStatus(const BStr& variable, std::int32_t mask) {
  RecordCall(*this, "DisplayTransmitterStatus", variable, mask);
  TranscriptStep& step = Step("DisplayTransmitterStatus", {detail::Describe(variable), std::to_string(mask)});
  std::string shown = std::string(variable.view()) + ": bit " + ByteHex(mask);
  if (const auto v = ComputedVariable(*run_->host, variable.view()); v && v->var_type()) {
    const auto& bits = v->var_type()->state().bit_enum_values;
    if (const auto entry = bits.find(mask); entry != bits.end() && entry->second && entry->second->description()) {
      shown = SelectLanguage(*entry->second->description(), run_->script.language);
    }
  }
  run_->transcript.back().shown = shown;
  (void)step;
  Display("DisplayTransmitterStatus", shown);
}

std::int16_t ScriptedContext::GetVariableId(const BStr& variable) {
  RecordCall(*this, "GetVariableId", variable);
  TranscriptStep& step = Step("GetVariableId", {detail::Describe(variable)});
  std::int16_t id = 0;
  std::int16_t n = 0;
  for (const auto& item : run_->host->items()->items()) {
    if (!item->item_ref() || item->item_ref()->kind() != HartItemKind::Variable) continue;
    ++n;
    if (item->item_ref()->name() == variable.view()) id = n;
  }
  step.result = std::to_string(id);
  return id;
}

BStr ScriptedContext::GetDictionaryString(const BStr& text) {
  RecordCall(*this, "GetDictionaryString", text);
  TranscriptStep& step = Step("GetDictionaryString", {detail::Describe(text)});
  std::string out = SelectLanguage(text.view(), run_->script.language);
  step.result = out;
  return BStr(out);
}

void ScriptedContext::RegisterLocals(Ref<MethodLocals>& locals) {
  // Each local with its value; a character array with its bytes as they are now.
  std::string entries;
  if (locals) {
    for (const auto& [key, value] : locals->entries()) {
      std::string shown = value.describe();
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
  locals_ = locals;
}

}  // namespace hart
