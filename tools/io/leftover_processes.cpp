#include "tools/io/leftover_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "tools/io/deadline.h"

namespace ddhost {

namespace {

// Hands `each` the number of every child of this process, as the lists of
// its threads tell them (/proc/self/task/TID/children: an orphan comes to
// any thread of its subreaper), read into this frame alone: it takes no
// memory, so that it may run while a child is left to wait for.
template <class Each>
void EachChild(Each&& each) noexcept(noexcept(each(pid_t{}))) {
  const hart::UniqueFd tasks = hart::Opened(::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!tasks) return;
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
      for (ssize_t n = 0; list && (n = ::read(list.get(), text, sizeof text)) > 0;) {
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
    }
  }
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

Subreaper::Subreaper() noexcept {
  ::prctl(PR_GET_CHILD_SUBREAPER, &was_);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

Subreaper::~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, was_); }

// Through syscall: the C library's own declaration (glibc 2.36) lacks C
// linkage in C++.
hart::UniqueFd EndingOf(pid_t child) noexcept {
  return hart::Opened(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
}

int MillisecondsToWait(const hart::UniqueFd& ending, std::chrono::steady_clock::time_point until) noexcept {
  const int left = MillisecondsLeft(until);
  return ending ? left : std::min(left, static_cast<int>(kLookAgain.count()));
}

void WaitForAnEnd(std::span<const hart::UniqueFd> endings, std::chrono::steady_clock::time_point until) noexcept {
  std::array<pollfd, kWatchedAtOnce> wait{};
  const std::size_t count = std::min(endings.size(), wait.size());
  int ms = MillisecondsLeft(until);
  for (std::size_t i = 0; i < count; ++i) {
    wait[i] = {endings[i].get(), POLLIN, 0};
    ms = std::min(ms, MillisecondsToWait(endings[i], until));
  }
  ::poll(wait.data(), count, ms);
}

std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  EachChild([&](pid_t pid) { children.push_back(pid); });
  std::sort(children.begin(), children.end());
  return children;
}

bool HasEnded(pid_t child) noexcept {
  siginfo_t info{};
  const int waited = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
  return waited == 0 ? info.si_pid == child : errno != EINTR;
}

bool EndLeftProcesses(pid_t child, std::span<const pid_t> before,
                      std::chrono::steady_clock::time_point until) noexcept {
  for (bool any = false;; any = true) {
    // A process of the group that leaves it, or ends, meanwhile is found
    // below as this process's child, or as a child of one of them.
    ::kill(-child, SIGKILL);
    bool found = false;
    std::array<hart::UniqueFd, kWatchedAtOnce> endings;
    std::size_t alive = 0;
    EachChild([&](pid_t pid) noexcept {
      if (pid == child || std::binary_search(before.begin(), before.end(), pid)) return;
      found = true;
      ::kill(pid, SIGKILL);
      // Its children came to this process as it ended: the next round
      // finds them.
      if (::waitpid(pid, nullptr, WNOHANG) == 0 && alive < endings.size()) endings[alive++] = EndingOf(pid);
    });
    if (!found) return any;
    if (MillisecondsLeft(until) == 0) return true;
    if (alive > 0) WaitForAnEnd({endings.data(), alive}, until);
  }
}

}  // namespace ddhost
