/*
 * Hands write(2) or pwrite(2) to the shared write loop as a small callable.
 */
#include "host/full_write.h"

#include <unistd.h>

namespace hart {

Transfer WriteWhole(int fd, std::string_view text) noexcept {
  return WriteInPieces(text, [fd](std::string_view rest) { return ::write(fd, rest.data(), rest.size()); });
}

Transfer WriteWholeAt(int fd, std::string_view text, off_t offset) noexcept {
  return WriteInPieces(text, [fd, offset, size = text.size()](std::string_view rest) {
    // Size less rest is what was taken: with 4 of 10 bytes left, this writes at offset + 6.
    return ::pwrite(fd, rest.data(), rest.size(), offset + static_cast<off_t>(size - rest.size()));
  });
}

}  // namespace hart
