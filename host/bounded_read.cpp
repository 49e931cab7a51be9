#include "host/bounded_read.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "host/fd.h"
#include "host/full_read.h"

namespace hart {

BoundedRead ReadBounded(int fd, std::size_t limit, std::string& text) {
  using End = BoundedRead::End;
  text.clear();
  struct stat st {};
  if (const int error = ErrnoOf(::fstat(fd, &st))) return {End::kFailed, error};
  const auto size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
  if (size > limit) return {End::kTooLarge};
  // One byte more than the file holds tells a file that grew; a file whose
  // size tells nothing (0) is given a page to start with. Each time the room
  // is filled it doubles, up to one byte past the limit.
  constexpr std::size_t kFirstRoom = 4096;
  std::string read(std::min(std::max(size + 1, kFirstRoom), limit + 1), '\0');
  std::size_t got = 0;
  for (;;) {
    const Transfer filled = ReadFullAt(fd, read.data() + got, read.size() - got, static_cast<off_t>(got));
    if (filled.error != 0) return {End::kFailed, filled.error};
    got += filled.done;
    if (got > limit) return {End::kTooLarge};
    if (got < read.size()) break;  // the file ended
    read.resize(std::min(read.size() * 2, limit + 1));
  }
  read.resize(got);
  text = std::move(read);
  return {};
}

}  // namespace hart
