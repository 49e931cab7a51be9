// The processes that a body leaves behind when it ends, where it has no PID
// namespace of its own: once the body has ended, each is a child, or the
// descendant of one, of the trial's first process, their child subreaper
// (tools/io/pid_namespace.h). They are found in its own lists of children
// (/proc/self/task/TID/children), never by a look through all of /proc, so that
// the cost is the body's own, whatever else runs on the machine; ended and
// reaped within a bound, waiting on their pidfds (tools/io/pidfd_wait.h). Where
// it has no child left, none is left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace ddhost {

// A parent that ignores SIGCHLD hands that on through exec, and a child of
// a process that ignores it (or asks for no zombies, SA_NOCLDWAIT) is reaped
// as it ends, so that no wait finds it: SIGCHLD is set back to its default
// then, for good (no child of this process needs it ignored).
void KeepChildrenToWaitFor();

// What ending a body's leftovers came to.
struct Leftovers {
  bool found = false;  // it left a process
  // Whether this process's children could be listed: where they cannot (a
  // kernel without CONFIG_PROC_CHILDREN, a /proc that refuses the read),
  // any number of processes may still run.
  bool listed = true;
  // How many were still alive at the last look, killed but not seen to end
  // by the bound: they, and what they started, may still run.
  std::size_t alive = 0;
  // Whether the process that ended them told what it found: where it was
  // lost, without a namespace that ended with it, any may still run.
  bool watched = true;
  bool AllEnded() const noexcept { return listed && watched && alive == 0; }
};

// Once the body has ended, ends and reaps this process's children round after
// round, as one that ends hands its own children on to this one, until a round
// finds none, or `until` has passed and a round reaped none, nor saw one of
// those that it killed (kWatchedAtOnce watched at most) end within `grace`:
// ending them takes as long as they keep ending, however busy the machine,
// and no longer. Tells each kill on `told` (Told::kEnding, tools/io/trial_orders.h),
// so that the supervisor waits as long. Takes no memory.
Leftovers EndChildren(std::chrono::steady_clock::time_point until, std::chrono::milliseconds grace, int told) noexcept;

// Where the children could not be listed: whether this process has any child;
// if none, nothing is left, as `leftovers` then says; if one, the body left it.
void LookForAnyChild(Leftovers& leftovers) noexcept;

}  // namespace ddhost
