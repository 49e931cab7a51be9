// The one loop that writes all of a text, for the host programs and the
// component alike: each write is given what is left, one that a signal
// interrupted (EINTR) is made again, and the loop ends at the first other
// failure or at a write that took nothing.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "host/fd.h"

namespace hart {

// How writing a text ended: the bytes taken, and 0 where that is all of
// it, else the errno of the write that failed (EIO where one took nothing).
struct WholeWrite {
  std::size_t written = 0;
  int error = 0;
};

// Writes all of `text` by calls of `write`, each given what is left of it
// and returning what write(2) returns (the bytes it took, or -1 and errno).
// `write` may take less than it is given, choose how much it tries, or
// wait before it writes: the loop asks only what each call took.
template <typename Write>
WholeWrite WriteInPieces(std::string_view text, Write&& write) noexcept {
  WholeWrite end;
  while (end.written < text.size()) {
    const ssize_t n = write(text.substr(end.written));
    if (const int error = ErrnoOf(n)) {
      if (error == EINTR) continue;
      end.error = error;
      return end;
    }
    if (n == 0) {
      end.error = EIO;  // it took nothing
      return end;
    }
    end.written += static_cast<std::size_t>(n);
  }
  return end;
}

// Writes all of `text` to `fd` at its offset (write(2)).
WholeWrite WriteWhole(int fd, std::string_view text) noexcept;

// Writes all of `text` to `fd` from `offset` on (pwrite(2)); the file's
// offset stays as it is.
WholeWrite WriteWholeAt(int fd, std::string_view text, off_t offset) noexcept;

}  // namespace hart
