// Text that the user or a file gave, made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace ddhost {

// The text as one printable line: line breaks show as \n and \r, other
// control characters (C0, DEL and C1) and bytes that are no UTF-8 as \xNN,
// so that no terminal escape sequence passes through.
std::string Printable(std::string_view text);

}  // namespace ddhost
