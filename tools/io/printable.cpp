#include "tools/io/printable.h"

#include <cstdio>

namespace ddhost {

std::string Printable(std::string_view text) {
  std::string line;
  const auto escape = [&](unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    line += hex;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r') {
      line += c == '\n' ? "\\n" : "\\r";
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
      continue;
    }
    if (c < 0x80) {
      line += static_cast<char>(c);
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length from the lead byte, each follower 10xxxxxx,
    // no overlong form, no surrogate, nothing above U+10FFFF, no C1 control.
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    char32_t point = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto follower = static_cast<unsigned char>(text[i + k]);
      valid = (follower & 0xC0) == 0x80;
      point = (point << 6) | (follower & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0xA0, 0x800, 0x10000};  // 0x80-0x9F are the C1 controls
    valid = valid && point >= kSmallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
    if (!valid) {
      escape(c);
      ++i;
      continue;
    }
    line.append(text.substr(i, length));
    i += length;
  }
  return line;
}

}  // namespace ddhost
