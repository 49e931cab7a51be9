// Job control of a trial (tools/io/supervised_child.h), which the supervisor
// passes on to the library's process group as a shell to a job. The library's
// process runs in a session of its own, with no terminal, so only the
// supervisor stops it: a stop of job control that would stop the supervisor
// (SIGTSTP, SIGTTIN, SIGTTOU: a terminal's Ctrl-Z, or sent to the supervisor or
// its job) stops the library's group first, by an order to the first process
// (tools/io/trial_orders.h), then the supervisor by the same signal, so that
// its shell sees it stopped as without a trial; once the supervisor is
// continued (fg, bg), it continues the group. The time between, as the
// supervisor measures it (JobStops), is not the trial's: its wall time is that
// much longer, however long. Nothing that the library does stretches it.
#pragma once

#include <chrono>

#include "tools/io/trial_orders.h"

namespace ddhost {

// How long a process was stopped by job control, as it measures it itself:
// from just before it stops to just after it is continued. Stops add up; a
// stop still open counts up to the time asked about.
class JobStops {
 public:
  using Clock = std::chrono::steady_clock;

  // A stop begins at `at`, where none is open.
  void Begin(Clock::time_point at) noexcept {
    if (!open_) since_ = at;
    open_ = true;
  }
  // The stop open ends at `at`; nothing where none is.
  void End(Clock::time_point at) noexcept {
    if (open_ && at > since_) ended_ += at - since_;
    open_ = false;
  }
  // The time of the stops that ended, and of the one open up to `now`.
  Clock::duration Total(Clock::time_point now) const noexcept {
    return ended_ + (open_ && now > since_ ? now - since_ : Clock::duration::zero());
  }

 private:
  Clock::duration ended_{};
  Clock::time_point since_{};
  bool open_ = false;
};

class TrialJobControl {
 public:
  explicit TrialJobControl(TrialOrders& orders) noexcept : orders_(orders) {}

  // Passes the stop `signal` on, as told above: returns once this process is
  // continued, or at once where the system discards the stop (orphaned group).
  void PassOnStop(int signal) noexcept;

  // How long the trial was stopped with this process.
  JobStops::Clock::duration StoppedFor() const noexcept { return stops_.Total(JobStops::Clock::now()); }

 private:
  TrialOrders& orders_;
  JobStops stops_;
};

}  // namespace ddhost
