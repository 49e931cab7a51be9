// ddhost's standard output, and its standard descriptors.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/com.h"

namespace ddhost {

// Puts /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, before anything else is opened, so that no file opened later
// takes its place (a temporary file as standard output, a library as
// standard error). Opened the other way round, as the C library does for a
// privileged program: read-only for 1 and 2, write-only for 0, so that a
// closed output stays one that cannot be written (EBADF) and is told as
// such, and nothing is read from a closed input. False where /dev/null
// cannot be opened: the descriptor stays closed.
bool FillClosedStandardDescriptors() noexcept;

// Writes the text to the file descriptor until all of it is written or a
// write fails, taking no memory; what is not written stays in `text`. 0, or
// the error number of the failing write (EIO for one that wrote nothing).
int WriteAll(int fd, std::string_view& text) noexcept;

// Writes all of the text to standard output, or fails with the reason.
void WriteOut(std::string_view text);

// Writes all of a text, or says why it could not: the reason told after
// "cannot write the output: ".
using OutputWriter = std::function<std::optional<std::string>(std::string_view)>;

// Writes all of the text to standard output (WriteAll), or says why not.
std::optional<std::string> WriteStandardOutput(std::string_view text);

// Standard output taken in blocks while a run goes on. The first failure to
// write is kept, and told once the run has ended, as when the whole output
// is written at the end; all that comes after it is dropped.
class Output {
 public:
  explicit Output(OutputWriter write = WriteStandardOutput) : write_(std::move(write)) {}

  void operator()(std::string_view text);
  // Writes what is held, or fails with the reason kept.
  void Finish();

  static constexpr std::size_t kBlock = std::size_t{1} << 16;

 private:
  void Flush();

  OutputWriter write_;
  std::string buffer_;
  std::optional<hart::HostError> failure_;
};

}  // namespace ddhost
