#include "tools/run/script.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/excerpt.h"
#include "host/quantity_text.h"
#include "tools/io/regular_file.h"
#include "tools/json/decimal.h"
#include "tools/json/describe.h"

namespace ddhost {

namespace {

// Every refusal names the script: "the script is not JSON: ...",
// "the script's replies.48[0].ResponseCode is a byte ...".
[[noreturn]] void Bad(const std::string& text) { throw RunRefused(text); }

// A refusal of the value at a place in the script ("answers[1]",
// "replies.48[0].ResponseCode").
[[noreturn]] void BadAt(const std::string& where, const std::string& says) {
  Bad("the script's " + where + " " + says);
}

// The largest script read, and how deep its lists and objects may nest (a
// script's own shape nests five deep).
constexpr std::size_t kMaxScriptSize = std::size_t{1} << 20;
constexpr int kMaxDepth = 16;

// The largest command number.
constexpr int kLargestCommand = 255;

// The command that a key of "replies" names: its number in decimal, without
// sign or leading zeros ("40"); any other spelling ("040", "-0", "+40",
// "4e1", " 40") names none, so that no two keys name one command.
std::optional<std::int32_t> CommandNumber(const std::string& key) {
  int n = -1;
  const char* end = key.data() + key.size();
  const auto read = std::from_chars(key.data(), end, n);
  if (read.ec != std::errc() || read.ptr != end || n < 0 || n > kLargestCommand || std::to_string(n) != key) {
    return std::nullopt;
  }
  return n;
}

// The JSON library takes a NUL byte for the end of the text, and a text
// holds no NUL byte that the library reads. The first one is refused where
// it stands, whatever follows it.
[[noreturn]] void BadNul(std::string_view text, std::size_t at) {
  const std::string_view before = text.substr(0, at);
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 where there is no line break
  Bad("the script is not JSON: parse error at line " + std::to_string(std::ranges::count(before, '\n') + 1) +
      ", column " + std::to_string(at - line_start + 1) + ": a NUL byte, which JSON allows nowhere");
}

// A short excerpt of a value for an error line: a text as a refusal quotes
// it (host/excerpt.h), any other value as JSON with every character
// outside printable ASCII escaped: no control character reaches a terminal.
std::string Excerpt(const Json& value) {
  if (value.is_string()) return hart::Excerpt(value.get_ref<const std::string&>());
  return hart::Shortened(value.dump(-1, ' ', true, Json::error_handler_t::replace));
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
  if (!n) BadAt(where, "is a byte (0 to 255), not " + Excerpt(value));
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
    BadAt(where, "does not fit 32 bits: " + hart::Shortened(*wide_integer));
  }
  if (value.is_number_integer()) {
    const auto n = Integer(value, INT32_MIN, INT32_MAX);
    if (!n) BadAt(where, "does not fit 32 bits: " + Excerpt(value));
    return hart::Variant::I4(static_cast<std::int32_t>(*n));
  }
  if (value.is_number()) return hart::Variant::R8(value.get<double>());
  if (value.is_string()) return hart::Variant::Text(value.get<std::string>());
  BadAt(where, "is a number or a text, not " + Excerpt(value));
}

std::vector<std::pair<std::string, hart::Variant>> Values(const Json& object, const std::string& where,
                                                          const Json::json_pointer& at, const WideIntegers& wide) {
  if (!object.is_object()) BadAt(where, "is an object of variable: value, not " + Excerpt(object));
  std::vector<std::pair<std::string, hart::Variant>> out;
  for (const auto& [name, value] : object.items()) {
    const auto wide_integer = wide.find((at / name).to_string());
    out.emplace_back(name, Value(value, where + "." + hart::NameExcerpt(name),
                                 wide_integer == wide.end() ? nullptr : &wide_integer->second));
  }
  return out;
}

hart::ScriptReply Reply(const Json& object, const std::string& where, const Json::json_pointer& at,
                        const WideIntegers& wide) {
  if (!object.is_object()) BadAt(where, "is an object, not " + Excerpt(object));
  hart::ScriptReply reply;
  for (const auto& [key, value] : object.items()) {
    const std::string where_key = where + "." + hart::NameExcerpt(key);
    if (key == "ResponseCode") {
      reply.response_code = Byte(value, where_key);
    } else if (key == "DeviceStatus") {
      reply.device_status = Byte(value, where_key);
    } else if (key == "CommStatus") {
      reply.comm_status = Byte(value, where_key);
    } else if (key == "NoDevice") {
      if (!value.is_boolean()) BadAt(where_key, "is true or false, not " + Excerpt(value));
      reply.no_device = value.get<bool>();
    } else if (key == "MoreStatus") {
      if (!value.is_array()) BadAt(where_key, "is a list of bytes, not " + Excerpt(value));
      for (std::size_t i = 0; i < value.size(); ++i) {
        reply.more_status.push_back(Byte(value[i], where_key + "[" + std::to_string(i) + "]"));
      }
    } else if (key == "Values") {
      reply.values = Values(value, where_key, at / key, wide);
    } else {
      BadAt(where, "has an unknown key " + hart::NameExcerpt(key) +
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
  BadAt("answers[" + std::to_string(index) + "]", "is null, a number, a text or \"abort\", not " + Excerpt(value));
}

// Reads a script into the JSON value as the library does, and tells what the
// library does not: a number so small that a double holds it only as zero
// (1e-400) is refused wherever it stands, as one beyond the largest double
// is; the places of the integers beyond 64 bits, which the library reads as
// doubles, are kept (wide_integers()). Lists and objects nest at most
// kMaxDepth deep, refused while reading, before anything walks the value. A
// key given twice in one object is refused where it stands (the library
// would keep the last one silently). The work grows with the text: each key
// is looked up once, in a hash set of its object, and a member is put at the
// end of its object without the linear search of an ordered JSON object.
class ScriptReader {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit ScriptReader(Json& root) : root_(root) {}

  bool null() { return Scalar(nullptr); }
  bool boolean(bool value) { return Scalar(value); }
  bool number_integer(number_integer_t value) { return Scalar(value); }
  bool number_unsigned(number_unsigned_t value) { return Scalar(value); }
  bool number_float(number_float_t value, const string_t& text) {
    if (!DecimalNumber(text)) {  // the library has read it as a number: it is beyond a double
      Bad("the script holds a number that does not fit a double: " + hart::Shortened(text));
    }
    if (text.find_first_of(".eE") == string_t::npos) {
      Json::json_pointer at;
      for (std::size_t i = 0; i < levels_.size(); ++i) at.push_back(Token(i, i + 1 == levels_.size()));
      wide_.emplace(at.to_string(), text);
    }
    return Scalar(value);
  }
  bool string(string_t& value) { return Scalar(std::move(value)); }
  bool binary(binary_t& value) { return Scalar(Json::binary(std::move(value))); }
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool key(string_t& name) {
    Level& level = levels_.back();
    if (!level.keys.insert(name).second) Bad("the script gives the key " + Where(name) + " twice");
    auto& members = level.value->get_ref<Json::object_t&>();
    members.Json::object_t::Container::emplace_back(name, nullptr);
    level.key = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool end_array() { return Close(); }
  // Raises the library's error as it is (out_of_range for a number beyond
  // the largest double).
  template <typename Error>
  bool parse_error(std::size_t, const std::string&, const Error& e) {
    throw e;
  }

  const WideIntegers& wide_integers() const noexcept { return wide_; }

 private:
  // An open list or object.
  struct Level {
    Json* value;
    bool list;
    std::size_t next = 0;                  // a list's next index
    std::string key;                       // an object's current key
    std::unordered_set<std::string> keys;  // an object's keys so far
  };
  // The name or index that leads from the open list or object `i` to the
  // value in it that is open (or, in the innermost, to the next one).
  std::string Token(std::size_t i, bool innermost) const {
    const Level& level = levels_[i];
    return level.list ? std::to_string(innermost ? level.next : level.next - 1) : level.key;
  }
  // The place of a key of the innermost object, as a refusal names it
  // ("replies.40[0].Values.tag").
  std::string Where(std::string_view name) const {
    std::string where;
    for (std::size_t i = 0; i + 1 < levels_.size(); ++i) {
      const std::string token = Token(i, false);
      where += levels_[i].list ? "[" + token + "]" : (where.empty() ? "" : ".") + hart::NameExcerpt(token);
    }
    return where + (where.empty() ? "" : ".") + hart::NameExcerpt(name);
  }
  // A value begins where it stands: the root, the end of a list, or the
  // member of an object that key() made.
  Json& Place(Json value) {
    if (levels_.empty()) return root_ = std::move(value);
    Level& level = levels_.back();
    if (!level.list) return level.value->get_ref<Json::object_t&>().back().second = std::move(value);
    ++level.next;
    auto& elements = level.value->get_ref<Json::array_t&>();
    return elements.emplace_back(std::move(value));
  }
  bool Scalar(Json value) {
    Place(std::move(value));
    return true;
  }
  bool Open(Json::value_t type) {
    if (levels_.size() >= static_cast<std::size_t>(kMaxDepth)) {
      Bad("the script nests lists and objects more than " + std::to_string(kMaxDepth) + " deep");
    }
    Json& value = Place(Json(type));
    levels_.push_back({&value, type == Json::value_t::array, 0, {}, {}});
    return true;
  }
  bool Close() {
    levels_.pop_back();
    return true;
  }

  Json& root_;
  std::vector<Level> levels_;
  WideIntegers wide_;
};

// The JSON library's message without its tag, and the text that it quotes
// from the script ("last read: '...'", "parsing '...'"), as it stands and as
// an excerpt, which also takes its place in the message.
struct LibraryMessage {
  std::string text;
  std::string read;
  std::string quoted;
};

LibraryMessage Message(const Json::exception& e) {
  LibraryMessage m{e.what(), {}, {}};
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
    m.read = m.text.substr(start, end - start);
    m.quoted = hart::Excerpt(m.read);
    m.text.replace(start - 1, end - start + 2, m.quoted);
    break;
  }
  return m;
}

}  // namespace

hart::Script ParseScript(std::string_view text) {
  if (text.size() > kMaxScriptSize) Bad("the script is larger than " + hart::SizeText(kMaxScriptSize));
  const std::size_t nul = text.find('\0');
  Json json;
  ScriptReader reader(json);
  try {
    Json::sax_parse(text, &reader);
  } catch (const Json::out_of_range& e) {
    const LibraryMessage m = Message(e);
    // What it read there is a number as written: digits, sign, point and exponent.
    Bad("the script holds a number that does not fit a double: " + (m.read.empty() ? m.text : hart::Shortened(m.read)));
  } catch (const Json::parse_error& e) {
    // The library took the NUL for the end of the text, or a character of a string.
    if (nul != std::string_view::npos && e.byte > nul) BadNul(text, nul);
    Bad("the script is not JSON: " + Message(e).text);
  } catch (const Json::exception& e) {
    Bad("the script is not JSON: " + Message(e).text);
  }
  if (nul != std::string_view::npos) BadNul(text, nul);  // what follows the JSON
  if (!json.is_object()) Bad("the script must be a JSON object, not " + Excerpt(json));
  hart::Script script;
  for (const auto& [key, value] : json.items()) {
    if (key == "answers") {
      if (!value.is_array()) BadAt(key, "is a list, not " + Excerpt(value));
      for (std::size_t i = 0; i < value.size(); ++i) script.answers.push_back(Answer(value[i], i));
    } else if (key == "replies") {
      if (!value.is_object()) BadAt(key, "is an object of command number: list of replies, not " + Excerpt(value));
      for (const auto& [number, list] : value.items()) {
        const std::optional<std::int32_t> n = CommandNumber(number);
        if (!n) {
          Bad("the script gives the key replies." + hart::NameExcerpt(number) +
              ", which is no command number: one is written in decimal from 0 to " + std::to_string(kLargestCommand) +
              ", without sign or leading zeros");
        }
        if (!list.is_array()) BadAt("replies." + number, "is a list of replies, not " + Excerpt(list));
        auto& replies = script.replies[*n];
        replies.reserve(list.size());
        const Json::json_pointer list_at = Json::json_pointer("/replies") / number;
        for (std::size_t i = 0; i < list.size(); ++i) {
          replies.push_back(
              Reply(list[i], "replies." + number + "[" + std::to_string(i) + "]", list_at / i, reader.wide_integers()));
        }
      }
    } else if (key == "values") {
      script.values = Values(value, "values", Json::json_pointer("/values"), reader.wide_integers());
    } else {
      Bad("the script has an unknown key " + hart::NameExcerpt(key) + " (known: answers, replies, values)");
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

}  // namespace ddhost
