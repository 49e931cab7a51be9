#include "tools/io/first_process_watch.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "host/fd.h"
#include "tools/io/deadline.h"
#include "tools/io/pidfd_wait.h"

namespace ddhost {

namespace {

using Clock = std::chrono::steady_clock;

// Whether the body, which ended by `status` after `used` of processor time,
// ended at its limit: by SIGXCPU at the soft limit, or, where the hard one is
// in force (`hard`: this process's soft limit equalled its hard one), by
// SIGKILL at it with no SIGXCPU before; either with half of it used at least:
// the kernel holds a process to its limit by the ticks charged to it, which on
// a busy machine run ahead of the time it used, as the wait tells it, by more
// than a tick. Elsewhere SIGKILL comes a second after the soft limit; one
// before was raised or sent by another (the library, the OOM killer, kill -9).
bool AtProcessorLimit(int status, const rusage& used, std::chrono::seconds limit, bool hard) {
  if (!WIFSIGNALED(status)) return false;
  const auto spent = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
  if (WTERMSIG(status) == SIGXCPU) return spent * 2 >= limit;
  return WTERMSIG(status) == SIGKILL && (hard ? spent * 2 >= limit : spent >= limit);
}

// How the body, reaped with `status` after `used` of processor time, ended.
ChildEnd EndOf(int status, const rusage& used, std::chrono::seconds processor, bool hard) {
  if (AtProcessorLimit(status, used, processor, hard)) return OutOfProcessorTime{};
  if (WIFSIGNALED(status)) return Crashed{WTERMSIG(status)};
  return Exited{WEXITSTATUS(status)};
}

// The first process, which this process waits for: the child that it started,
// or the one the child handed on to (kHandedOnCode, as its reaping tells).
class FirstProcess {
 public:
  FirstProcess(pid_t child, const FirstProcessReport& report)
      : child_(child), pid_(child), ending_(OpenPidfd(child)), report_(report) {}
  pid_t pid() const noexcept { return pid_; }
  const hart::UniqueFd& ending() const noexcept { return ending_; }

  // Whether it ended (reaped only where the child ended without handing on).
  bool HasEnded() noexcept {
    while (ddhost::HasEnded(pid_)) {
      if (pid_ != child_ || !HandedOn()) return true;
    }
    return false;
  }

  // Kills it; where the child hands on to another first process after
  // that, that one is killed too, as it is handed on.
  void Kill() noexcept {
    killed_ = true;
    ::kill(pid_, SIGKILL);
  }

  // Whether it is stopped (SIGSTOP; not a tracer's stop, which only its wait
  // tells), by a wait of its parent's that leaves it to be told again.
  bool IsStopped() const noexcept {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
  }

  // Reaps it, where it has ended: its number, 0 where it has not, -1 where
  // it cannot be waited for (errno tells why).
  pid_t Reap(int& status, rusage& used) noexcept {
    if (reaped_) {
      status = status_;
      return pid_;
    }
    pid_t reaped = -1;
    while ((reaped = ::wait4(pid_, &status, WNOHANG, &used)) < 0 && errno == EINTR) {
    }
    return reaped;
  }

 private:
  // Reaps the child that has ended; where it handed on, the first process
  // is the one that it handed to.
  bool HandedOn() noexcept {
    rusage used{};
    if (::wait4(child_, &status_, WNOHANG, &used) != child_) return false;
    reaped_ = true;
    if (!WIFEXITED(status_) || WEXITSTATUS(status_) != kHandedOnCode || report_.handed_to <= 0) return false;
    reaped_ = false;
    pid_ = report_.handed_to;
    ending_ = OpenPidfd(pid_);
    if (killed_) ::kill(pid_, SIGKILL);
    return true;
  }

  const pid_t child_;
  pid_t pid_;
  hart::UniqueFd ending_;
  const FirstProcessReport& report_;
  bool reaped_ = false;
  int status_ = 0;
  bool killed_ = false;
};

// Ends and reaps the process that the child cloned (`cloned`) where it is
// not the first process: its namespace could not be made whole, and it
// ended at once, or the child ended otherwise than by handing on to it
// (killed by another). Its SIGKILL, as its namespace's first process, ends
// every process of that namespace. Whether none such is left by `until`.
bool EndStrayClone(pid_t cloned, pid_t first, Clock::time_point until) noexcept {
  if (cloned <= 0 || cloned == first) return true;
  ::kill(cloned, SIGKILL);
  const hart::UniqueFd ending = OpenPidfd(cloned);
  while (!HasEnded(cloned) && MillisecondsLeft(until) > 0) WaitForAnEnd({&ending, 1}, until);
  return ::waitpid(cloned, nullptr, WNOHANG) == cloned;
}

// Where the first process ended or was killed before it reported, with the
// body's process started and no namespace to end with it: kills the library's
// process group, which the first process made and would have ended, so that
// what the library started and did not move out of it (the process that stopped
// or held the first process among them) does not outlive this process. A
// group's number is no other group's while a process of it is left.
void EndGroupOfALostTrial(const FirstProcessReport& report) noexcept {
  if (report.state == FirstProcessReport::kStarted && !report.in_namespace && report.body > 0) {
    ::kill(-report.body, SIGKILL);
  }
}

// How often a first process asked to end is looked at, whether it is stopped.
constexpr std::chrono::milliseconds kLookForAStop{50};

}  // namespace

ChildOutcome Watch(const WatchedTrial& trial) noexcept {
  CappedPipes& pipes = trial.pipes;
  const ChildLimits limits = trial.limits;
  const TrialSignals& signals = trial.signals;
  TrialJobControl& jobs = trial.jobs;
  TrialOrders& orders = trial.orders;
  FirstProcessReport& report = trial.report;
  FirstProcess first(trial.child, report);
  const std::array<const hart::UniqueFd*, 2> waited{&first.ending(), &signals.pending_fd()};
  const Clock::time_point began = Clock::now();
  Clock::time_point started{};
  const auto bound = [&] {
    if (started == Clock::time_point{} && orders.started()) started = Clock::now();
    return (started == Clock::time_point{} ? began + kSetupLimit : started + limits.wall) + jobs.StoppedFor();
  };
  const auto reported = [&] {
    return orders.reported() &&
           std::atomic_ref(report.state).load(std::memory_order_acquire) == FirstProcessReport::kEnded;
  };
  // Whether it reported, and left nothing for its own end to end.
  const auto over = [&] {
    orders.Hear();
    return reported() && !(report.in_namespace && report.left);
  };
  // Whether a run signal came; else passes on the job control stops that came.
  const auto signal_came = [&] {
    if (signals.FirstPending() != 0) return true;
    while (const int stop = signals.TakeStop()) jobs.PassOnStop(stop);
    return signals.FirstPending() != 0;
  };
  // Whether it reported or ended by `until_of` (and no signal came, where
  // `signals_too`; and it was not seen stopped, where `asked`: it cannot report
  // then, and is looked at every kLookForAStop: a stop readies no descriptor).
  const auto ended_by = [&](const auto& until_of, bool signals_too, bool asked) {
    while (!over() && !first.HasEnded()) {
      if ((signals_too && signal_came()) || MillisecondsLeft(until_of()) == 0) return false;
      if (asked && first.IsStopped()) return false;
      const int ms = MillisecondsToWait(waited, until_of());
      pipes.WaitAndRead(asked ? std::min(ms, static_cast<int>(kLookForAStop.count())) : ms,
                        {first.ending().get(), signals_too ? signals.pending_fd().get() : -1, orders.told_fd()});
    }
    return true;
  };
  const bool ended = ended_by(bound, true, false);
  const bool set_up = orders.started();
  // Every bound that the first process may still use once asked, later while
  // it tells that it ends what the body left.
  auto until = Clock::now() + kKilledBodyLimit + kEndingLimit + kReportLimit;
  const auto fixed_until = [&] { return std::max(until, orders.ending() + kEndingLimit + kReportLimit); };
  // Killed, not ended when asked (by the bound, or seen stopped); stopped then.
  bool silent = false;
  bool stopped = false;
  if (!ended) {
    orders.Give(Order::kEnd);
    if (!ended_by(fixed_until, false, true)) {
      silent = true;
      stopped = first.IsStopped();
      first.Kill();
      until = Clock::now() + kReportLimit;
      ended_by(fixed_until, false, false);
    }
  }
  // The end that follows a report: the system's teardown, not the trial's.
  const auto torn_down = std::min(until, Clock::now() + kReportLimit);
  while (!first.HasEnded() && MillisecondsLeft(torn_down) > 0) {
    pipes.WaitAndRead(MillisecondsToWait(waited, torn_down), {first.ending().get(), -1, -1});
  }
  const bool clone_ended = EndStrayClone(report.cloned, first.pid(), until);
  EndGroupOfALostTrial(report);
  ChildOutcome outcome;
  outcome.limits = limits;
  outcome.body = report.body;
  int status = 0;
  rusage used{};
  const pid_t reaped = first.HasEnded() ? first.Reap(status, used) : 0;
  const bool exited = reaped == first.pid() && WIFEXITED(status);
  if (reported()) {
    outcome.leftovers.found = report.left;
    outcome.leftovers.listed = report.listed;
    // In a namespace, what is left runs until the first process's end.
    outcome.leftovers.alive = report.in_namespace && report.left && !first.HasEnded() ? 1 : report.alive;
    if (!ended && report.on_request) {
      outcome.end = report.stopped_by != 0 ? ChildEnd{Stopped{report.stopped_by}} : ChildEnd{OutOfTime{}};
    } else {
      outcome.end = EndOf(report.status, report.used, limits.processor, trial.hard);
    }
  } else if (reaped < 0) {
    outcome.end = NotSupervised{NotSupervised::kNoWait, errno};
  } else if (exited && WEXITSTATUS(status) == kNoBodyCode) {
    outcome.end = NotSupervised{NotSupervised::kNoStart, report.start_error};
  } else {
    // Lost before it told: what the body started ended with it only where
    // it had a namespace, and has ended.
    outcome.leftovers.watched = reaped == first.pid() && report.in_namespace && clone_ended;
    outcome.end = FirstProcessLost{status, silent, stopped};
  }
  // The trial was not set up within its bound: nothing of the body ran.
  if (!ended && !set_up) outcome.end = NotSupervised{NotSupervised::kNoSetUp, 0};
  // All that the child, and the processes it left before they ended, wrote is
  // in its pipes now: read once at least, however long ending them took.
  while (pipes.WaitAndRead(0) && MillisecondsLeft(until) > 0) {
  }
  return outcome;
}

}  // namespace ddhost
