/*
 * Appends JSON to one string, keeping a stack of open containers to place commas, line breaks and
 * indents. Scalars and opening brackets pass through BeforeValue first; Key writes its text as a
 * string, then sets keyed_ so that the value stays on the key's line.
 */
#include "tools/json/json_text.h"

#include <cassert>

namespace ddhost {

void JsonText::Indent(std::size_t levels) { text_.append(2 * (depth_ + levels), ' '); }

void JsonText::BeforeValue() {
  if (keyed_) {
    keyed_ = false;
    return;
  }
  if (open_.empty()) return;
  text_ += open_.back().filled ? ",\n" : "\n";
  open_.back().filled = true;
  Indent(open_.size());
}

JsonText& JsonText::Open(char bracket) {
  assert(bracket == '{' || bracket == '[');
  BeforeValue();
  open_.push_back({bracket == '{' ? '}' : ']', false});
  text_ += bracket;
  return *this;
}

JsonText& JsonText::Close() {
  // Needs a matching Open before it, as back() on an empty stack is undefined.
  const Level level = open_.back();
  open_.pop_back();
  // An empty container closes right after its bracket, as {} or [].
  if (level.filled) {
    text_ += '\n';
    Indent(open_.size());
  }
  text_ += level.close;
  return *this;
}

JsonText& JsonText::Key(std::string_view key) {
  String(key);
  text_ += ": ";
  keyed_ = true;
  return *this;
}

JsonText& JsonText::Scalar(const Json& value) {
  assert(!value.is_structured());
  BeforeValue();
  text_ += value.dump(2, ' ', false, Json::error_handler_t::replace);
  return *this;
}

JsonText& JsonText::String(std::string_view text) { return Scalar(Json(std::string(text))); }

JsonText& JsonText::Strings(const std::vector<std::string>& texts) {
  Open('[');
  for (const std::string& text : texts) String(text);
  return Close();
}

}  // namespace ddhost
