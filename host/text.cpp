/*
 * Writes numbers and quoted strings for logs and messages.
 */
#include "host/text.h"

#include <charconv>
#include <cstdio>

namespace hart {

namespace {
template <class Number>
std::string Shortest(Number value) {
  // The shortest form of a double needs far fewer than 64 characters, so to_chars cannot run out
  // of room.
  char buf[64];
  const auto written = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, written.ptr);
}
}  // namespace

std::string ShortestNumber(double value) { return Shortest(value); }
std::string ShortestNumber(float value) { return Shortest(value); }

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // escaped; as it is, UTF-8 passes unchanged and 0x1B becomes \x1b.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace hart
