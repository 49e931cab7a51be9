// How a loop of reads or writes ends, and the one loop that both run
// (host/full_read.h, host/full_write.h): a call that a signal interrupted
// (EINTR) is made again, a short one is followed by another from where it
// ended, and the loop ends once all is moved, at the first other failure,
// or at a call that moved nothing.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

#include "host/fd.h"

namespace hart {

// The bytes that the loop moved, and 0, or the errno that ended it.
struct Transfer {
  std::size_t done = 0;
  int error = 0;
};

// Moves `size` bytes by calls of `move`, each given how many are done and
// returning what read(2) or write(2) returns (the bytes it moved, or -1 and
// errno). A call that moves nothing ends the loop with `nothing_moved` as
// its error: 0 for a read (the file ends), EIO for a write.
template <typename Move>
Transfer MoveInPieces(std::size_t size, int nothing_moved, Move&& move) noexcept {
  Transfer end;
  while (end.done < size) {
    const ssize_t n = move(end.done);
    if (const int error = ErrnoOf(n)) {
      if (error == EINTR) continue;
      end.error = error;
      return end;
    }
    if (n == 0) {
      end.error = nothing_moved;
      return end;
    }
    end.done += static_cast<std::size_t>(n);
  }
  return end;
}

}  // namespace hart
