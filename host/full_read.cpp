/*
 * Reads at an offset with pread(2), advancing buffer position and file offset together by the
 * bytes done.
 */
#include "host/full_read.h"

#include <unistd.h>

namespace hart {

Transfer ReadFullAt(int fd, char* into, std::size_t size, off_t offset) noexcept {
  return MoveInPieces(size, 0, [fd, into, size, offset](std::size_t done) {
    return ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
  });
}

}  // namespace hart
