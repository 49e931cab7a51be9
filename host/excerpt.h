// What a refusal quotes of a text that came from outside (a script's key or
// value, a name or value given on the command line, a line typed at a
// terminal): short, whole and printable, whatever the text holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hart {

// How many characters of a text a refusal quotes.
inline constexpr std::size_t kExcerptSize = 40;

// The text in double quotes, shown as host/printable.h shows it (a
// NUL as \x00, ESC as \x1B, a line break as \n, an e with an acute accent
// as it is, a byte that is no UTF-8 as \xNN) and with a double quote and a
// backslash of its own as \" and \\. The quoted text is at most
// kExcerptSize characters (each quote and each character one, an escape its
// length); a longer one is cut to fit, never inside an escape or a
// character, keeps its closing quote and has "..." after it:
// "aaaa...aaa"... .
std::string Excerpt(std::string_view text);

// A name as a refusal quotes it: as it is where it is plain (1 to
// kExcerptSize ASCII letters, digits and "_-+."), else as Excerpt(name).
std::string NameExcerpt(std::string_view name);

// Text that is already printable ASCII with its escapes (a JSON value
// written with every character outside printable ASCII escaped), cut as
// Excerpt cuts.
std::string Shortened(std::string_view printable);

}  // namespace hart
