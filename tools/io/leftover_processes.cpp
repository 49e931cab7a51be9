#include "tools/io/leftover_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "tools/io/deadline.h"
#include "tools/io/pidfd_wait.h"
#include "tools/io/trial_orders.h"

namespace ddhost {

namespace {

// Hands `each` the number of every child of this process, as the lists of
// its threads tell them (/proc/self/task/TID/children: an orphan comes to
// any thread of its subreaper), read into this frame alone: it takes no
// memory, so that it may run while a child is left to wait for. Whether
// they could be listed: the list of one thread at least was read (that of
// a thread that ended meanwhile is gone).
template <class Each>
bool EachChild(Each&& each) noexcept(noexcept(each(pid_t{}))) {
  const hart::UniqueFd tasks = hart::Opened(::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!tasks) return false;
  bool listed = false;
  alignas(dirent64) char entries[1024];
  for (ssize_t size = 0; (size = ::getdents64(tasks.get(), entries, sizeof entries)) > 0;) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
      char path[64];
      std::snprintf(path, sizeof path, "%.32s/children", entry->d_name);
      const hart::UniqueFd list = hart::Opened(::openat(tasks.get(), path, O_RDONLY | O_CLOEXEC));
      // Numbers with a space after each; one cut by the end of a read goes
      // on in the next.
      char text[4096];
      pid_t number = 0;
      ssize_t n = 0;
      while (list && (n = ::read(list.get(), text, sizeof text)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
          if (text[i] >= '0' && text[i] <= '9') {
            number = number * 10 + (text[i] - '0');
          } else if (number != 0) {
            each(number);
            number = 0;
          }
        }
      }
      if (number != 0) each(number);
      listed = listed || (list && n == 0);
    }
  }
  return listed;
}

}  // namespace

void KeepChildrenToWaitFor() {
  struct sigaction current {};
  if (::sigaction(SIGCHLD, nullptr, &current) != 0) return;
  if (current.sa_handler != SIG_IGN && (current.sa_flags & SA_NOCLDWAIT) == 0) return;
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGCHLD, &standard, nullptr);
}

Leftovers EndChildren(std::chrono::steady_clock::time_point until, std::chrono::milliseconds grace, int told) noexcept {
  Leftovers leftovers;
  for (;;) {
    std::array<hart::UniqueFd, kWatchedAtOnce> endings;
    std::size_t watched = 0;
    std::size_t seen = 0;
    std::size_t alive = 0;
    leftovers.listed = EachChild([&](pid_t pid) noexcept {
      ++seen;
      ::kill(pid, SIGKILL);
      Tell(told, Told::kEnding);
      // Its children came here as it ended: the next round finds them.
      if (::waitpid(pid, nullptr, WNOHANG) != 0) return;
      ++alive;
      if (watched < endings.size()) endings[watched++] = OpenPidfd(pid);
    });
    leftovers.found = leftovers.found || seen > 0;
    // Only a round that finds none tells that none is left; at the bound,
    // one that came to this process since may still run.
    leftovers.alive = seen == 0 ? 0 : std::max<std::size_t>(alive, 1);
    if (seen == 0 || !leftovers.listed) return leftovers;
    const auto wait = std::max(until, std::chrono::steady_clock::now() + grace);
    const bool ended = watched > 0 && WaitForAnEnd({endings.data(), watched}, wait);
    if (alive == seen && !ended && MillisecondsLeft(until) == 0) return leftovers;
  }
}

void LookForAnyChild(Leftovers& leftovers) noexcept {
  if (leftovers.listed) return;
  siginfo_t info{};
  if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD) {
    leftovers.listed = true;
  } else {
    leftovers.found = true;
  }
}

}  // namespace ddhost
