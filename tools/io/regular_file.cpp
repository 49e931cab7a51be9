#include "tools/io/regular_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace ddhost {

namespace {

[[noreturn]] void FailWith(int error) { throw FileError(std::strerror(error)); }

FileError TooLarge(std::size_t limit) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return FileError("larger than " + (limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB"
                                                         : std::to_string(limit) + " bytes"));
}

// Reads into `into` from `offset` until it is full or the file ends; gives
// the bytes read.
std::size_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailWith(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) FailWith(errno);
  struct stat st {};
  const int error = ::fstat(fd_, &st) == 0 ? 0 : errno;
  if (error != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    if (error != 0) FailWith(error);
    throw FileError("no regular file");
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

RegularFile::RegularFile(RegularFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RegularFile::ReadAll(std::size_t limit) const {
  if (size_ > limit) throw TooLarge(limit);
  std::string text(limit + 1, '\0');  // one byte more tells a file that grew past the limit
  const std::size_t got = ReadAt(fd_, text.data(), text.size(), 0);
  if (got > limit) throw TooLarge(limit);
  text.resize(got);
  return text;
}

RegularFile RegularFile::SealedCopy(std::string_view name, std::size_t limit) const {
  constexpr std::size_t kLongestName = 249;  // what memfd_create takes
  const int fd = ::memfd_create(std::string(name.substr(0, kLongestName)).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) FailWith(errno);
  RegularFile copy(fd, 0);
  // The holes of a sparse file stay holes: only the data takes room, and
  // only the data counts against the limit.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0 || ::ftruncate(fd, end) != 0) FailWith(errno);
  copy.size_ = static_cast<std::uint64_t>(end);
  std::string buffer(std::size_t{1} << 16, '\0');
  std::size_t copied = 0;
  for (off_t at = 0; at < end;) {
    const off_t data = ::lseek(fd_, at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
    const off_t hole = data < 0 ? -1 : ::lseek(fd_, data, SEEK_HOLE);
    if (hole < 0) FailWith(errno);
    for (at = data; at < hole;) {
      const std::size_t got = ReadAt(fd_, buffer.data(), std::min<std::uint64_t>(buffer.size(), hole - at), at);
      if (got == 0) break;  // cut short since: the copy keeps zeros there
      if ((copied += got) > limit) throw TooLarge(limit);
      for (std::size_t put = 0; put < got;) {
        const ssize_t n = ::pwrite(fd, buffer.data() + put, got - put, at + static_cast<off_t>(put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) FailWith(errno);
        put += static_cast<std::size_t>(n);
      }
      at += static_cast<off_t>(got);
    }
    at = std::max(at, hole);
  }
  if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) FailWith(errno);
  return copy;
}

}  // namespace ddhost
