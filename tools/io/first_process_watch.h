// The supervisor's wait for a trial's first process (tools/io/pid_namespace.h),
// on descriptors alone: it ends when the first process reports (its word on
// the orders' channel, tools/io/trial_orders.h, and its report in memory), or
// ends, whichever thread takes its SIGCHLD. Its end after a report is waited
// for kReportLimit at most: the system's teardown of a namespace is no part
// of the trial; but where the report tells that the body left processes in
// its namespace, which that end ends. The body's process must start within
// kSetupLimit, else nothing of the body ran (NotSupervised::kNoSetUp); then
// the wall time runs from its start; each is longer by the time that job
// control stopped the trial with the supervisor
// (tools/io/trial_job_control.h). At the wall time or a run signal, the first
// process is asked to end the body (Order::kEnd) and given every bound that
// it may still use (kKilledBodyLimit, kEndingLimit and kReportLimit, longer
// while it tells that it ends what the body left); one
// that has not reported or ended then, or is seen stopped before (SIGSTOP,
// which holds off its report), is killed, and kReportLimit more is given to
// its end. The body's end, its number and what it left are those that the
// first process reported; where it ended without a report, what it started
// may still run (Leftovers::watched), but where it had a namespace, which
// ended with it. A process that the child cloned and did not hand on to is
// ended and reaped.
#pragma once

#include <sys/types.h>

#include "tools/io/capped_pipes.h"
#include "tools/io/child_outcome.h"
#include "tools/io/pid_namespace.h"
#include "tools/io/trial_job_control.h"
#include "tools/io/trial_orders.h"
#include "tools/io/trial_signals.h"

namespace ddhost {

// What the wait watches: the child that the supervisor forked (`child`),
// what it writes, the limits in force (`hard`: whether the limit of
// processor time in force is the hard one), the signals held for the wait,
// the orders to the first process, the trial's job control and its first
// process's report.
struct WatchedTrial {
  pid_t child;
  CappedPipes& pipes;
  ChildLimits limits;
  const TrialSignals& signals;
  TrialOrders& orders;
  TrialJobControl& jobs;
  FirstProcessReport& report;
  bool hard;
};

// Waits for the trial to end, as told above, and tells how it ended; a run
// signal that came is left pending for the caller.
ChildOutcome Watch(const WatchedTrial& trial) noexcept;

}  // namespace ddhost
