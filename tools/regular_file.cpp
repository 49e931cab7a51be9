/*
 * Opens a path once, accepts it only as a regular file and reads it whole up to a limit, with
 * failures thrown as FileError. The size taken at opening rejects a large file early, but ReadAll
 * also counts the bytes it gets, as the file may change in between.
 */
#include "tools/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ddhost {

namespace {

[[noreturn]] void FailWith(int error) { throw FileError(std::strerror(error)); }

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, so that the type check
  // below is reached.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) FailWith(errno);
  struct stat st {};
  const int error = ::fstat(fd_, &st) == 0 ? 0 : errno;
  // A constructor that throws runs no destructor, so the descriptor is closed here.
  if (error != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    if (error != 0) FailWith(error);
    throw FileError("no regular file");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

RegularFile::~RegularFile() { ::close(fd_); }

std::string RegularFile::ReadAll(std::size_t limit) const {
  const auto too_large = [&] {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return FileError("larger than " + (limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                                          : std::to_string(limit) + " bytes"));
  };
  if (size_ > limit) throw too_large();
  std::string text(limit + 1, '\0');  // one byte more tells a file that grew past the limit
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(fd_, text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > limit) throw too_large();
  text.resize(got);
  return text;
}

}  // namespace ddhost
