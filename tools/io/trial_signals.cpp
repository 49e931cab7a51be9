/*
 * Holds a chosen set of signals for the object's life and takes them one by one while they are
 * pending. The constructor saves the mask, sorts out which signals qualify, blocks them and opens
 * a descriptor that shows when one waits; the destructor puts the mask back. Signals are taken
 * with sigtimedwait, not by reading the descriptor. The mask is the calling thread's, so the
 * object must end on the thread that made it.
 */
#include "tools/io/trial_signals.h"

#include <pthread.h>
#include <sys/signalfd.h>

#include <algorithm>

#include "tools/io/signals.h"

namespace ddhost {

namespace {

// Whether the signal acts by its default action on this process, and is
// not held by `mask`.
bool ActsByDefault(int signal, const sigset_t& mask) noexcept {
  struct sigaction action {};
  // A signal that is ignored or has a handler fails this test, and so is left as it was.
  return ::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL && sigismember(&mask, signal) == 0;
}

// Takes the signal where it is pending, so that it no longer is.
void TakePending(int signal) noexcept {
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // A zero timeout makes this a look, not a wait, should the signal no longer be pending.
  const timespec now{};
  ::sigtimedwait(&only, nullptr, &now);
}

}  // namespace

bool IsJobStop(int signal) noexcept { return std::ranges::find(kJobStops, signal) != kJobStops.end(); }

TrialSignals::TrialSignals() noexcept {
  ::pthread_sigmask(SIG_BLOCK, nullptr, &outside_);
  sigemptyset(&ending_);
  sigemptyset(&stopping_);
  for (const int signal : RunSignalNumbers()) {
    if (ActsByDefault(signal, outside_)) sigaddset(&ending_, signal);
  }
  for (const int signal : kJobStops) {
    if (ActsByDefault(signal, outside_)) sigaddset(&stopping_, signal);
  }
  sigset_t held = ending_;
  for (const int signal : kJobStops) {
    if (sigismember(&stopping_, signal) == 1) sigaddset(&held, signal);
  }
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  // Made after the block, so a signal that came in between is already pending and makes the
  // descriptor ready at once.
  pending_fd_ = hart::Opened(::signalfd(-1, &held, SFD_CLOEXEC | SFD_NONBLOCK));
}

TrialSignals::~TrialSignals() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }

bool TrialSignals::Ends(int signal) const noexcept { return sigismember(&ending_, signal) == 1; }

bool TrialSignals::Stops(int signal) const noexcept { return sigismember(&stopping_, signal) == 1; }

int TrialSignals::FirstPending() const noexcept {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (const int signal : RunSignalNumbers()) {
    // The pending set may also hold signals that were blocked before the constructor ran; Ends()
    // leaves those out.
    if (Ends(signal) && sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

int TrialSignals::Take() const noexcept {
  const int signal = FirstPending();
  if (signal != 0) TakePending(signal);
  return signal;
}

int TrialSignals::TakeStop() const noexcept {
  sigset_t pending;
  if (::sigpending(&pending) != 0) return 0;
  for (const int signal : kJobStops) {
    // One stop a call: with SIGTSTP and SIGTTIN both pending, SIGTSTP is returned first and
    // SIGTTIN stays for the next.
    if (Stops(signal) && sigismember(&pending, signal) == 1) {
      TakePending(signal);
      return signal;
    }
  }
  return 0;
}

}  // namespace ddhost
