#include "tools/run_method.h"

#include "tools/loader.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace ddhost {

namespace {

[[noreturn]] void Bad(const std::string& text) { throw ScriptError(text); }

std::uint8_t Byte(const Json& value, const std::string& where) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 255) {
    Bad(where + " is a byte (0 to 255), not " + value.dump());
  }
  return static_cast<std::uint8_t>(value.get<std::int64_t>());
}

hart::Variant Value(const Json& value, const std::string& where) {
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) Bad(where + " does not fit 32 bits: " + value.dump());
    return hart::Variant::I4(static_cast<std::int32_t>(n));
  }
  if (value.is_number()) return hart::Variant::R8(value.get<double>());
  if (value.is_string()) return hart::Variant::Text(value.get<std::string>());
  Bad(where + " is a number or a text, not " + value.dump());
}

std::vector<std::pair<std::string, hart::Variant>> Values(const Json& object, const std::string& where) {
  if (!object.is_object()) Bad(where + " is an object of variable: value, not " + object.dump());
  std::vector<std::pair<std::string, hart::Variant>> out;
  for (const auto& [name, value] : object.items()) out.emplace_back(name, Value(value, where + "." + name));
  return out;
}

hart::ScriptReply Reply(const Json& object, const std::string& where) {
  if (!object.is_object()) Bad(where + " is an object, not " + object.dump());
  hart::ScriptReply reply;
  for (const auto& [key, value] : object.items()) {
    const std::string at = where + "." + key;
    if (key == "ResponseCode") {
      reply.response_code = Byte(value, at);
    } else if (key == "DeviceStatus") {
      reply.device_status = Byte(value, at);
    } else if (key == "CommStatus") {
      reply.comm_status = Byte(value, at);
    } else if (key == "NoDevice") {
      if (!value.is_boolean()) Bad(at + " is true or false, not " + value.dump());
      reply.no_device = value.get<bool>();
    } else if (key == "MoreStatus") {
      if (!value.is_array()) Bad(at + " is a list of bytes, not " + value.dump());
      for (std::size_t i = 0; i < value.size(); ++i) reply.more_status.push_back(Byte(value[i], at + "[" + std::to_string(i) + "]"));
    } else if (key == "Values") {
      reply.values = Values(value, at);
    } else {
      Bad(where + " has an unknown key \"" + key +
          "\" (known: ResponseCode, DeviceStatus, CommStatus, NoDevice, MoreStatus, Values)");
    }
  }
  return reply;
}

hart::ScriptAnswer Answer(const Json& value, std::size_t index) {
  if (value.is_null()) return hart::ScriptAnswer::Confirm();
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    return text == "abort" ? hart::ScriptAnswer::Abort() : hart::ScriptAnswer::Text(text);
  }
  if (value.is_number()) return hart::ScriptAnswer::Number(value.get<double>());
  Bad("answers[" + std::to_string(index) + "] is null, a number, a text or \"abort\", not " + value.dump());
}

Json ReplyJson(const hart::ScriptReply& reply) {
  Json out{{"ResponseCode", reply.response_code}, {"DeviceStatus", reply.device_status}};
  if (reply.comm_status != 0) out["CommStatus"] = reply.comm_status;
  if (reply.no_device) out["NoDevice"] = true;
  if (!reply.more_status.empty()) out["MoreStatus"] = reply.more_status;
  if (!reply.values.empty()) {
    Json values = Json::object();
    for (const auto& [name, value] : reply.values) values[name] = DescribeValue(value);
    out["Values"] = std::move(values);
  }
  return out;
}

}  // namespace

hart::Script ParseScript(std::string_view text) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const Json::parse_error& e) {
    std::string what = e.what();
    if (const auto colon = what.find("parse error"); colon != std::string::npos) what = what.substr(colon);
    Bad("the script is not JSON: " + what);
  }
  if (!json.is_object()) Bad("the script is a JSON object, not " + std::string(json.type_name()));
  hart::Script script;
  for (const auto& [key, value] : json.items()) {
    if (key == "answers") {
      if (!value.is_array()) Bad("\"answers\" is a list, not " + value.dump());
      for (std::size_t i = 0; i < value.size(); ++i) script.answers.push_back(Answer(value[i], i));
    } else if (key == "replies") {
      if (!value.is_object()) Bad("\"replies\" is an object of command number: list of replies, not " + value.dump());
      for (const auto& [number, list] : value.items()) {
        int n = -1;
        std::size_t used = 0;
        try {
          n = std::stoi(number, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used != number.size() || n < 0 || n > 255) Bad("\"replies\" has the key \"" + number + "\", which is no command number");
        if (!list.is_array()) Bad("replies." + number + " is a list of replies, not " + list.dump());
        auto& replies = script.replies[n];
        for (std::size_t i = 0; i < list.size(); ++i) {
          replies.push_back(Reply(list[i], "replies." + number + "[" + std::to_string(i) + "]"));
        }
      }
    } else if (key == "values") {
      script.values = Values(value, "values");
    } else {
      Bad("the script has an unknown key \"" + key + "\" (known: answers, replies, values)");
    }
  }
  return script;
}

hart::Script ReadScript(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) Bad("cannot read the script " + path);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file && !file.eof()) Bad("cannot read the script " + path);
  return ParseScript(text.str());
}

hart::ScriptedRun::Asker TerminalAsker() {
  return [](const hart::PromptView& prompt) -> std::optional<hart::ScriptAnswer> {
    if (!prompt.refusal.empty()) std::cerr << "\n" << prompt.refusal << ": asked again.";
    std::cerr << "\n[" << prompt.method << "] " << prompt.builtin << ":\n" << prompt.text << "\n";
    for (std::size_t i = 0; i < prompt.options.size(); ++i) std::cerr << "  " << i << ": " << prompt.options[i] << "\n";
    if (!prompt.options.empty()) {
      std::cerr << "(the option's number, or abort) > ";
    } else if (prompt.builtin == "Acknowledge") {
      std::cerr << "(Enter to confirm, or abort) > ";
    } else {
      std::cerr << "(a value, Enter to keep the current one, or abort) > ";
    }
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;  // no more input: as Abort
    if (line.empty()) return hart::ScriptAnswer::Confirm();
    if (line == "abort") return hart::ScriptAnswer::Abort();
    char* end = nullptr;
    const double n = std::strtod(line.c_str(), &end);
    if (end && *end == '\0' && std::isfinite(n)) return hart::ScriptAnswer::Number(n);
    return hart::ScriptAnswer::Text(line);
  };
}

hart::ScriptedRun::Display TerminalDisplay() {
  return [](const hart::PromptView& shown) {
    std::cerr << "\n[" << shown.method << "] " << shown.builtin << ":\n" << shown.text << "\n";
  };
}

Json DescribeTranscript(const std::vector<hart::TranscriptStep>& steps) {
  Json out = Json::array();
  for (const auto& step : steps) {
    Json s{{"Method", step.method}, {"Builtin", step.builtin}, {"Arguments", step.arguments}};
    if (step.shown) s["Shown"] = *step.shown;
    if (!step.options.empty()) s["Options"] = step.options;
    if (step.answer) s["Answer"] = *step.answer;
    if (step.command) s["Command"] = *step.command;
    if (step.reply) s["Reply"] = ReplyJson(*step.reply);
    if (step.result) s["Result"] = *step.result;
    if (step.aborted_run) s["AbortsTheRun"] = true;
    out.push_back(std::move(s));
  }
  return out;
}

MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const hart::ScriptedRun::Asker& asker,
                    const hart::ScriptedRun::Display& display) {
  hart::Ref<hart::HartItem> obj = host.Find(method, hart::HartItemKind::Method);
  if (!obj) Bad("no method " + method + " is registered");
  if (const auto fault = hart::ScriptedRun::Check(host, script)) Bad("the script " + *fault);

  const std::string language = script.language;
  hart::ScriptedRun run(host, std::move(script));
  if (asker) run.set_asker(asker);
  if (display) run.set_display(display);
  const std::size_t messages_before = host.messages().size();
  hart::BStr name(method);
  hart::VariantBool in_abort = hart::VARIANT_FALSE;
  const hart::Status status = description.ExecuteMethodBody(host.kernel(), host.model(), name, obj, in_abort);

  MethodRun result;
  result.returned = status.ok();
  Json messages = Json::array();
  for (std::size_t i = messages_before; i < host.messages().size(); ++i) messages.push_back(host.messages()[i]);
  Json outcome;
  if (status.ok()) {
    outcome = {{"Returned", true}, {"Aborted", run.aborted()}};
  } else {
    outcome = {{"Returned", false},
               {"Aborted", run.aborted()},
               {"Error", {{"Code", HexCode(status.code)}, {"Text", status.text}}}};
  }
  if (const auto& unfit = run.unfit_answer()) {
    outcome["UnfitAnswer"] = {{"Index", unfit->index},   {"Answer", unfit->answer},
                              {"Method", unfit->method}, {"Prompt", unfit->prompt},
                              {"Expected", unfit->expected}};
  }
  outcome["AbortMethodsPending"] = run.abort_list();
  result.out = {{"Method", method},
                {"Language", language},
                {"Transcript", DescribeTranscript(run.transcript())},
                {"Messages", std::move(messages)},
                {"Outcome", std::move(outcome)}};
  return result;
}

}  // namespace ddhost
