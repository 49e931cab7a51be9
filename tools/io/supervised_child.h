// Runs a function in a child process that this process supervises, so that
// what the function does to its process, or starts, cannot harm this one:
// the child dies with this process, its standard output and standard error
// and a pipe for its report are read capped (tools/io/capped_pipes.h), the
// wait for it has a bound, and every process that it starts is ended: the
// function runs in a process of its
// own, whose parent is the trial's first process (tools/io/pid_namespace.h),
// in a PID namespace of its own where one can be had, else that process's
// children subreaper, which ends what it leaves
// (tools/io/leftover_processes.h). A run signal that would end this process
// meanwhile ends the child, and is handed back to the caller, who ends this
// process by it.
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
// The child, before `body`: closes this process's ends of the pipes (so that no
// process that it starts holds them), dies with this process, takes the default
// action for the fault signals (kFaultSignals, tools/io/signals.h) and SIGXCPU,
// has the pipes as its standard output and standard error, drops what this
// process left in the C library's buffer of standard output, leaves no core
// file by any way (LeaveNoCoreFile), and becomes the first process
// (BecomeFirstProcess), which starts the body's process. The first process
// stays in this process's process group; the body's process leaves for a
// session of its own, with no terminal (tools/io/body_process.h), so that
// nothing that the body does to its group reaches this process or those around
// it, and no terminal reaches the body. The first process takes orders from
// this process alone (tools/io/trial_orders.h). This process passes job control
// on to the body's group as a shell passes it to a job
// (tools/io/trial_job_control.h): a stop of job control stops the group and
// this process together, for a time that the wall time does not count, however
// long, and continues both. The body's process holds only the descriptors 0, 1,
// 2, the report's and `handed`, and no capability that this process lacks
// (tools/io/body_process.h), takes the limit of processor time (the soft limit,
// SIGKILL a second later or at the hard limit that this process had, whichever
// comes first), takes back the signal mask that this process had before, with
// the fault signals and SIGXCPU let through, runs `body`, and ends with
// _exit(0) where it returns: nothing that the process registered for its exit
// runs (a sanitizer's leak check among it, which takes seconds).
//
// During the wait, the run signals (RunSignalNumbers) that would end this
// process, those at their default action that are not held, are held in the
// calling thread; one that comes ends the wait as the wall time does, and is
// handed back (RunSignalCame) for the caller to end this process by (in a
// process of more threads, one that another thread takes ends the process, and
// the child with it). The wait, on descriptors alone, ends when the first
// process ends, whichever thread takes its SIGCHLD (not when the last process
// that holds its pipes closes them), or at the wall time or such a signal,
// where the first process is asked to end the body and what it left
// (Order::kEnd), until the wall time and kEndingLimit at least, and
// kReportLimit more for its report; one that has not ended then, or is seen
// stopped before (SIGSTOP, which holds off its report), is killed (SIGKILL),
// and kReportLimit more is given to its end. The body's end, its number and
// what it left are those that the first process reported; where it ended
// without a report, what it started may still run (Leftovers::watched), but
// where it had a namespace, which ended with it. A process that the child
// cloned and did not hand on to is ended and reaped. This process is no
// subreaper: what its other children leave never comes to it, and nothing but
// the first process and that clone is signalled.
ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits,
                       std::span<const int> handed = {});

}  // namespace ddhost
