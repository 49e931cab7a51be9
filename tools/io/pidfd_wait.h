// Waits for processes to end on their own descriptors (pidfds), not on SIGCHLD:
// in a process of more threads, any thread that does not hold it may take it,
// and one that does not handle it drops it, so that a wait for it could last to
// its bound. One policy for every descriptor that a wait lacks (a pidfd, or the
// signalfd of signals that it must also see): the wait looks again every
// kLookAgain, within its bound, for what the descriptor would have told.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>

#include "host/fd.h"

namespace ddhost {

// Opens a pidfd of a child of this process, which is ready once the child
// has ended; the child must not be reaped yet, so that its number is its
// own. An error where the system gives none: a kernel older than Linux 5.3,
// a sandbox that refuses the call, no descriptor left.
hart::UniqueFd OpenPidfd(pid_t child) noexcept;

// How long a wait on the `waited` descriptors lasts at most: until `until`;
// where one of them is an error (the system gave none), kLookAgain at most,
// so that the caller looks again whether what it waits for has come.
int MillisecondsToWait(std::span<const hart::UniqueFd* const> waited,
                       std::chrono::steady_clock::time_point until) noexcept;
inline constexpr std::chrono::milliseconds kLookAgain{10};

// Waits until one of the `endings` (of OpenPidfd, kWatchedAtOnce at most)
// is ready, within MillisecondsToWait of them; whether one is.
bool WaitForAnEnd(std::span<const hart::UniqueFd> endings, std::chrono::steady_clock::time_point until) noexcept;
inline constexpr std::size_t kWatchedAtOnce = 64;

// Whether the child has ended (it is not reaped); also where it cannot be
// waited for, which its reaping then tells.
bool HasEnded(pid_t child) noexcept;

}  // namespace ddhost
