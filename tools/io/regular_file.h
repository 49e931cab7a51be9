// Files that the user names, read the way a host reads them: only a regular
// file, opened without waiting (a plain open blocks on a FIFO without a
// writer), and no more of it than the reader can use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "host/fd.h"

namespace ddhost {

// Why a file cannot be read, without its name: the caller tells which it was.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open, read-only descriptor of a regular file; closed at the end.
class RegularFile {
 public:
  // Fails with a FileError: the system's reason, or "no regular file".
  explicit RegularFile(const std::filesystem::path& path);
  // The file already open as `fd`, which it takes over; fails as above.
  explicit RegularFile(hart::UniqueFd fd);
  RegularFile(RegularFile&& other) noexcept = default;
  RegularFile& operator=(RegularFile&&) = delete;

  int descriptor() const noexcept { return fd_.get(); }
  // The size when it was opened.
  std::uint64_t size() const noexcept { return size_; }

  // All of the file, from its start; a FileError when it holds more than
  // `limit` bytes (also when it grew past that since it was opened).
  std::string ReadAll(std::size_t limit) const;

  // A private copy of all of the file as it is now, in memory and sealed (a
  // memory file of that name that no one can write, grow or shrink), so that
  // what is read from the copy stays what was read; a FileError when the file
  // holds more than `limit` bytes of data (holes stay holes, so a sparse file
  // costs only its data) or no copy can be made. Writing the copy counts
  // against the file-size limit (RLIMIT_FSIZE) like any file: under a limit
  // smaller than the file, it fails with "File too large", which the user then
  // sees for the library. A seal that the kernel keeps refusing as busy for
  // seconds fails it with "Device or resource busy".
  RegularFile SealedCopy(std::string_view name, std::size_t limit) const;

 private:
  RegularFile(hart::UniqueFd fd, std::uint64_t size) noexcept : fd_(std::move(fd)), size_(size) {}

  hart::UniqueFd fd_;
  std::uint64_t size_ = 0;
};

}  // namespace ddhost
