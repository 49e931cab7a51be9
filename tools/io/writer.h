// The one writer of ddhost's outputs: every command's standard output, and
// a run's standard error (its lines, prompts and last lines, also those
// told where memory has run out).
//
// WriteAll writes to a descriptor whatever its flags and kind:
// - A regular file or block device takes what it can at once: its text is
//   written straight, a failure told (EFBIG past `ulimit -f`, ENOSPC).
// - Anything that can wait for a reader (a pipe, a terminal, a socket) is
//   written without waiting: a socket by send with MSG_DONTWAIT, a pipe, a
//   FIFO and a terminal's slave side through a description of its own that
//   does not block (tools/io/own_description.h: the description shared with
//   the parent keeps its flags), or any of them through the given one where
//   it already does not block: a write is tried at once, and where the
//   output takes nothing (EAGAIN) it is waited for with ppoll until it takes
//   more. So a descriptor handed down with O_NONBLOCK is written whole as
//   any other, a short line still goes into the room left in a pipe's last
//   page (where POLLOUT would say no), and the run's signals are let in only
//   during the wait (tools/io/signals.h: HeldSignals). Any other (a
//   pseudo-terminal's master side, /dev/tty, another device) is written
//   through the given description, once it says that it takes more. Each
//   write is at most PIPE_BUF bytes: where the output said it takes more, a
//   pipe takes that much without waiting; a write to the given description
//   that waits all the same (a pseudo-terminal's master side with less room
//   than that) is ended within a tick (tools/io/signals.h: Ticks), so that
//   no write() itself waits where a run signal could not end it (SA_RESTART
//   restarts a write that a signal interrupts).
// - A descriptor that cannot be written (open for reading alone, as a
//   closed output filled with /dev/null or the read end of a pipe, or for
//   no access at all) fails at once with EBADF, whatever its kind: nothing
//   waits for a POLLOUT that it never gives.
// - Before any run signal, a write waits as long as its reader takes
//   (Patience::kUntilSignal). Once one came, or from the start where a
//   fault's handler writes (Patience::kBounded: nothing else could end the
//   wait there, every signal is held), a reader that takes none of the output for kStalledReader is
//   given up and the rest of that text dropped (WriteFailure::kStalled).
//   Progress is what the reader takes, measured by what is still queued:
//   a pipe says POLLOUT only once a whole page is free, so a reader that
//   takes 100 bytes a second would look stalled by POLLOUT alone. The queue
//   is FIONREAD on a pipe, TIOCOUTQ on a terminal, SIOCOUTQ on a socket;
//   each time it shrinks, or a write takes bytes, the bound starts again,
//   and the wait looks at it every kProgressLook, and tries the write again
//   there. A local socket frees the room of what was written, and a
//   pseudo-terminal (whose queue is not told) takes more, only by whole
//   pieces read: a text longer than PIPE_BUF (not a line, which goes in
//   one write) is written in small pieces to a stream socket throughout,
//   to a terminal once the wait is bounded, so that a reader that still
//   reads shows it within the bound: on a socket one of 100 bytes a second, on a
//   pseudo-terminal one of 1,000 (it takes more from its writer in bursts,
//   seconds apart where its reader is slower).
//
// - At ddhost's end, once its last line is written, what it wrote to a
//   pseudo-terminal's master side is waited for until the reader of its
//   slave side has taken it, as tools/io/terminal_drain.h says: a reader
//   that takes none of it for kStalledReader is given up in one line
//   (WriteFailure::kUnread), and ddhost exits with 1
//   (WaitForTerminalReaders).
//
// It takes no memory, so that the lines told where memory ran out (the
// out-of-memory line, "may still be fixed") go through it too.
#pragma once

#include <limits.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ddhost {

// Once a run signal came, how long a write waits for a reader that takes
// none of the output before the rest of the output is dropped.
inline constexpr std::chrono::seconds kStalledReader{2};
// How often a wait after a signal looks whether the reader took some.
inline constexpr std::chrono::milliseconds kProgressLook{100};

// How long a write waits for a reader that takes none of the output.
enum class Patience : std::uint8_t {
  kUntilSignal,  // for ever until a run signal came, then kStalledReader
  kBounded,      // kStalledReader from the start: a fault's handler
};

// What ddhost holds of an output before it writes it, and of a run's
// messages before they go to their temporary file: 64 KiB, so that a run
// of any length holds little, and writes few times.
inline constexpr std::size_t kBlock = std::size_t{1} << 16;

// Why an output could not be written whole: one type for every output,
// told one way (Line). It holds no memory, so it is made and kept where
// memory ran out.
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

// Writes all of the text to the descriptor as the header says: none, or
// why not. Takes no memory.
std::optional<WriteFailure> WriteAll(int fd, std::string_view text,
                                     Patience patience = Patience::kUntilSignal) noexcept;

// At ddhost's end, on every way (main's return, and, after their lines,
// out of memory and a fault's handler): for standard output, then standard
// error, where WriteAll wrote some to it and it is a pseudo-terminal's
// master side, waits until the reader of its slave side has taken all
// (tools/io/terminal_drain.h). One that is given up is told in one line
// on standard error, written with `patience`, and so is every standard
// output on that terminal: what goes to it is dropped at once. True where
// none was given up. Takes no memory; safe in a signal handler.
bool WaitForTerminalReaders(Patience patience = Patience::kUntilSignal) noexcept;

// One line of standard error built in place, without memory, and written by
// one WriteAll: a line shorter than PIPE_BUF goes out in one write, which no
// other writer to the same pipe splits, and which a signal's handler that
// writes its own line cannot cut in two. A line that outgrows the buffer is
// written in pieces as it grows. Safe in a signal handler.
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
