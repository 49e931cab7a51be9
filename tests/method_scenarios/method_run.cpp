/*
 * Prepares a test host, runs one method on it under a script and hands back what happened in a
 * form that tests can compare. The MethodHost constructor registers the items and then sets up the
 * primary variable mapping, which has to be in place before a method is run. Run plays the script,
 * executes the method body and gathers status, transcript, messages and abort list. RunLines
 * condenses the transcript into short text lines, the form in which scenario tables state their
 * expectations. RunMethod does all this on a fresh host, while a test that needs the host
 * afterwards keeps a MethodHost of its own.
 */
#include "tests/method_scenarios/method_run.h"

#include <map>

namespace m4q::testing {

namespace {

using hart::HartItemKind::Collection;
using hart::HartItemKind::Variable;

Ref<hart::HartItemRef> MakeRef(std::string_view name, std::int32_t kind) {
  auto ref = hart::MakeHostObject<hart::HartItemRef>();
  ref->Init(BStr(name), kind);
  return ref;
}

// The arrays and collections as the host holds them for the mapping: element
// 1 of dynamic_variables refers to the collection of the mapped transmitter
// variable, whose members ANALOG_VALUE and ALARM_CODE name the analog output
// (the collection of "not used" has neither).
void MapPrimaryVariable(TestHost& t, Primary primary) {
  // Lives until the function returns, so its scope takes in all the set-up below.
  hart::JournalPause pause;
  struct Mapping {
    std::int32_t code;
    std::string_view element;
    std::int32_t kind;
  };
  // Holds one row for each Primary in use: at() throws std::out_of_range for a value without a
  // row. OutputNotAVariable has the row of Terminal and differs only in the ANALOG_VALUE member
  // chosen below.
  static const std::map<Primary, Mapping> kMappings = {
      {Primary::Sensor1, {2, "sensor1_measurement", Collection}},
      {Primary::Terminal, {1, "ambient_temperature", Collection}},
      {Primary::NotUsed, {250, "not_used_measurement", Collection}},
      {Primary::NotACollection, {2, "primary_variable_code", Variable}},
      {Primary::OutputNotAVariable, {1, "ambient_temperature", Collection}},
  };
  const Mapping& mapping = kMappings.at(primary);
  // ASSERT_TRUE needs a function returning void and leaves only that function: after a failure
  // here the MethodHost constructor still completes.
  ASSERT_TRUE(t.host().SetValue("primary_variable_code", Variant::I4(mapping.code)));

  auto element = hart::MakeHostObject<hart::HartArrayElement>();
  element->Index(1);
  element->Reference(MakeRef(mapping.element, mapping.kind));
  auto elements = hart::MakeHostObject<hart::HartArrayElementList>();
  elements->Add(element, 0, 0);
  auto array = t.Item<hart::HartArray>("dynamic_variables", hart::HartItemKind::Array);
  ASSERT_TRUE(array);
  array->Elements(elements);

  struct Member {
    std::string_view name;
    std::string_view item;
    std::int32_t kind;
  };
  // For OutputNotAVariable the member exists but refers to a method, so a lookup of ANALOG_VALUE
  // succeeds and yields an item of the wrong kind.
  const Member output = primary == Primary::OutputNotAVariable
                            ? Member{"ANALOG_VALUE", "leave_fixed_current_mode", hart::HartItemKind::Method}
                            : Member{"ANALOG_VALUE", "ma_analog_output_1_value", Variable};
  const Member alarm{"ALARM_CODE", "ma_analog_output_1_alarm_select", Variable};
  // All three collections are filled whatever the mapping; only the reference in element 1 decides
  // which one a method reaches.
  const std::pair<std::string_view, std::vector<Member>> kCollections[] = {
      {"sensor1_measurement", {output, alarm}},
      {"ambient_temperature", {output, alarm}},
      {"not_used_measurement",
       {{"DIGITAL_UNITS", "not_used_measurement_digital_units", Variable},
        {"DIGITAL_VALUE", "not_used_measurement_digital_value", Variable}}},
  };
  for (const auto& [name, members] : kCollections) {
    auto collection = t.Item<hart::HartCollection>(name, Collection);
    ASSERT_TRUE(collection) << name;
    auto list = hart::MakeHostObject<hart::HartMemberList>();
    for (const Member& member : members) {
      auto m = hart::MakeHostObject<hart::HartMember>();
      m->Name(member.name);
      m->Reference(MakeRef(member.item, member.kind));
      list->Add(m);
    }
    collection->Members(list);
  }
}

// Strips one outer pair of quotes and leaves escapes inside as they are. The size test keeps a
// lone quote character from counting as both ends.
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

// Keeps the order given: Replies({11, 0}) is a refusal with code 11 followed by a reply with code
// 0.
std::vector<hart::ScriptReply> Replies(std::initializer_list<std::uint8_t> codes) {
  std::vector<hart::ScriptReply> replies;
  for (const std::uint8_t code : codes) replies.push_back(Reply(code));
  return replies;
}

// Writes one line per step, prefixed with the method name in brackets when the step belongs to
// another method, such as an abort method.
std::vector<std::string> RunLines(const std::vector<hart::TranscriptStep>& transcript, std::string_view method) {
  std::vector<std::string> lines;
  for (const auto& s : transcript) {
    const std::string& b = s.builtin;
    // These steps would clutter every expectation. They remain in the transcript, where a test can
    // still look for them.
    if (b == "IsAborted" || b == "GetAbortMethods" || b == "RegisterLocals" || b == "GetDictionaryString") continue;
    std::string line = (s.method == method ? "" : "[" + s.method + "] ") + b;
    // Gives an empty string for an argument the step lacks, so a short argument list cannot be
    // read past its end.
    const auto arg = [&](std::size_t i) { return i < s.arguments.size() ? Unquoted(s.arguments[i]) : std::string(); };
    if (b == "Acknowledge") {
      line += ": " + Shown(s);
    } else if (b == "Delay") {
      line += " " + arg(0) + ": " + Shown(s);
    } else if (b == "SelectFromList") {
      std::string options;
      for (const auto& o : s.options) options += (options.empty() ? "" : "|") + o;
      // Two options a and b appear as [a|b]; a question mark stands for a step without a result.
      line += ": " + Shown(s) + " [" + options + "] -> " + s.result.value_or("?");
    } else if (b == "EditDeviceVariable") {
      line += " " + arg(2) + ": " + Shown(s) + " -> " + s.answer.value_or("?");
    } else if (b == "EditLocalVariable") {
      line += " " + arg(2) + ": " + Shown(s) + " -> " + s.answer.value_or("?");
    } else if (b == "SendCommandWithStatus") {
      line += " " + arg(0) + " -> " + (s.reply ? std::to_string(s.reply->response_code) : "?");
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
  // A host can serve several runs; the count taken here limits the outcome to messages added by
  // this one.
  const std::size_t messages_before = t_.messages().size();
  RunOutcome out;
  out.status = t_.dd().ExecuteMethodBody(t_.kernel(), t_.model(), name, obj, flag);
  out.transcript = run.transcript();
  out.lines = RunLines(out.transcript, method);
  out.messages.assign(t_.messages().begin() + static_cast<std::ptrdiff_t>(messages_before), t_.messages().end());
  out.abort_list = run.abort_list();
  return out;
}

RunOutcome RunMethod(std::string_view method, hart::Script script, Primary primary, bool in_abort) {
  MethodHost host(primary);
  return host.Run(method, std::move(script), in_abort);
}

}  // namespace m4q::testing
