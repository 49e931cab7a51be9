// Job control of a trial (tools/io/supervised_child.h), as the supervisor
// passes it on to the library's process group, as a shell passes it to a
// job. The library's process runs in a session of its own, with no
// terminal, so only the supervisor stops it: a stop of job control that
// would stop the supervisor (SIGTSTP, SIGTTIN, SIGTTOU: a terminal's Ctrl-Z,
// or sent to the supervisor or its job) stops the library's group first,
// by an order to the first process (tools/io/trial_orders.h), then the
// supervisor by the same signal, so that its shell sees it stopped as it
// would without a trial; once the supervisor is continued (fg, bg), it
// continues the group. The time between the two, as the supervisor measures
// it (JobStops), is not the trial's: its wall time is that much longer,
// however long. Nothing that the library does stretches it.
#pragma once

#include "tools/io/job_stops.h"
#include "tools/io/trial_orders.h"

namespace ddhost {

class TrialJobControl {
 public:
  explicit TrialJobControl(TrialOrders& orders) noexcept : orders_(orders) {}

  // Passes the stop `signal` on, as told above: returns once this process
  // has been continued, or at once where the system discards the stop (an
  // orphaned process group).
  void PassOnStop(int signal) noexcept;

  // How long the trial was stopped with this process.
  JobStops::Clock::duration StoppedFor() const noexcept { return stops_.Total(JobStops::Clock::now()); }

 private:
  TrialOrders& orders_;
  JobStops stops_;
};

}  // namespace ddhost
