// The one loop that writes all of a text, for the host programs and the
// component alike: the loop of host/transfer.h, each write given what is
// left; it ends at the first failure or at a write that took nothing.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "host/transfer.h"

namespace hart {

// Writes all of `text` by calls of `write`, each given what is left of it
// and returning what write(2) returns (the bytes it took, or -1 and errno).
// `write` may take less than it is given, choose how much it tries, or
// wait before it writes: the loop asks only what each call took. The
// Transfer's `done` counts the bytes taken, all of `text` where `error` is
// 0 (EIO where a write took nothing).
template <typename Write>
Transfer WriteInPieces(std::string_view text, Write&& write) noexcept {
  return MoveInPieces(text.size(), EIO, [&](std::size_t done) { return write(text.substr(done)); });
}

// Writes all of `text` to `fd` at its offset (write(2)).
Transfer WriteWhole(int fd, std::string_view text) noexcept;

// Writes all of `text` to `fd` from `offset` on (pwrite(2)); the file's
// offset stays as it is.
Transfer WriteWholeAt(int fd, std::string_view text, off_t offset) noexcept;

}  // namespace hart
