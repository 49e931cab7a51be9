// ddhost's standard output.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/com.h"

namespace ddhost {

// Writes the text to the file descriptor until all of it is written or a
// write fails, taking no memory; what is not written stays in `text`. 0, or
// the error number of the failing write (EIO for one that wrote nothing).
int WriteAll(int fd, std::string_view& text) noexcept;

// Writes all of the text to standard output, or fails with the reason.
void WriteOut(std::string_view text);

// Standard output taken in blocks while a run goes on. The first failure to
// write is kept, and told once the run has ended, as when the whole output
// is written at the end.
class Output {
 public:
  void operator()(std::string_view text);
  // Writes what is held, or fails with the reason kept.
  void Finish();

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

 private:
  void Flush();

  std::string buffer_;
  std::optional<hart::HostError> failure_;
};

}  // namespace ddhost
