// The supervisor's wait for a trial's first process (tools/io/pid_namespace.h),
// as tools/io/supervised_child.h tells it: within kSetupLimit for the body's
// start, then the wall time, each longer by the time that job control
// stopped the trial with the supervisor (tools/io/trial_job_control.h), and
// until a run signal comes; then the order to end, the kill at the bound of
// that or once the first process is seen stopped, and the outcome, as the
// first process reported it.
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
