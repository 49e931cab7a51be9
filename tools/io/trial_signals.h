// The signals that a supervisor (tools/io/supervised_child.h) takes itself
// while it waits for a trial: the run signals (RunSignalNumbers) that would end
// this process, and the stops of job control (kJobStops) that would stop it,
// each where it is at its default action and not held as the wait begins. They
// are held for the wait, and a descriptor is ready while one is pending: a run
// signal ends the wait, a stop is passed on to the trial
// (tools/io/trial_job_control.h). Then the mask is given back as it was, so
// that one that comes once the trial is over acts on this process as usual.
#pragma once

#include <signal.h>

#include <array>

#include "host/fd.h"

namespace ddhost {

// The stops of job control: a terminal's Ctrl-Z, and its stop of a
// background group that reads from it or sets it.
inline constexpr std::array<int, 3> kJobStops{SIGTSTP, SIGTTIN, SIGTTOU};
bool IsJobStop(int signal) noexcept;

class TrialSignals {
 public:
  TrialSignals() noexcept;
  TrialSignals(const TrialSignals&) = delete;
  TrialSignals& operator=(const TrialSignals&) = delete;
  ~TrialSignals();

  // Whether the run signal would end this process, as the wait began.
  bool Ends(int signal) const noexcept;
  // Whether the stop of job control would stop this process, likewise.
  bool Stops(int signal) const noexcept;

  // The first pending run signal, in the order of RunSignalNumbers, or 0.
  int FirstPending() const noexcept;
  // Takes the first pending one, so that it no longer is: its number, or 0.
  int Take() const noexcept;
  // Takes a stop of job control that is pending: its number, or 0.
  int TakeStop() const noexcept;
  // Takes every stop of job control that is pending, passing none on.
  void DropStops() const noexcept {
    while (TakeStop() != 0) {
    }
  }

  // Ready while one of them is pending; an error where the system gave none
  // (then a wait looks again, tools/io/pidfd_wait.h).
  const hart::UniqueFd& pending_fd() const noexcept { return pending_fd_; }
  // The mask as the wait began.
  const sigset_t& outside() const noexcept { return outside_; }

 private:
  sigset_t outside_;
  sigset_t ending_;
  sigset_t stopping_;
  hart::UniqueFd pending_fd_;
};

}  // namespace ddhost
