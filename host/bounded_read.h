// The one reader of a whole regular file that takes no more of it than its
// reader can use: the registration store's and ddhost's files alike.
#pragma once

#include <cstddef>
#include <string>

namespace hart {

// How a bounded read ended: with the whole file read, with a file larger
// than the limit (nothing kept), or with a call that failed (its errno in
// `error`).
struct BoundedRead {
  enum class End { kWhole, kTooLarge, kFailed };
  End end = End::kWhole;
  int error = 0;
};

// Reads all of the regular file open as `fd`, from its start (the file's
// offset stays as it is), into `text`. A file of more than `limit` bytes is
// kTooLarge, by the size it has when the read starts and also where it grew
// past the limit while it was read; room is taken as the file's size tells,
// and no more than `limit` + 1 bytes of it, however long the file.
BoundedRead ReadBounded(int fd, std::size_t limit, std::string& text);

}  // namespace hart
