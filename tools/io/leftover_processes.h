// The processes that a child leaves behind when it ends: those of its
// process group, and, while this process is their subreaper, the orphans
// that come to this process, found in its own lists of children
// (/proc/self/task/TID/children), never by a look through all of /proc, so
// that the cost is the child's own, whatever else runs on the machine;
// ended and reaped within a bound, waiting on their pidfds
// (tools/io/pidfd_wait.h). Every process that the child started, however
// it left its group or session, has this process for an ancestor, or for
// its subreaper once its parent ended: so where this process has no child
// left but those it had before, none is left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <vector>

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

// The children that this process has, in order; none where they cannot be
// listed.
std::vector<pid_t> Children();

// What ending a child's leftovers came to.
struct Leftovers {
  bool found = false;  // it left a process
  // Whether this process's children could be listed: where they cannot (a
  // kernel without CONFIG_PROC_CHILDREN, a /proc that refuses the read),
  // any number of processes may still run.
  bool listed = true;
  // How many were still alive at the last look, killed but not seen to end
  // by the bound: they, and what they started, may still run.
  std::size_t alive = 0;
  bool AllEnded() const noexcept { return listed && alive == 0; }
};

// Ends what the child left, once it has ended (it is not reaped yet, so that
// the number of its group, its own, is taken by no other): the processes of
// its group, and the children of this process but those of `before` (sorted:
// orphans of the child's that came to it as their subreaper), round after
// round, as a process that ends hands its own children on to this one,
// until a round finds none, or `until` has passed; each round waits for one
// of those killed (kWatchedAtOnce at most) to end. Reaps them. Takes no
// memory.
Leftovers EndLeftProcesses(pid_t child, std::span<const pid_t> before,
                           std::chrono::steady_clock::time_point until) noexcept;

// Where the children could not be listed, whether this process has a child
// at all, the child reaped: where it has none, nothing is left, and
// `leftovers` says so; where it has one, and had none `before`, the child
// left it.
void LookForAnyChild(Leftovers& leftovers, std::span<const pid_t> before) noexcept;

}  // namespace ddhost
