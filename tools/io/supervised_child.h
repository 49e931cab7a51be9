// Runs a function in a child process that this process supervises, so that
// what the function does to its process, or starts, cannot harm this one:
// its standard output and standard error and a pipe for its report are read
// capped (tools/io/capped_pipes.h), the wait for it has bounds
// (tools/io/first_process_watch.h), and every process that it starts is
// ended: the function runs in a process of its own (tools/io/body_process.h),
// whose parent is the trial's first process (tools/io/pid_namespace.h). A run
// signal that would end this process meanwhile ends the child, and is handed
// back to the caller, who ends this process by it.
#pragma once

#include <functional>
#include <span>

#include "tools/io/child_outcome.h"

namespace ddhost {

// Runs `body` in a child, handed the write end of the report pipe and the
// descriptors `handed`, and waits for it to end, within `limits`.
//
// Every signal is held across the fork, and stays held in the child until the
// body's own work begins, so that none that comes meanwhile ends it or is lost.
// From the fork until it returns, this process may not be dumped
// (PR_SET_DUMPABLE, as ssh-agent does): a process of the library's that runs
// as the same user without CAP_SYS_PTRACE can neither read its memory nor copy
// its descriptors (ptrace, pidfd_getfd, /proc/PID/fd); it is dumpable at the
// fork, so that a debugger that follows the fork (gdb) may take its
// breakpoints out of the child, which runs nothing of the body before this
// process has given it the go (Order::kGo). The child, before `body`: closes
// this process's ends of the pipes, dies with this process (it takes a pidfd
// of it first, by which the first process follows it), takes the default
// action for the fault signals (kFaultSignals, tools/io/signals.h) and
// SIGXCPU, has the pipes as its standard output and standard error, drops what
// this process left in the C library's buffer of standard output, leaves no
// core file by any way (LeaveNoCoreFile), and becomes the first process
// (BecomeFirstProcess), which starts the body's process. That process takes
// the limit of processor time (the soft limit, SIGKILL a second later or at
// the hard limit that this process had, whichever comes first), takes back the
// signal mask that this process had before, with the fault signals and SIGXCPU
// let through, runs `body`, and ends with _exit(0) where it returns: nothing
// that the process registered for its exit runs (a sanitizer's leak check
// among it, which takes seconds).
//
// During the wait, the run signals (RunSignalNumbers) that would end this
// process, and the stops of job control that would stop it, are held in the
// calling thread (tools/io/trial_signals.h); a stop is passed on to the trial
// (tools/io/trial_job_control.h); a run signal ends the wait as the wall time
// does, and is handed back (RunSignalCame) for the caller to end this process
// by; a stop that came with it is dropped. This process is no subreaper: what
// its other children leave never comes to it, and nothing but the first
// process and a clone that did not become it is signalled.
ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits,
                       std::span<const int> handed = {});

}  // namespace ddhost
