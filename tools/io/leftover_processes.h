// The processes that a child leaves behind when it ends: those of its
// process group, and, while this process is their subreaper, the orphans
// that come to this process, found in its own lists of children
// (/proc/self/task/TID/children), never by a look through all of /proc, so
// that the cost is the child's own, whatever else runs on the machine;
// ended and reaped within a bound, waiting on a descriptor that tells when a
// child of this process ends.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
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

// SIGCHLD held for the life of the object and taken through a descriptor
// (signalfd), so that a wait for a child of this process to end is a wait
// on that descriptor; then dropped where it came meanwhile, and the signal
// mask as it was. Call KeepChildrenToWaitFor first: an ignored SIGCHLD
// comes nowhere.
class ChildEndings {
 public:
  ChildEndings() noexcept;
  ChildEndings(const ChildEndings&) = delete;
  ChildEndings& operator=(const ChildEndings&) = delete;
  ~ChildEndings();

  // The descriptor, ready once a child has ended (or stopped) since the
  // last Wait; an error where none could be made (the errno).
  const hart::UniqueFd& fd() const noexcept { return fd_; }
  // Drops what came, so that the descriptor is ready again only once
  // another child ends.
  void Drain() noexcept;
  // Waits until a child ends, or `until` has passed, then drains.
  void Wait(std::chrono::steady_clock::time_point until) noexcept;

 private:
  sigset_t outside_;
  hart::UniqueFd fd_;
};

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
// hands its own children on to this one; each round waits on `endings` for
// those killed to end. Reaps them. Whether there was any. Takes no memory.
bool EndLeftProcesses(pid_t child, std::span<const pid_t> before, ChildEndings& endings,
                      std::chrono::steady_clock::time_point until) noexcept;

}  // namespace ddhost
