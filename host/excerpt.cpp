#include "host/excerpt.h"

#include <algorithm>

#include "host/printable.h"

namespace hart {

std::string Shortened(std::string_view printable) {
  if (printable.size() <= kExcerptSize) return std::string(printable);
  // Whole escapes only: "\u" and four digits, or a backslash and one character.
  std::size_t end = 0;
  while (true) {
    const bool escape = printable[end] == '\\';
    const std::size_t length = !escape ? 1 : end + 1 < printable.size() && printable[end + 1] == 'u' ? 6 : 2;
    if (end + length > kExcerptSize) break;
    end += length;
  }
  return std::string(printable.substr(0, end)) + "...";
}

std::string Excerpt(std::string_view text) {
  std::string out = "\"";
  std::size_t width = 1;  // the opening quote
  PrintableRoom room;
  while (!text.empty()) {
    std::string_view shown;
    if (text.front() == '"' || text.front() == '\\') {  // inside the quotes, so that they end the text alone
      shown = text.front() == '"' ? std::string_view("\\\"") : std::string_view("\\\\");
      text.remove_prefix(1);
    } else {
      text.remove_prefix(FirstPrintable(text, room, shown));
    }
    const std::size_t wide = shown.front() == '\\' ? shown.size() : 1;  // an escape, or one character
    // Room for the closing quote, which a cut text keeps too.
    if (width + wide + 1 > kExcerptSize) return out + "\"...";
    out += shown;
    width += wide;
  }
  return out + "\"";
}

std::string NameExcerpt(std::string_view name) {
  const bool plain = !name.empty() && name.size() <= kExcerptSize && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+' || c == '.';
  });
  return plain ? std::string(name) : Excerpt(name);
}

}  // namespace hart
