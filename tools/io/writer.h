// The one writer of ddhost's outputs: every command's standard output, and a
// run's standard error (its lines, prompts and last lines, also those told
// where memory has run out). It takes no memory.
//
// WriteAll writes all of a text to a descriptor, whatever its flags and kind:
// - a regular file or block device at once, its failure told (EFBIG past
//   `ulimit -f`, ENOSPC);
// - a pipe, terminal or socket with no write() that blocks: through a
//   non-blocking description of its own where one can be had
//   (tools/io/own_description.h), else written once it says that it takes
//   more, each write ended within a tick; where it takes nothing it is waited
//   for, the run's signals let in only during the wait (tools/io/signals.h);
// - one open for reading alone (a closed output filled with /dev/null, a
//   pipe's read end) fails at once with EBADF.
// Before any run signal a write waits as long as its reader takes
// (Patience::kUntilSignal); after one, or from the start in a fault's handler
// (Patience::kBounded), a reader that takes none of the output for
// kStalledReader is given up and the rest dropped (WriteFailure::kStalled).
// At ddhost's end, what went to a pseudo-terminal's master side is waited for
// until its slave side's reader took it (WaitForTerminalReaders).
#pragma once

#include <limits.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/io/reader_bounds.h"

namespace ddhost {

// How long a write waits for a reader that takes none of the output.
enum class Patience : std::uint8_t {
  kUntilSignal,  // for ever until a run signal came, then kStalledReader
  kBounded,      // kStalledReader from the start: a fault's handler
};

// What ddhost holds of an output before it writes it, and of a run's
// messages before they go to their temporary file: 64 KiB, so that a run
// of any length holds little, and writes few times.
inline constexpr std::size_t kBlock = std::size_t{1} << 16;

// Why an output could not be written whole: one type for every output, told one
// way (Line). Holding no memory, it is made and kept where memory ran out.
struct WriteFailure {
  enum class Cause : std::uint8_t {
    kSystem,   // a write failed: `error` says why (EIO: it took nothing)
    kStalled,  // `error` is the signal after which the reader took none
    kUnread,   // the reader of a terminal's slave side took none at ddhost's end
  };
  Cause cause = Cause::kSystem;
  int error = 0;

  // The line's text: "cannot write the output: " and why.
  std::string Line() const;
};

// Writes `text` to `fd` as the header says: none, or why not. Takes no memory.
std::optional<WriteFailure> WriteAll(int fd, std::string_view text,
                                     Patience patience = Patience::kUntilSignal) noexcept;

// At ddhost's end, on every way (main's return, and, after their lines, out of
// memory and a fault's handler): for standard output, then standard error,
// where WriteAll wrote some to it and it is a pseudo-terminal's master side,
// waits until its slave side's reader took all (tools/io/terminal_drain.h). One
// given up is told in one line on standard error, written with `patience`, and
// so is every standard output on that terminal: what goes to it is dropped at
// once. True where none was. Takes no memory; safe in a signal handler.
bool WaitForTerminalReaders(Patience patience = Patience::kUntilSignal) noexcept;

// One line of standard error built in place, without memory, and written by one
// WriteAll: a line shorter than PIPE_BUF goes out in one write, which no other
// writer to the same pipe, nor a signal's handler writing its own line, cuts in
// two. A longer line goes out in pieces as it grows. Safe in a signal handler.
class FixedLine {
 public:
  explicit FixedLine(Patience patience = Patience::kUntilSignal) noexcept : patience_(patience) {}
  FixedLine& operator<<(std::string_view text) noexcept;
  // Appends the text as host/printable.h shows it.
  FixedLine& Escaped(std::string_view text) noexcept;
  // Writes what is held, with a line break after it.
  std::optional<WriteFailure> Write() noexcept;

 private:
  std::optional<WriteFailure> Flush() noexcept;

  Patience patience_;
  char text_[PIPE_BUF];
  std::size_t size_ = 0;
  std::optional<WriteFailure> failure_;
};

}  // namespace ddhost
