#include "tests/support/method_run.h"

#include <map>
#include <tuple>

namespace m4q::testing {

namespace {

using hart::HartItemKind::Collection;
using hart::HartItemKind::Variable;

Ref<hart::HartItemRef> MakeRef(std::string_view name, std::int32_t kind) {
  auto ref = hart::MakeHostObject<hart::HartItemRef>();
  ref->Init(BStr(name), kind);
  return ref;
}

// Maps the primary variable by the value of primary_variable_code; the
// description works out dynamic_variables and the collections from it. The
// two faults are hand-made items that the host holds in place of the
// description's: an array whose element 1 refers to a variable, and a
// terminal-temperature collection whose ANALOG_VALUE refers to a method.
void MapPrimaryVariable(TestHost& t, Primary primary) {
  hart::JournalPause pause;
  static const std::map<Primary, std::int32_t> kCodes = {
      {Primary::Sensor1, 2},        {Primary::Terminal, 1},           {Primary::NotUsed, 250},
      {Primary::NotACollection, 2}, {Primary::OutputNotAVariable, 1},
  };
  ASSERT_TRUE(t.host().SetValue("primary_variable_code", Variant::I4(kCodes.at(primary))));

  if (primary == Primary::NotACollection) {
    auto element = hart::MakeHostObject<hart::HartArrayElement>();
    element->Index(1);
    element->Reference(MakeRef("primary_variable_code", Variable));
    auto elements = hart::MakeHostObject<hart::HartArrayElementList>();
    elements->Add(element, 0, 0);
    auto array = hart::MakeHostObject<hart::HartArray>();
    array->ItemRef(MakeRef("dynamic_variables", hart::HartItemKind::Array));
    array->Elements(elements);
    t.host().Place(array);
  }
  if (primary == Primary::OutputNotAVariable) {
    auto members = hart::MakeHostObject<hart::HartMemberList>();
    const std::tuple<std::string_view, std::string_view, std::int32_t> kMembers[] = {
        {"ANALOG_VALUE", "leave_fixed_current_mode", hart::HartItemKind::Method},
        {"ALARM_CODE", "ma_analog_output_1_alarm_select", Variable}};
    for (const auto& [name, item, kind] : kMembers) {
      auto m = hart::MakeHostObject<hart::HartMember>();
      m->Name(name);
      m->Reference(MakeRef(item, kind));
      members->Add(m);
    }
    auto collection = hart::MakeHostObject<hart::HartCollection>();
    collection->ItemRef(MakeRef("ambient_temperature", Collection));
    collection->Members(members);
    t.host().Place(collection);
  }
}

std::string Unquoted(const std::string& text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

// The text shown, with control characters escaped.
std::string Shown(const hart::TranscriptStep& s) { return Unquoted(hart::Quote(s.shown.value_or(""))); }

}  // namespace

hart::ScriptReply Reply(std::uint8_t response_code) {
  hart::ScriptReply reply;
  reply.response_code = response_code;
  return reply;
}

hart::ScriptReply NoDevice() {
  hart::ScriptReply reply;
  reply.no_device = true;
  return reply;
}

std::vector<hart::ScriptReply> Replies(std::initializer_list<std::uint8_t> codes) {
  std::vector<hart::ScriptReply> replies;
  for (const std::uint8_t code : codes) replies.push_back(Reply(code));
  return replies;
}

std::vector<std::string> RunLines(const std::vector<hart::TranscriptStep>& transcript, std::string_view method) {
  std::vector<std::string> lines;
  for (const auto& s : transcript) {
    const std::string& b = s.builtin;
    if (b == "IsAborted" || b == "GetAbortMethods" || b == "RegisterLocals" || b == "GetDictionaryString") continue;
    std::string line = (s.method == method ? "" : "[" + s.method + "] ") + b;
    const auto arg = [&](std::size_t i) { return i < s.arguments.size() ? Unquoted(s.arguments[i]) : std::string(); };
    if (b == "Acknowledge") {
      line += ": " + Shown(s);
    } else if (b == "Delay") {
      line += " " + arg(0) + ": " + Shown(s);
    } else if (b == "SelectFromList") {
      std::string options;
      for (const auto& o : s.options) options += (options.empty() ? "" : "|") + o;
      line += ": " + Shown(s) + " [" + options + "] -> " + s.result.value_or("?");
    } else if (b == "EditDeviceVariable") {
      line += " " + arg(2) + ": " + Shown(s) + " -> " + s.answer.value_or("?");
    } else if (b == "EditLocalVariable") {
      line += " " + arg(2) + ": " + Shown(s) + " -> " + s.answer.value_or("?");
    } else if (b == "SendCommandWithStatus") {
      const std::string code = !s.reply ? "?" : s.reply->no_device ? "no device" : std::to_string(s.reply->response_code);
      line += " " + arg(0) + " -> " + code;
    } else if (b == "GetIntegerValue" || b == "GetFloatValue" || b == "GetVariableId") {
      line += " " + arg(0) + " = " + s.result.value_or("?");
    } else {
      for (const auto& a : s.arguments) line += " " + Unquoted(a);
    }
    lines.push_back(line);
  }
  return lines;
}

MethodHost::MethodHost(Primary primary) {
  t_.RegisterAll();
  MapPrimaryVariable(t_, primary);
}

RunOutcome MethodHost::Run(std::string_view method, hart::Script script, bool in_abort) {
  hart::ScriptedRun run(t_.host(), std::move(script));
  BStr name(method);
  Ref<hart::HartItem> obj = t_.host().Find(method, hart::HartItemKind::Method);
  hart::VariantBool flag = in_abort ? hart::VARIANT_TRUE : hart::VARIANT_FALSE;
  const std::size_t messages_before = t_.messages().size();
  RunOutcome out;
  out.status = t_.dd().ExecuteMethodBody(t_.kernel(), t_.model(), name, obj, flag);
  out.transcript = run.transcript();
  out.lines = RunLines(out.transcript, method);
  out.messages.assign(t_.messages().begin() + static_cast<std::ptrdiff_t>(messages_before), t_.messages().end());
  out.abort_list = run.abort_list();
  out.unfit = run.unfit_answer();
  return out;
}

RunOutcome RunMethod(std::string_view method, hart::Script script, Primary primary, bool in_abort) {
  MethodHost host(primary);
  return host.Run(method, std::move(script), in_abort);
}

}  // namespace m4q::testing
