// Multilingual texts as the description writes them: the English text, then
// "|fr|", "|de|" and "|kt|" sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace m4q::testing {

// The language markers of a text in their order ("fr de kt", "de fr kt" ...),
// "English only" for a text without any, "none" for the empty text.
inline std::string Sections(std::string_view text) {
  if (text.empty()) return "none";
  std::string out;
  for (std::size_t at = text.find('|'); at != std::string_view::npos; at = text.find('|', at + 4)) {
    if (!out.empty()) out += ' ';
    out += std::string(text.substr(at + 1, 2));
  }
  return out.empty() ? "English only" : out;
}

// The English section of a text.
inline std::string_view English(std::string_view text) { return text.substr(0, text.find('|')); }

}  // namespace m4q::testing
