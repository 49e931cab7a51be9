// The processes that a child leaves behind when it ends: found through /proc,
// by its process group and, while this process is their subreaper, as
// orphans that came to this process; ended and reaped within a bound.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <span>
#include <vector>

namespace ddhost {

// The milliseconds left until `deadline`, rounded up, so that a wait ends at
// the deadline, not before; 0 once it has passed.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) noexcept;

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

// The children that this process has, in order.
std::vector<pid_t> Children();

// Whether the child has ended (it is not reaped); also where it cannot be
// waited for, which its reaping then tells.
bool HasEnded(pid_t child) noexcept;

// Ends what the child left, once it has ended (it is not reaped yet, so that
// the number of its group, its own, is taken by no other): the processes of
// its group, and the children of this process but those of `before` (sorted:
// orphans of the child's that came to it as their subreaper), again and
// again until none is left or `until` has passed, as ending a process hands
// its own children on; reaps those that are this process's children.
// Whether there was any. Takes no memory.
bool EndLeftProcesses(pid_t child, std::span<const pid_t> before, std::chrono::steady_clock::time_point until) noexcept;

}  // namespace ddhost
