// The one writer of ddhost's outputs: every command's standard output, and
// a run's standard error (its lines, prompts and last lines, also those
// told where memory has run out).
//
// WriteAll writes to a descriptor whatever its flags and kind:
// - A regular file or block device takes what it can at once: its text is
//   written straight, a failure told (EFBIG past `ulimit -f`, ENOSPC).
// - Anything that can wait for a reader (a pipe, a terminal, a socket) is
//   written through a description of its own that does not block
//   (/proc/self/fd/N opened anew with O_NONBLOCK: the description shared
//   with the parent keeps its flags), or through the given one where it
//   already does not block: a write is tried at once, and where the output
//   takes nothing (EAGAIN) it is waited for with ppoll until it takes more.
//   So a descriptor handed down with O_NONBLOCK is written whole as any
//   other, a short line still goes into the room left in a pipe's last
//   page (where POLLOUT would say no), and the run's signals are let in
//   only during the wait (tools/signals.h: HeldSignals). Where no such
//   description can be had (a socket), the given one is written once it
//   says that it takes more. Each write is at most PIPE_BUF bytes: where
//   the output said it takes more, a pipe takes that much without waiting,
//   so no write() itself waits where a signal could not end it (SA_RESTART
//   restarts a write that a signal interrupts). A descriptor open for
//   reading alone (a closed output filled with /dev/null) stays one that
//   cannot be written.
// - Before any run signal, a write waits as long as its reader takes. Once
//   one came, a reader that takes none of the output for kStalledReader is
//   given up and the rest of that text dropped (WriteFailure::kStalled).
//   Progress is what the reader takes, measured by what is still queued:
//   a pipe says POLLOUT only once a whole page is free, so a reader that
//   takes 100 bytes a second would look stalled by POLLOUT alone. The queue
//   is FIONREAD on a pipe, TIOCOUTQ on a terminal, SIOCOUTQ on a socket (a
//   local socket's shrinks only by whole buffers of what was written);
//   each time it shrinks, or a write takes bytes, the bound starts again,
//   and the wait looks at it every kProgressLook.
//
// It takes no memory, so that the lines told where memory ran out (the
// out-of-memory line, "may still be fixed") go through it too.
#pragma once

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

// What ddhost holds of an output before it writes it, and of a run's
// messages before they go to their temporary file: 64 KiB, so that a run
// of any length holds little, and writes few times.
inline constexpr std::size_t kBlock = std::size_t{1} << 16;

// Why an output could not be written whole: one type for every output,
// told one way (Line). It holds no memory, so it is made and kept where
// memory ran out.
struct WriteFailure {
  enum class Cause : std::uint8_t {
    kSystem,             // a write failed: `error` says why (EIO: it took nothing)
    kStalled,            // `error` is the signal after which the reader took none
    kTemporaryReadBack,  // the run's messages' temporary file: `error` says why, 0: it was cut short
    kOutOfMemory,        // the text could not be made: the JSON of the run is cut short
  };
  Cause cause = Cause::kSystem;
  int error = 0;

  // The line's text: "cannot write the output: " and why; for kOutOfMemory,
  // kCutShort, which TellOutOfMemory says after "out of memory".
  std::string Line() const;

  static constexpr std::string_view kCutShort = "the JSON of the run is cut short";
};

// Writes all of the text to the descriptor as the header says: none, or
// why not. Takes no memory.
std::optional<WriteFailure> WriteAll(int fd, std::string_view text) noexcept;

}  // namespace ddhost
