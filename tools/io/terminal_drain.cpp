#include "tools/io/terminal_drain.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tools/io/own_description.h"
#include "tools/io/reader_bounds.h"

namespace ddhost {
namespace {

using Clock = std::chrono::steady_clock;

// What is queued for the slave side's reader, or 0 where it cannot be told. The
// kernel moves what the master side was given there a little later, through a
// buffer of its own; a look for input moves it at once into an empty queue.
int Queued(int slave) noexcept {
  pollfd look{slave, POLLIN, 0};
  ::poll(&look, 1, 0);
  int queued = 0;
  return ::ioctl(slave, FIONREAD, &queued) == 0 ? std::max(queued, 0) : 0;
}

// Whether the slave side was read since the last call: the events of the
// watch taken, none left to wake the next wait.
bool Read(int watch) noexcept {
  bool read = false;
  alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
  while (::read(watch, events, sizeof events) > 0) read = true;
  return read;
}

}  // namespace

hart::UniqueFd SlaveSide(int fd) noexcept {
  // Asked only of a terminal: another device might take the request for one of its own.
  if (!::isatty(fd)) return {};
  return hart::Opened(::ioctl(fd, TIOCGPTPEER, O_RDONLY | O_NOCTTY | O_CLOEXEC));
}

// The queue is taken as read once it was empty at both ends of a look in which
// no read of it ended: a reader that has just emptied it lets the kernel move
// in what it still holds, where that had no room before, only at the end of its
// read. A read is seen as it happens (inotify's IN_ACCESS on the slave side's
// file, through the descriptor), so that the wait ends with the reader's last
// read; without a watch, a look every kProgressLook sees only the queue shrink,
// which it does not while the kernel still holds more to move into it.
bool WaitUntilTaken(int slave) noexcept {
  hart::UniqueFd watch = hart::Opened(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (watch && ::inotify_add_watch(watch.get(), DescriptorLink(slave).c_str(), IN_ACCESS) < 0) watch.reset();
  auto since = Clock::now();
  for (int queued = Queued(slave);;) {
    const auto left = since + kStalledReader - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    pollfd read{watch.get(), POLLIN, 0};
    const auto look = std::chrono::ceil<std::chrono::milliseconds>(std::min<Clock::duration>(left, kProgressLook));
    ::poll(&read, 1, static_cast<int>(look.count()));
    const bool read_seen = watch && Read(watch.get());
    const int now = Queued(slave);
    if (queued == 0 && now == 0 && !read_seen) return true;  // empty, and no read ended meanwhile
    if (read_seen || now < queued) since = Clock::now();     // the reader took some
    queued = now;
  }
}

}  // namespace ddhost
