#include "tools/run_method.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iostream>
#include <map>
#include <optional>

#include "tools/loader.h"
#include "tools/printable.h"
#include "tools/regular_file.h"

namespace ddhost {

namespace {

[[noreturn]] void Bad(const std::string& text) { throw ScriptError(text); }

// The largest script read, and how deep its lists and objects may nest (a
// script's own shape nests five deep).
constexpr std::size_t kMaxScriptSize = std::size_t{1} << 20;
constexpr int kMaxDepth = 16;
constexpr std::size_t kExcerptSize = 40;

// A short excerpt of a value for an error line, as JSON with every character
// outside printable ASCII escaped: no control character reaches a terminal.
std::string Excerpt(const Json& value) {
  std::string text = value.dump(-1, ' ', true, Json::error_handler_t::replace);
  if (text.size() > kExcerptSize) text.replace(kExcerptSize, std::string::npos, "...");
  return text;
}

// A key of the script as a part of a place named in an error line: as it is
// when it is a plain name, else as an excerpt.
std::string KeyText(const std::string& key) {
  const bool plain = !key.empty() && key.size() <= kExcerptSize &&
                     std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
  return plain ? key : Excerpt(Json(key));
}

// The integer of a JSON integer that lies within [low, high] (high >= 0).
std::optional<std::int64_t> Integer(const Json& value, std::int64_t low, std::int64_t high) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(high)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (!value.is_number_integer()) return std::nullopt;
  const auto n = value.get<std::int64_t>();
  if (n < low || n > high) return std::nullopt;
  return n;
}

std::uint8_t Byte(const Json& value, const std::string& where) {
  const auto n = Integer(value, 0, 255);
  if (!n) Bad(where + " is a byte (0 to 255), not " + Excerpt(value));
  return static_cast<std::uint8_t>(*n);
}

// The integers in a script that are beyond 64 bits, which the JSON library
// reads as doubles: by their place (a JSON pointer), as written.
using WideIntegers = std::map<std::string, std::string>;

// An integer is a 32-bit one, whatever its sign and size; any other number a
// double (a JSON number is finite: one that overflows a double is no JSON
// here).
hart::Variant Value(const Json& value, const std::string& where, const std::string* wide_integer) {
  if (wide_integer) {
    const bool cut = wide_integer->size() > kExcerptSize;
    Bad(where + " does not fit 32 bits: " + wide_integer->substr(0, kExcerptSize) + (cut ? "..." : ""));
  }
  if (value.is_number_integer()) {
    const auto n = Integer(value, INT32_MIN, INT32_MAX);
    if (!n) Bad(where + " does not fit 32 bits: " + Excerpt(value));
    return hart::Variant::I4(static_cast<std::int32_t>(*n));
  }
  if (value.is_number()) return hart::Variant::R8(value.get<double>());
  if (value.is_string()) return hart::Variant::Text(value.get<std::string>());
  Bad(where + " is a number or a text, not " + Excerpt(value));
}

std::vector<std::pair<std::string, hart::Variant>> Values(const Json& object, const std::string& where,
                                                         const Json::json_pointer& at, const WideIntegers& wide) {
  if (!object.is_object()) Bad(where + " is an object of variable: value, not " + Excerpt(object));
  std::vector<std::pair<std::string, hart::Variant>> out;
  for (const auto& [name, value] : object.items()) {
    const auto wide_integer = wide.find((at / name).to_string());
    out.emplace_back(name, Value(value, where + "." + KeyText(name),
                                 wide_integer == wide.end() ? nullptr : &wide_integer->second));
  }
  return out;
}

hart::ScriptReply Reply(const Json& object, const std::string& where, const Json::json_pointer& at,
                        const WideIntegers& wide) {
  if (!object.is_object()) Bad(where + " is an object, not " + Excerpt(object));
  hart::ScriptReply reply;
  for (const auto& [key, value] : object.items()) {
    const std::string where_key = where + "." + KeyText(key);
    if (key == "ResponseCode") {
      reply.response_code = Byte(value, where_key);
    } else if (key == "DeviceStatus") {
      reply.device_status = Byte(value, where_key);
    } else if (key == "CommStatus") {
      reply.comm_status = Byte(value, where_key);
    } else if (key == "NoDevice") {
      if (!value.is_boolean()) Bad(where_key + " is true or false, not " + Excerpt(value));
      reply.no_device = value.get<bool>();
    } else if (key == "MoreStatus") {
      if (!value.is_array()) Bad(where_key + " is a list of bytes, not " + Excerpt(value));
      for (std::size_t i = 0; i < value.size(); ++i) {
        reply.more_status.push_back(Byte(value[i], where_key + "[" + std::to_string(i) + "]"));
      }
    } else if (key == "Values") {
      reply.values = Values(value, where_key, at / key, wide);
    } else {
      Bad(where + " has an unknown key " + Excerpt(Json(key)) +
          " (known: ResponseCode, DeviceStatus, CommStatus, NoDevice, MoreStatus, Values)");
    }
  }
  return reply;
}

// A number answers as a double, whatever its JSON kind.
hart::ScriptAnswer Answer(const Json& value, std::size_t index) {
  if (value.is_null()) return hart::ScriptAnswer::Confirm();
  if (value.is_string()) {
    const auto text = value.get<std::string>();
    return text == "abort" ? hart::ScriptAnswer::Abort() : hart::ScriptAnswer::Text(text);
  }
  if (value.is_number()) return hart::ScriptAnswer::Number(value.get<double>());
  Bad("answers[" + std::to_string(index) + "] is null, a number, a text or \"abort\", not " + Excerpt(value));
}

// Reads a script into the JSON value as the library does, and tells what the
// library does not: a number so small that a double holds it only as zero
// (1e-400) is refused wherever it stands, as one beyond the largest double
// is; the places of the integers beyond 64 bits, which the library reads as
// doubles, are kept (wide_integers()). Lists and objects nest at most
// kMaxDepth deep, refused while reading, before anything walks the value.
class ScriptReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ScriptReader(Json& root) : dom_(root, true) {}

  bool null() { return Scalar([&] { return dom_.null(); }); }
  bool boolean(bool value) { return Scalar([&] { return dom_.boolean(value); }); }
  bool number_integer(number_integer_t value) { return Scalar([&] { return dom_.number_integer(value); }); }
  bool number_unsigned(number_unsigned_t value) {
    return Scalar([&] { return dom_.number_unsigned(value); });
  }
  bool number_float(number_float_t value, const string_t& text) {
    double read = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), read).ec == std::errc::result_out_of_range) {
      Bad("the script holds a number that does not fit a double: " + Excerpt(Json(text)));
    }
    return Scalar([&] {
      if (text.find_first_of(".eE") == string_t::npos) wide_.emplace(at_.to_string(), text);
      return dom_.number_float(value, text);
    });
  }
  bool string(string_t& value) { return Scalar([&] { return dom_.string(value); }); }
  bool binary(binary_t& value) { return Scalar([&] { return dom_.binary(value); }); }
  bool start_object(std::size_t size) {
    Open(false);
    return dom_.start_object(size);
  }
  bool key(string_t& name) {
    at_.push_back(name);
    return dom_.key(name);
  }
  bool end_object() {
    Close();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    Open(true);
    return dom_.start_array(size);
  }
  bool end_array() {
    Close();
    return dom_.end_array();
  }
  // Raises the library's error as it is (out_of_range for a number beyond
  // the largest double).
  template <typename Error>
  bool parse_error(std::size_t position, const std::string& token, const Error& e) {
    return dom_.parse_error(position, token, e);
  }

  const WideIntegers& wide_integers() const noexcept { return wide_; }

 private:
  struct Level {
    bool list;
    std::size_t next = 0;  // a list's next index
  };
  // A value begins: in a list, at its index (in an object, key() named it).
  void Enter() {
    if (!levels_.empty() && levels_.back().list) at_.push_back(std::to_string(levels_.back().next++));
  }
  // A value ends: back to its list or object.
  void Leave() {
    if (!levels_.empty()) at_.pop_back();
  }
  template <typename Add>
  bool Scalar(Add add) {
    Enter();
    const bool ok = add();
    Leave();
    return ok;
  }
  void Open(bool list) {
    if (levels_.size() >= static_cast<std::size_t>(kMaxDepth)) {
      Bad("the script nests lists and objects more than " + std::to_string(kMaxDepth) + " deep");
    }
    Enter();
    levels_.push_back({list});
  }
  void Close() {
    levels_.pop_back();
    Leave();
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  Json::json_pointer at_;
  std::vector<Level> levels_;
  WideIntegers wide_;
};

// The JSON library's message without its tag, and the text that it quotes
// from the script ("last read: '...'", "parsing '...'") as an excerpt, which
// also takes its place in the message.
struct LibraryMessage {
  std::string text;
  std::string quoted;
};

LibraryMessage Message(const Json::exception& e) {
  LibraryMessage m{e.what(), {}};
  if (const std::size_t tag = m.text.find("] "); m.text.starts_with("[json.exception.") && tag != std::string::npos) {
    m.text.erase(0, tag + 2);
  }
  for (const std::string_view opening : {"last read: '", "parsing '"}) {
    const std::size_t from = m.text.find(opening);
    if (from == std::string::npos) continue;
    const std::size_t start = from + opening.size();
    std::size_t end = m.text.rfind("'; expected ");
    if (end == std::string::npos || end < start) end = m.text.rfind('\'');
    if (end < start) break;
    m.quoted = Excerpt(Json(m.text.substr(start, end - start)));
    m.text.replace(start - 1, end - start + 2, m.quoted);
    break;
  }
  return m;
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

// What the host did after a body ended with an error while abort methods
// were pending: the abort methods that ran, in order, and the one that could
// not run, with why.
struct HostAbort {
  std::vector<std::string> ran;
  std::optional<std::string> not_run;
  std::optional<hart::Status> error;
};

// As a user's Abort would: the run is aborted and each pending abort method
// runs, in order, with InAbort set, until one cannot run (it is not
// registered, or it ends with an error itself).
HostAbort RunPendingAbortMethods(hart::IDDDataModel& description, hart::ScriptedRun& run) {
  HostAbort done;
  run.Abort();
  for (const std::string& name : run.abort_list()) {
    const hart::Status status = run.Execute(description, name, true);
    if (!status.ok()) {
      done.not_run = name;
      done.error = status;
      break;
    }
    done.ran.push_back(name);
  }
  return done;
}

Json DescribeStep(const hart::TranscriptStep& step) {
  Json s{{"Method", step.method}, {"Builtin", step.builtin}, {"Arguments", step.arguments}};
  if (step.shown) s["Shown"] = *step.shown;
  if (!step.options.empty()) s["Options"] = step.options;
  if (step.answer) s["Answer"] = *step.answer;
  if (step.command) s["Command"] = *step.command;
  if (step.reply) s["Reply"] = ReplyJson(*step.reply);
  if (step.result) s["Result"] = *step.result;
  if (step.aborted_run) s["AbortsTheRun"] = true;
  return s;
}

// The JSON of a run, {"Method", "Language", "Transcript", "Messages",
// "Outcome"}, written as text as dump(2) writes the whole, with the
// transcript written a step at a time.
class RunDocument {
 public:
  RunDocument(const RunWriter& writer, const std::string& method, const std::string& language) : writer_(writer) {
    writer_("{\n  \"Method\": " + Nested(Json(method), 1) + ",\n  \"Language\": " + Nested(Json(language), 1) +
            ",\n  \"Transcript\": [");
  }

  void Step(const Json& step) {
    writer_((steps_++ == 0 ? "\n    " : ",\n    ") + Nested(step, 2));
  }

  void End(const Json& messages, const Json& outcome) {
    writer_(std::string(steps_ == 0 ? "]" : "\n  ]") + ",\n  \"Messages\": " + Nested(messages, 1) +
            ",\n  \"Outcome\": " + Nested(outcome, 1) + "\n}");
  }

 private:
  // The value as dump(2) writes it at that depth: each line after the first
  // indented by two spaces a level (no line break lies inside a JSON text).
  static std::string Nested(const Json& value, std::size_t depth) {
    const std::string text = value.dump(2, ' ', false, Json::error_handler_t::replace);
    const std::string indent(2 * depth, ' ');
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
      out += c;
      if (c == '\n') out += indent;
    }
    return out;
  }

  const RunWriter& writer_;
  std::size_t steps_ = 0;
};

}  // namespace

hart::Script ParseScript(std::string_view text) {
  if (text.size() > kMaxScriptSize) Bad("the script is larger than 1 MiB");
  Json json;
  ScriptReader reader(json);
  try {
    Json::sax_parse(text, &reader);
  } catch (const Json::out_of_range& e) {
    const LibraryMessage m = Message(e);
    Bad("the script holds a number that does not fit a double: " + (m.quoted.empty() ? m.text : m.quoted));
  } catch (const Json::exception& e) {
    Bad("the script is not JSON: " + Message(e).text);
  }
  if (!json.is_object()) Bad("the script is a JSON object, not " + std::string(json.type_name()));
  hart::Script script;
  for (const auto& [key, value] : json.items()) {
    if (key == "answers") {
      if (!value.is_array()) Bad("\"answers\" is a list, not " + Excerpt(value));
      for (std::size_t i = 0; i < value.size(); ++i) script.answers.push_back(Answer(value[i], i));
    } else if (key == "replies") {
      if (!value.is_object()) Bad("\"replies\" is an object of command number: list of replies, not " + Excerpt(value));
      for (const auto& [number, list] : value.items()) {
        int n = -1;
        const char* end = number.data() + number.size();
        const auto read = std::from_chars(number.data(), end, n);
        if (number.empty() || read.ec != std::errc() || read.ptr != end || n < 0 || n > 255) {
          Bad("\"replies\" has the key " + Excerpt(Json(number)) + ", which is no command number");
        }
        if (!list.is_array()) Bad("replies." + number + " is a list of replies, not " + Excerpt(list));
        auto& replies = script.replies[n];
        for (std::size_t i = 0; i < list.size(); ++i) {
          replies.push_back(Reply(list[i], "replies." + number + "[" + std::to_string(i) + "]",
                                  Json::json_pointer("/replies") / number / i, reader.wide_integers()));
        }
      }
    } else if (key == "values") {
      script.values = Values(value, "values", Json::json_pointer("/values"), reader.wide_integers());
    } else {
      Bad("the script has an unknown key " + Excerpt(Json(key)) + " (known: answers, replies, values)");
    }
  }
  return script;
}

hart::Script ReadScript(const std::string& path) {
  try {
    return ParseScript(RegularFile(path).ReadAll(kMaxScriptSize));
  } catch (const FileError& e) {
    Bad("cannot read the script " + path + ": " + e.what());
  }
}

hart::ScriptedRun::Asker TerminalAsker() {
  return [](const hart::PromptView& prompt) -> std::optional<hart::ScriptAnswer> {
    std::string refusal = prompt.refusal;
    while (true) {
      // What the user typed comes back in the refusal: shown escaped.
      if (!refusal.empty()) std::cerr << "\n" << Printable(refusal) << ": asked again.";
      std::cerr << "\n[" << prompt.method << "] " << prompt.builtin << ":\n" << prompt.text << "\n";
      for (std::size_t i = 0; i < prompt.options.size(); ++i) std::cerr << "  " << i << ": " << prompt.options[i] << "\n";
      if (!prompt.options.empty()) {
        std::cerr << "(the option's number, or abort) > ";
      } else if (prompt.builtin == "Acknowledge") {
        std::cerr << "(Enter to confirm, or abort) > ";
      } else {
        std::cerr << "(a value, Enter to keep the current one, or abort) > ";
      }
      // An answer counts only once its line is ended: input that ends, at
      // the prompt or in the middle of a line, aborts.
      std::string line;
      if (!std::getline(std::cin, line) || std::cin.eof()) return std::nullopt;
      if (Printable(line) != line) {
        refusal = hart::ScriptAnswer::Text(line).describe() + " does not fit here: a line of text without control characters";
        continue;
      }
      if (line.empty()) return hart::ScriptAnswer::Confirm();
      if (line == "abort") return hart::ScriptAnswer::Abort();
      char* end = nullptr;
      const double n = std::strtod(line.c_str(), &end);
      if (end && *end == '\0' && std::isfinite(n)) return hart::ScriptAnswer::Number(n);
      return hart::ScriptAnswer::Text(line);
    }
  };
}

hart::ScriptedRun::Display TerminalDisplay() {
  return [](const hart::PromptView& shown) {
    std::cerr << "\n[" << shown.method << "] " << shown.builtin << ":\n" << shown.text << "\n";
  };
}

Json DescribeTranscript(const std::vector<hart::TranscriptStep>& steps) {
  Json out = Json::array();
  for (const auto& step : steps) out.push_back(DescribeStep(step));
  return out;
}

MethodRun RunMethod(hart::MemoryHost& host, hart::IDDDataModel& description, const std::string& method,
                    hart::Script script, const hart::ScriptedRun::Asker& asker,
                    const hart::ScriptedRun::Display& display, const RunWriter& writer) {
  if (!host.Find(method, hart::HartItemKind::Method)) Bad("no method " + method + " is registered");
  if (const auto fault = hart::ScriptedRun::Check(host, script)) Bad("the script " + *fault);

  const std::string language = script.language;
  hart::ScriptedRun run(host, std::move(script));
  if (asker) run.set_asker(asker);
  if (display) run.set_display(display);
  std::optional<RunDocument> document;
  if (writer) {
    document.emplace(writer, method, language);
    run.set_step_sink([&document](const hart::TranscriptStep& step) { document->Step(DescribeStep(step)); });
  }
  const std::size_t messages_before = host.messages().size();
  const hart::Status status = run.Execute(description, method);

  MethodRun result;
  result.returned = status.ok();
  const std::vector<std::string> pending = run.abort_list();
  std::optional<HostAbort> host_abort;
  if (!status.ok() && !pending.empty()) host_abort = RunPendingAbortMethods(description, run);
  Json messages = Json::array();
  for (std::size_t i = messages_before; i < host.messages().size(); ++i) messages.push_back(host.messages()[i]);
  run.Finish();  // every builtin has been called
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
  if (host_abort) {
    outcome["AbortMethodsRunByHost"] = host_abort->ran;
    std::string told = method + " ended with an error; as on Abort, the host ran its pending abort methods";
    if (host_abort->not_run) {
      outcome["AbortMethodNotRun"] = {
          {"Method", *host_abort->not_run},
          {"Error", {{"Code", HexCode(host_abort->error->code)}, {"Text", host_abort->error->text}}}};
      told += ", but " + *host_abort->not_run + " could not run (" + host_abort->error->text +
              "): the output may still be fixed";
    } else {
      std::string names;
      for (const std::string& name : host_abort->ran) names += (names.empty() ? "" : ", ") + name;
      told += ": " + names;
    }
    result.notices.push_back(std::move(told));
  }
  outcome["AbortMethodsPending"] = pending;
  if (document) {
    document->End(messages, outcome);
    return result;
  }
  result.out = {{"Method", method},
                {"Language", language},
                {"Transcript", DescribeTranscript(run.transcript())},
                {"Messages", std::move(messages)},
                {"Outcome", std::move(outcome)}};
  return result;
}

}  // namespace ddhost
