#include "tools/io/regular_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/bounded_read.h"
#include "host/quantity_text.h"

namespace ddhost {

namespace {

[[noreturn]] void FailWith(int error) { throw FileError(std::strerror(error)); }

FileError TooLarge(std::size_t limit) { return FileError("larger than " + hart::SizeText(limit)); }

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

RegularFile::RegularFile(const std::filesystem::path& path)
    : RegularFile([&] {
        hart::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd) FailWith(errno);
        return fd;
      }()) {}

RegularFile::RegularFile(hart::UniqueFd fd) : fd_(std::move(fd)) {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) FailWith(errno);
  if (!S_ISREG(st.st_mode)) throw FileError("no regular file");
  size_ = static_cast<std::uint64_t>(st.st_size);
}

std::string RegularFile::ReadAll(std::size_t limit) const {
  std::string text;
  const hart::BoundedRead read = hart::ReadBounded(fd_.get(), limit, text);
  if (read.end == hart::BoundedRead::End::kTooLarge) throw TooLarge(limit);
  if (read.end == hart::BoundedRead::End::kFailed) FailWith(read.error);
  return text;
}

RegularFile RegularFile::SealedCopy(std::string_view name, std::size_t limit) const {
  constexpr std::size_t kLongestName = 249;  // what memfd_create takes
  hart::UniqueFd made(
      ::memfd_create(std::string(name.substr(0, kLongestName)).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!made) FailWith(errno);
  const int fd = made.get();
  RegularFile copy(std::move(made), 0);
  // The holes of a sparse file stay holes: only the data takes room, and
  // only the data counts against the limit.
  const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  if (end < 0 || ::ftruncate(fd, end) != 0) FailWith(errno);
  copy.size_ = static_cast<std::uint64_t>(end);
  std::string buffer(std::size_t{1} << 16, '\0');
  std::size_t copied = 0;
  for (off_t at = 0; at < end;) {
    const off_t data = ::lseek(fd_.get(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
    const off_t hole = data < 0 ? -1 : ::lseek(fd_.get(), data, SEEK_HOLE);
    if (hole < 0) FailWith(errno);
    for (at = data; at < hole;) {
      const std::size_t got = ReadAt(fd_.get(), buffer.data(), std::min<std::uint64_t>(buffer.size(), hole - at), at);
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
