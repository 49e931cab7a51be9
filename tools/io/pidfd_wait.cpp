/*
 * Polls pidfds for the end of children, in short slices where one is missing, and asks after a
 * single child without reaping it.
 */
#include "tools/io/pidfd_wait.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "tools/io/deadline.h"

namespace ddhost {

// Through syscall: the C library's own declaration (glibc 2.36) lacks C
// linkage in C++.
hart::UniqueFd OpenPidfd(pid_t child) noexcept {
  return hart::Opened(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
}

int MillisecondsToWait(std::span<const hart::UniqueFd* const> waited,
                       std::chrono::steady_clock::time_point until) noexcept {
  const int left = MillisecondsLeft(until);
  const bool all_had = std::all_of(waited.begin(), waited.end(), [](const hart::UniqueFd* fd) { return bool(*fd); });
  // With 500 ms left and one descriptor missing this gives 10; with 4 left, 4.
  return all_had ? left : std::min(left, static_cast<int>(kLookAgain.count()));
}

bool WaitForAnEnd(std::span<const hart::UniqueFd> endings, std::chrono::steady_clock::time_point until) noexcept {
  std::array<pollfd, kWatchedAtOnce> wait{};
  std::array<const hart::UniqueFd*, kWatchedAtOnce> waited{};
  const std::size_t count = std::min(endings.size(), wait.size());
  for (std::size_t i = 0; i < count; ++i) {
    wait[i] = {endings[i].get(), POLLIN, 0};
    waited[i] = &endings[i];
  }
  // False on a timeout, but also where poll fails, as when a signal interrupts it: it does not
  // prove that `until` has passed.
  return ::poll(wait.data(), count, MillisecondsToWait({waited.data(), count}, until)) > 0;
}

bool HasEnded(pid_t child) noexcept {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped; under WNOHANG, si_pid stays 0 while it runs.
  const int waited = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT);
  // ECHILD counts as ended, an interrupted call as not yet.
  return waited == 0 ? info.si_pid == child : errno != EINTR;
}

}  // namespace ddhost
