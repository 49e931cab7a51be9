// The processes that a child leaves behind when it ends: those of its
// process group, and, while this process is their subreaper, the orphans
// that come to this process, found in its own lists of children
// (/proc/self/task/TID/children), never by a look through all of /proc, so
// that the cost is the child's own, whatever else runs on the machine;
// ended and reaped within a bound, waiting on descriptors of the processes
// themselves (pidfds). Not on SIGCHLD: in a process of more threads, any
// thread that does not hold it may take it, and one that does not handle
// it drops it, so that a wait for it could last to its bound.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

#include "host/fd.h"

namespace ddhost {

// A parent that ignores SIGCHLD hands that on through exec, and a child of
// a process that ignores it (or asks for no zombies, SA_NOCLDWAIT) is reaped
// as it ends, so that no wait finds it: SIGCHLD is set back to its default
// then, for good (no child of this process needs it ignored).
void KeepChildrenToWaitFor();

// This process a child subreaper (PR_SET_CHILD_SUBREAPER) for the life of
// the object, and then as it was: a process whose parent ends while it lives
// comes to this process, if this one is its ancestor.
class Subreaper {
 public:
  Subreaper() noexcept;
  Subreaper(const Subreaper&) = delete;
  Subreaper& operator=(const Subreaper&) = delete;
  ~Subreaper();

 private:
  int was_ = 0;
};

// A descriptor of a child of this process that is ready once the child has
// ended (a pidfd); the child must not be reaped yet, so that its number is
// its own. An error where the system gives none: a kernel older than Linux
// 5.3, a sandbox that refuses the call, no descriptor left.
hart::UniqueFd EndingOf(pid_t child) noexcept;

// How long a wait on `ending` (of EndingOf) lasts at most: until `until`;
// where it is an error, kLookAgain at most, so that the caller looks again
// whether its child has ended.
int MillisecondsToWait(const hart::UniqueFd& ending, std::chrono::steady_clock::time_point until) noexcept;
inline constexpr std::chrono::milliseconds kLookAgain{10};

// Waits until one of the `endings` (kWatchedAtOnce at most) is ready, within
// MillisecondsToWait of each.
void WaitForAnEnd(std::span<const hart::UniqueFd> endings, std::chrono::steady_clock::time_point until) noexcept;
inline constexpr std::size_t kWatchedAtOnce = 64;

// The children that this process has, in order.
std::vector<pid_t> Children();

// Whether the child has ended (it is not reaped); also where it cannot be
// waited for, which its reaping then tells.
bool HasEnded(pid_t child) noexcept;

// Ends what the child left, once it has ended (it is not reaped yet, so that
// the number of its group, its own, is taken by no other): the processes of
// its group, and the children of this process but those of `before` (sorted:
// orphans of the child's that came to it as their subreaper), round after
// round until none is left or `until` has passed, as a process that ends
// hands its own children on to this one; each round waits for one of those
// killed (kWatchedAtOnce at most) to end. Reaps them. Whether there was any.
// Takes no memory.
bool EndLeftProcesses(pid_t child, std::span<const pid_t> before, std::chrono::steady_clock::time_point until) noexcept;

}  // namespace ddhost
