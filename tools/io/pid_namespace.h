// The first process of a supervised child (tools/io/supervised_child.h): a
// small process of this program's own, which never runs the body's code, the
// parent of the body's process, and the one source of what the supervisor is
// told of the body's end.
//
// It is made in a PID namespace of its own where one can be had, in the clone
// itself (CLONE_NEWPID, with CLONE_NEWNS for its own /proc, and, where the
// user may not make them alone, CLONE_NEWUSER, in which the user and group are
// mapped to themselves), as bubblewrap's is: no process is ever half in a
// namespace. Which of them can be had, a throwaway process finds first (by
// unshare, tools/io/namespace_probe.h), and the clone asks only for those:
// under valgrind, a clone that fails leaves every signal blocked for good in
// the process that made it. A user namespace is had only where the body's
// process can drop there the capabilities that it holds in it
// (tools/io/body_process.h). The child that the supervisor forked clones it,
// as the supervisor's own child (CLONE_PARENT), and ends, handing on to it: a
// clone that bypasses the C library's fork has a copy of another thread's
// locks as they were, which the forked child, of one thread, has not. It
// mounts the namespace's own /proc, so that a number that a process takes for
// its own names it there too (a sanitizer's runtime among its readers). Where
// the namespace is refused (to the throwaway process or, after all, to the
// clone), where a step of capabilities is refused in the user namespace, or
// where the throwaway process does not answer in time, no process is cloned;
// where it cannot be made whole (its maps or its /proc refused, as in a
// container that masks /proc), the clone ends before anything of the body has
// run; either way the first process is the child that the supervisor forked,
// with no namespace, the child subreaper of the body's process alone
// (PR_SET_CHILD_SUBREAPER), to which every process that the body starts, and
// only those, comes however it leaves its group and session.
//
// It holds every signal from before it is made, and takes them in its wait
// alone: one that came while it was made would else be dropped (a namespace's
// first process ignores every signal that it has no handler for) or end it.
// It leads a session of its own, with no terminal, and starts the body's
// process in a process group of its own there, so that no terminal reaches
// the library's processes or this one, and nothing that they do to their
// group reaches this process or the supervisor's group, while a stop that they
// send their group stops it. It obeys the supervisor's orders alone
// (tools/io/trial_orders.h), taking them first, and a bounded share of
// signals at a time: it stops and continues the body's process group, and
// ends the body; it forwards to the body's process every other signal that a
// process sends it but those of job control (a stop of job control is the
// supervisor's to pass on), follows the body's stops
// (FirstProcessReport::stopped_by), and reaps every process that comes to it.
// It follows the supervisor itself, by a pidfd taken before the hand-on, which
// no copy of a channel's end can hold off (where the system gives none, it
// dies with the supervisor). Once the body's process has ended, by itself or
// killed (SIGKILL) at the supervisor's order or end (waited for
// kKilledBodyLimit at most then), it ends what the body left: in a namespace,
// its own end ends every process of it; without one, it ends its children
// round after round (tools/io/leftover_processes.h), as long as they keep
// ending, and where the body ended by itself, until the wall time. Then it
// reports, in memory that it shares with the supervisor (FirstProcessReport),
// tells the supervisor so, and ends with kReportedCode. Its wait for the
// body's end has no bound of its own until then: the supervisor's orders and
// kill bound it. Nothing is checked in the namespace: what the body is handed
// was checked before.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>

#include "tools/io/body_process.h"
#include "tools/io/trial_orders.h"

namespace ddhost {

// How long ending the processes that the body left may take past the last
// that ended (where it ended by itself, the wall time too): a killed process
// ends at once, unless the kernel holds it in a wait of its own (a file
// system that does not answer); the system reaps it when the first process
// ends.
inline constexpr std::chrono::milliseconds kEndingLimit{1000};

// How long the body's process, killed as the supervisor asked, is waited
// for at most before what it left is ended: its end is told to its parent
// only once a tracer that holds it (a process of the library's, with
// ptrace) has let it go, which ending what it left makes it do.
inline constexpr std::chrono::milliseconds kKilledBodyLimit{kEndingLimit / 4};

// What the first process tells the supervisor; the body's process does not
// have it.
struct FirstProcessReport {
  enum State : int { kNotStarted, kStarted, kEnded };
  State state = kNotStarted;  // of the body's process
  // The first process, where the child that the supervisor started cloned
  // it into a namespace, as the supervisor's own child (CLONE_PARENT), and
  // ended with kHandedOnCode.
  pid_t handed_to = 0;
  // The process that the child cloned, written by the kernel as the clone
  // is made: the supervisor's child, which it ends and reaps where it is not
  // the first process (its namespace could not be made whole, or the child
  // ended before it handed on).
  pid_t cloned = 0;
  bool in_namespace = false;
  int start_error = 0;      // why the body's process could not start, or hold only its own (kNoBodyCode)
  pid_t body = 0;           // its number, as it knows itself
  int status = 0;           // its wait status, once it has ended
  rusage used{};            // its processor time, and that of the children it reaped
  bool on_request = false;  // it was killed at the supervisor's request
  bool left = false;        // a process of its outlived it
  bool listed = true;       // as Leftovers tells
  std::size_t alive = 0;    // as Leftovers tells
  // The signal that held the body's process stopped as it was asked to
  // end (the library stopped it, or its group), 0 where none did; a stop
  // of job control that the supervisor passed on is none.
  int stopped_by = 0;
};

// The codes that the supervisor's child ends with: it handed on to the first
// process in a namespace (FirstProcessReport::handed_to); the first process
// reported, or could not start the body's process
// (FirstProcessReport::start_error).
inline constexpr int kReportedCode = 0;
inline constexpr int kHandedOnCode = 3;
inline constexpr int kNoBodyCode = 5;

// A FirstProcessReport in memory shared with the processes started after it
// is made, for its life; none (nullptr) where no such memory can be had.
class SharedFirstProcessReport {
 public:
  SharedFirstProcessReport() noexcept;
  SharedFirstProcessReport(const SharedFirstProcessReport&) = delete;
  SharedFirstProcessReport& operator=(const SharedFirstProcessReport&) = delete;
  ~SharedFirstProcessReport();
  FirstProcessReport* get() const noexcept { return report_; }

 private:
  FirstProcessReport* report_;
};

// In the child that the supervisor started, before the body, with every
// signal held (the supervisor holds them all across its fork, and they stay
// held in the first process, whose waits take them): becomes the first
// process, as told above; `orders`: its ends of the supervisor's orders
// (tools/io/trial_orders.h); `supervisor`: a pidfd of the supervisor, -1
// where the system gave none; `wall`: the wall time, from the body's start;
// `holdings`: what the body's process is to hold (tools/io/body_process.h:
// it drops its capabilities only in a user namespace made for the trial),
// where it cannot, it runs nothing of the body, and the first process ends
// with kNoBodyCode. Returns in the body's process, every signal still held;
// the first process ends by _exit.
void BecomeFirstProcess(FirstProcessReport* report, OrderEnds orders, int supervisor, std::chrono::milliseconds wall,
                        const BodyHoldings& holdings) noexcept;

}  // namespace ddhost
