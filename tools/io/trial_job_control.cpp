#include "tools/io/trial_job_control.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "tools/io/deadline.h"

namespace ddhost {

namespace {

// How long a command's acknowledgement is waited for: the first process
// obeys at once, unless it is stopped or gone.
constexpr std::chrono::milliseconds kCommandLimit{500};

// Whether this process's group has the terminal in front.
bool InFront(int terminal) noexcept { return terminal >= 0 && ::tcgetpgrp(terminal) == ::getpgrp(); }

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

TrialJobControl::TrialJobControl() noexcept
    : terminal_(hart::Opened(::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))),
      in_front_(InFront(terminal_.get())),
      given_(in_front_) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    doorbell_.reset(ends[0]);
    ring_.reset(ends[1]);
  }
}

TrialJobControl::~TrialJobControl() {
  if (!given_ || !terminal_) return;
  // Taken back only from a group that has ended: not from a shell that took
  // it meanwhile. SIGTTOU is held: a group in the background may take it.
  const pid_t front = ::tcgetpgrp(terminal_.get());
  if (front <= 0 || front == ::getpgrp() || ::kill(-front, 0) == 0 || errno != ESRCH) return;
  sigset_t only;
  sigset_t before;
  sigemptyset(&only);
  sigaddset(&only, SIGTTOU);
  ::pthread_sigmask(SIG_BLOCK, &only, &before);
  ::tcsetpgrp(terminal_.get(), ::getpgrp());
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

TrialGroupLink TrialJobControl::link() const noexcept {
  return {.terminal = terminal_.get(), .in_front = in_front_, .doorbell = ring_.get()};
}

void TrialJobControl::Read(int ms) noexcept {
  if (!doorbell_) return;
  pollfd ready{doorbell_.get(), POLLIN, 0};
  if (ms > 0 && ::poll(&ready, 1, ms) <= 0) return;
  unsigned char bytes[64];
  ssize_t n = 0;
  while ((n = ::read(doorbell_.get(), bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kCommandDone) {
        ++done_;
      } else if (relayed_count_ < relayed_.size()) {
        relayed_[relayed_count_++] = bytes[i];
      }
    }
  }
}

int TrialJobControl::TakeRelayed() noexcept {
  Read(0);
  if (relayed_count_ == 0) return 0;
  const int signal = relayed_[0];
  std::copy(relayed_.begin() + 1, relayed_.begin() + relayed_count_, relayed_.begin());
  --relayed_count_;
  return signal;
}

void TrialJobControl::Command(GroupCommand command, pid_t first) noexcept {
  sigval value{};
  value.sival_int = command;
  if (::sigqueue(first, GroupCommandSignal(), value) != 0 || !doorbell_) return;
  // The first process obeys in the order sent: one acknowledged late counts
  // for its own command.
  ++sent_;
  const auto until = JobStops::Clock::now() + kCommandLimit;
  while (done_ < sent_ && MillisecondsLeft(until) > 0) Read(MillisecondsLeft(until));
}

void TrialJobControl::PassOnStop(int signal, pid_t first) noexcept {
  Command(kStopGroup, first);
  stops_.Begin(JobStops::Clock::now());
  StopThisProcess(signal);
  stops_.End(JobStops::Clock::now());
  // The terminal's stops of the group that came before it was continued
  // were this one's.
  relayed_count_ = static_cast<std::size_t>(std::remove_if(relayed_.begin(), relayed_.begin() + relayed_count_,
                                                           [](int relayed) { return IsJobStop(relayed); }) -
                                            relayed_.begin());
  given_ = InFront(terminal_.get()) || given_;
  Command(InFront(terminal_.get()) ? kContinueGroupInFront : kContinueGroup, first);
}

}  // namespace ddhost
