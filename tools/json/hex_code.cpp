/*
 * Formats a result code as 0x and eight zero-padded upper-case hex digits.
 */
#include "tools/json/hex_code.h"

#include <cstdio>

namespace ddhost {

std::string HexCode(hart::HResult hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace ddhost
