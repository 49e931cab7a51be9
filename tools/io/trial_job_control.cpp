#include "tools/io/trial_job_control.h"

#include <pthread.h>

#include <csignal>

namespace ddhost {

namespace {

// Stops this process by `signal`, with its default action, as where it had
// come unheld; returns once it is continued, or at once where the system
// discards the stop.
void StopThisProcess(int signal) noexcept {
  sigset_t only;
  sigset_t before;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
  ::raise(signal);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void TrialJobControl::PassOnStop(int signal) noexcept {
  orders_.Give(Order::kStop);
  stops_.Begin(JobStops::Clock::now());
  StopThisProcess(signal);
  stops_.End(JobStops::Clock::now());
  orders_.Give(Order::kContinue);
}

}  // namespace ddhost
