// The one way a text that came from outside (a file, an argument, the user,
// the description) is shown on a terminal: UTF-8 text passes as it is, a
// line break shows as \n, and every other control character (C0, DEL and
// the C1 controls) and every byte that is no UTF-8 as \xNN, so that no
// terminal escape sequence passes through. Made without taking memory, for
// the lines that are told where memory ran out or in a signal's handler.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace hart {

// Room for one character as it is shown: an escape ("\xNN").
using PrintableRoom = std::array<char, 4>;

// The first character of `text` (not empty) as it is shown, into `shown`:
// the character itself (one ASCII byte, or a whole UTF-8 sequence), which
// points into `text`, or its escape, which points into `room`. Gives how
// many bytes of `text` it stands for.
std::size_t FirstPrintable(std::string_view text, PrintableRoom& room, std::string_view& shown) noexcept;

// Hands `sink` each character of the text as it is shown, in order.
template <typename Sink>
void WritePrintable(std::string_view text, Sink&& sink) {
  PrintableRoom room;
  while (!text.empty()) {
    std::string_view shown;
    text.remove_prefix(FirstPrintable(text, room, shown));
    sink(shown);
  }
}

// The text as it is shown, as one line.
std::string Printable(std::string_view text);

}  // namespace hart
