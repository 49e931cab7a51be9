#include "tools/io/regular_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include "host/bounded_read.h"
#include "host/full_read.h"
#include "host/full_write.h"
#include "host/quantity_text.h"

namespace ddhost {

namespace {

[[noreturn]] void FailWith(int error) { throw FileError(std::strerror(error)); }

FileError TooLarge(std::size_t limit) { return FileError("larger than " + hart::SizeText(limit)); }

// How long sealing a copy against writes is asked again at most. The kernel
// refuses that seal (EBUSY) while a page of the file has a reference that
// no mapping explains, once its own short wait for them has passed: the
// copy is never mapped, so only the kernel's own passing references are
// left, which on a busy machine may outlast that wait.
constexpr std::chrono::seconds kSealingLimit{3};

// Seals the memory file `fd` against every change, asking again where the
// kernel found it busy, as told above; a FileError where it cannot.
void Seal(int fd) {
  constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
  const auto until = std::chrono::steady_clock::now() + kSealingLimit;
  for (long pause_ms = 1; ::fcntl(fd, F_ADD_SEALS, kSeals) != 0; pause_ms = std::min(pause_ms * 2, 100L)) {
    const int error = errno;
    if (error != EBUSY || std::chrono::steady_clock::now() >= until) FailWith(error);
    const timespec pause{0, pause_ms * 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& path)
    : RegularFile([&] {
        hart::UniqueFd fd = hart::Opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (!fd) FailWith(fd.error());
        return fd;
      }()) {}

RegularFile::RegularFile(hart::UniqueFd fd) : fd_(std::move(fd)) {
  struct stat st {};
  if (const int error = hart::ErrnoOf(::fstat(fd_.get(), &st))) FailWith(error);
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
  hart::UniqueFd made =
      hart::Opened(::memfd_create(std::string(name.substr(0, kLongestName)).c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!made) FailWith(made.error());
  const int fd = made.get();
  RegularFile copy(std::move(made), 0);
  // The holes of a sparse file stay holes: only the data takes room, and
  // only the data counts against the limit.
  const off_t end = ::lseek(fd_.get(), 0, SEEK_END);
  if (const int error = hart::ErrnoOf(end < 0 ? end : ::ftruncate(fd, end))) FailWith(error);
  copy.size_ = static_cast<std::uint64_t>(end);
  std::string buffer(std::size_t{1} << 16, '\0');
  std::size_t copied = 0;
  for (off_t at = 0; at < end;) {
    const off_t data = ::lseek(fd_.get(), at, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole up to the end
    const off_t hole = data < 0 ? -1 : ::lseek(fd_.get(), data, SEEK_HOLE);
    if (hole < 0) FailWith(errno);
    for (at = data; at < hole;) {
      const hart::Transfer read =
          hart::ReadFullAt(fd_.get(), buffer.data(), std::min<std::uint64_t>(buffer.size(), hole - at), at);
      if (read.error != 0) FailWith(read.error);
      if (read.done == 0) break;  // cut short since: the copy keeps zeros there
      if ((copied += read.done) > limit) throw TooLarge(limit);
      const hart::Transfer written = hart::WriteWholeAt(fd, std::string_view(buffer.data(), read.done), at);
      if (written.error != 0) FailWith(written.error);
      at += static_cast<off_t>(read.done);
    }
    at = std::max(at, hole);
  }
  Seal(fd);
  return copy;
}

}  // namespace ddhost
