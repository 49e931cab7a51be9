// The one loop that reads a file at an offset until a buffer is full or the
// file ends, for the host programs and the component alike: the loop of
// host/transfer.h, which ends at the file's end or at the first failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "host/transfer.h"

namespace hart {

// Reads up to `size` bytes of `fd` from `offset` on into `into` (pread(2));
// the file's offset stays as it is.
Transfer ReadFullAt(int fd, char* into, std::size_t size, off_t offset) noexcept;

}  // namespace hart
