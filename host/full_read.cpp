#include "host/full_read.h"

#include <unistd.h>

#include <cerrno>

#include "host/fd.h"

namespace hart {

FullRead ReadFullAt(int fd, char* into, std::size_t size, off_t offset) noexcept {
  FullRead read;
  while (read.got < size) {
    const ssize_t n = ::pread(fd, into + read.got, size - read.got, offset + static_cast<off_t>(read.got));
    if (const int error = ErrnoOf(n)) {
      if (error == EINTR) continue;
      read.error = error;
      return read;
    }
    if (n == 0) break;  // the file ends
    read.got += static_cast<std::size_t>(n);
  }
  return read;
}

}  // namespace hart
