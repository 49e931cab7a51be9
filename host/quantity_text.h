// A size and a duration as a user reads them, made from the constant that
// holds them, so that no text of a limit is written by hand beside it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace hart {

// A number of bytes: "4 MiB" for a whole number of mebibytes, else "3000
// bytes" ("1 byte", "0 bytes").
std::string SizeText(std::size_t bytes);

// A time: "5 seconds", "1 second" for whole seconds, else "200
// milliseconds" ("1 millisecond").
std::string DurationText(std::chrono::milliseconds time);

// The same text of a time, made in place without memory, for a line told
// in a signal's handler.
class DurationWords {
 public:
  explicit DurationWords(std::chrono::milliseconds time) noexcept;
  std::string_view view() const noexcept { return {text_, size_}; }

 private:
  char text_[40];
  std::size_t size_ = 0;
};

}  // namespace hart
