// The one loop that reads a file at an offset until a buffer is full or the
// file ends, for the host programs and the component alike: a read that a
// signal interrupted (EINTR) is made again, a short one is followed by
// another, and the loop ends at the file's end or at the first failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace hart {

// How a read ended: the bytes read (fewer than asked where the file ended
// first), and 0, or the errno of the read that failed.
struct FullRead {
  std::size_t got = 0;
  int error = 0;
};

// Reads up to `size` bytes of `fd` from `offset` on into `into` (pread(2));
// the file's offset stays as it is.
FullRead ReadFullAt(int fd, char* into, std::size_t size, off_t offset) noexcept;

}  // namespace hart
