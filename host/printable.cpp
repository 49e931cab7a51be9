#include "host/printable.h"

namespace hart {

namespace {

// How many bytes at the start of the text make a character that passes as
// it is: a printable ASCII byte, or a UTF-8 sequence (its length from the
// lead byte, each follower 10xxxxxx, no overlong form, no surrogate,
// nothing above U+10FFFF, no C1 control); 0 where the first byte does not
// pass.
std::size_t Passes(std::string_view text) noexcept {
  const auto c = static_cast<unsigned char>(text[0]);
  if (c < 0x20 || c == 0x7F) return 0;
  if (c < 0x80) return 1;
  const std::size_t length = c >= 0xF8 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (length == 0 || length > text.size()) return 0;
  char32_t point = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
  for (std::size_t k = 1; k < length; ++k) {
    const auto follower = static_cast<unsigned char>(text[k]);
    if ((follower & 0xC0) != 0x80) return 0;
    point = (point << 6) | (follower & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0xA0, 0x800, 0x10000};  // 0x80-0x9F are the C1 controls
  const bool valid = point >= kSmallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
  return valid ? length : 0;
}

}  // namespace

std::size_t FirstPrintable(std::string_view text, PrintableRoom& room, std::string_view& shown) noexcept {
  if (const std::size_t length = Passes(text)) {
    shown = text.substr(0, length);
    return length;
  }
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == '\n') {
    shown = "\\n";
    return 1;
  }
  constexpr std::string_view kHex = "0123456789ABCDEF";
  room = {'\\', 'x', kHex[c >> 4], kHex[c & 0x0F]};
  shown = std::string_view(room.data(), room.size());
  return 1;
}

std::string Printable(std::string_view text) {
  std::string line;
  WritePrintable(text, [&line](std::string_view shown) { line += shown; });
  return line;
}

}  // namespace hart
