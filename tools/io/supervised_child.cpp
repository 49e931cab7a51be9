#include "tools/io/supervised_child.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "host/fd.h"
#include "tools/io/body_process.h"
#include "tools/io/deadline.h"
#include "tools/io/leftover_processes.h"
#include "tools/io/pid_namespace.h"
#include "tools/io/pidfd_wait.h"
#include "tools/io/signals.h"

namespace ddhost {

namespace {

using Clock = std::chrono::steady_clock;

// The run signals (RunSignalNumbers) that would end this process as it is
// made, at their default action and not held, held for the life of the
// object, and a descriptor that is ready while one of them waits; then the
// signal mask as it was, so that one that comes once the child is over ends
// this process as usual.
class HeldEndingSignals {
 public:
  HeldEndingSignals() noexcept {
    ::pthread_sigmask(SIG_BLOCK, nullptr, &outside_);
    sigemptyset(&held_);
    for (const int signal : RunSignalNumbers()) {
      struct sigaction action {};
      if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_DFL &&
          sigismember(&outside_, signal) == 0) {
        sigaddset(&held_, signal);
      }
    }
    ::pthread_sigmask(SIG_BLOCK, &held_, nullptr);
    pending_fd_ = hart::Opened(::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK));
  }
  HeldEndingSignals(const HeldEndingSignals&) = delete;
  HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;
  ~HeldEndingSignals() { ::pthread_sigmask(SIG_SETMASK, &outside_, nullptr); }

  // The first of them, in the order of RunSignalNumbers, that is pending,
  // or 0.
  int FirstPending() const noexcept {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return 0;
    for (const int signal : RunSignalNumbers()) {
      if (sigismember(&held_, signal) == 1 && sigismember(&pending, signal) == 1) return signal;
    }
    return 0;
  }
  // Takes the first of them that is pending, so that it no longer is: its
  // number, or 0.
  int Take() const noexcept {
    const int signal = FirstPending();
    if (signal == 0) return 0;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    const timespec now{};
    ::sigtimedwait(&only, nullptr, &now);
    return signal;
  }
  // Ready while one of them is pending; an error where the system gave none
  // (then a wait looks again, tools/io/pidfd_wait.h).
  const hart::UniqueFd& pending_fd() const noexcept { return pending_fd_; }
  const sigset_t& outside() const noexcept { return outside_; }

 private:
  sigset_t outside_;
  sigset_t held_;
  hart::UniqueFd pending_fd_;
};

// Whether the body, which ended by `status` after `used` of processor
// time, ended at the limit of it: by SIGXCPU, or by SIGKILL at the limit.
// Where the limit in force is the hard one (`hard`: a soft limit that this
// process had equal to its hard one), SIGKILL comes at it with no SIGXCPU
// before, with half of it used at least: the kernel holds a process to its
// limit by the ticks that it was charged, which on a busy machine run ahead
// of the time that it used, as the wait tells it, by more than a tick.
// Elsewhere it comes a second after the soft limit, and one before the soft
// limit was sent by another (the OOM killer, a user's kill -9).
bool AtProcessorLimit(int status, const rusage& used, std::chrono::seconds limit, bool hard) {
  if (!WIFSIGNALED(status)) return false;
  if (WTERMSIG(status) == SIGXCPU) return true;
  const auto spent = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
  return WTERMSIG(status) == SIGKILL && (hard ? spent * 2 >= limit : spent >= limit);
}

// How the body, reaped with `status` after `used` of processor time, ended.
ChildEnd EndOf(int status, const rusage& used, std::chrono::seconds processor, bool hard) {
  if (AtProcessorLimit(status, used, processor, hard)) return OutOfProcessorTime{};
  if (WIFSIGNALED(status)) return Crashed{WTERMSIG(status)};
  return Exited{WEXITSTATUS(status)};
}

// The first process, which this process waits for: the child that it
// started, or the one that the child handed on to (kHandedOnCode), whose
// end the child's reaping tells.
class FirstProcess {
 public:
  FirstProcess(pid_t child, const FirstProcessReport& report)
      : child_(child), pid_(child), ending_(OpenPidfd(child)), report_(report) {}
  pid_t pid() const noexcept { return pid_; }
  const hart::UniqueFd& ending() const noexcept { return ending_; }

  // Whether it has ended (it is not reaped, but where the child ended
  // without handing on).
  bool HasEnded() noexcept {
    while (ddhost::HasEnded(pid_)) {
      if (pid_ != child_ || !HandedOn()) return true;
    }
    return false;
  }

  // Sends it the signal; where the child hands on to another first process
  // after that, that one is sent the signal too, as it is handed on.
  void Send(int signal) noexcept {
    sent_ = signal;
    ::kill(pid_, signal);
  }

  // Whether it is stopped (SIGSTOP; not a tracer's stop, which only the
  // tracer's wait tells), as its parent's wait tells, which leaves that to
  // be told again.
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
    if (sent_ != 0) ::kill(pid_, sent_);
    return true;
  }

  const pid_t child_;
  pid_t pid_;
  hart::UniqueFd ending_;
  const FirstProcessReport& report_;
  bool reaped_ = false;
  int status_ = 0;
  int sent_ = 0;  // the last signal sent, 0 where none was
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

// How often a first process that was asked to end is looked at, whether it
// is stopped.
constexpr std::chrono::milliseconds kLookForAStop{50};

// Waits for the first process to end, within the wall time (until
// `deadline`, later by the time that job control stopped the trial, as the
// first process tells, up to one wall time more) and until one of the
// `signals` comes, reading what the child writes; asks it to end the body
// when it has not ended by then, and kills it at the bound of that, or once
// it is seen stopped (SIGSTOP: it cannot report then). Then reaps it, and
// reads what the pipes still hold. `hard`: whether the limit of processor
// time in force is the hard one.
ChildOutcome Watch(pid_t child, CappedPipes& pipes, ChildLimits limits, Clock::time_point deadline,
                   const HeldEndingSignals& signals, const FirstProcessReport& report, bool hard) noexcept {
  FirstProcess first(child, report);
  const std::array<const hart::UniqueFd*, 2> waited{&first.ending(), &signals.pending_fd()};
  const auto wall_end = [&] {
    return deadline + std::chrono::duration_cast<Clock::duration>(
                          std::min<std::chrono::nanoseconds>(StoppedFor(report), limits.wall));
  };
  // Whether it ended by the time that `until_of` tells (and no signal came,
  // where `signals_too`; and it was not seen stopped, where `asked`: it
  // cannot report then, and is looked at every kLookForAStop, as a stop
  // readies no descriptor).
  const auto ended_by = [&](const auto& until_of, bool signals_too, bool asked) {
    while (!first.HasEnded()) {
      const Clock::time_point until = until_of();
      if (MillisecondsLeft(until) == 0 || (signals_too && signals.FirstPending() != 0)) return false;
      if (asked && first.IsStopped()) return false;
      const int ms = MillisecondsToWait(waited, until);
      pipes.WaitAndRead(asked ? std::min(ms, static_cast<int>(kLookForAStop.count())) : ms,
                        {first.ending().get(), signals_too ? signals.pending_fd().get() : -1});
    }
    return true;
  };
  const bool ended = ended_by(wall_end, true, false);
  auto until = std::max(wall_end(), Clock::now() + kEndingLimit) + kReportLimit;
  const auto fixed_until = [&] { return until; };
  // It did not end when asked, by the bound or as it was seen stopped, and
  // was killed; it was seen stopped then.
  bool silent = false;
  bool stopped = false;
  if (!ended) {
    first.Send(EndSignal());
    if (!ended_by(fixed_until, false, true)) {
      silent = true;
      stopped = first.IsStopped();
      first.Send(SIGKILL);
      until = Clock::now() + kReportLimit;
      ended_by(fixed_until, false, false);
    }
  }
  const bool clone_ended = EndStrayClone(report.cloned, first.pid(), until);
  ChildOutcome outcome;
  outcome.limits = limits;
  outcome.body = report.body;
  int status = 0;
  rusage used{};
  const pid_t reaped = first.Reap(status, used);
  const bool exited = reaped == first.pid() && WIFEXITED(status);
  if (reaped < 0) {
    outcome.end = NotSupervised{NotSupervised::kNoWait, errno};
  } else if (exited && WEXITSTATUS(status) == kNoBodyCode) {
    outcome.end = NotSupervised{NotSupervised::kNoStart, report.start_error};
  } else if (exited && WEXITSTATUS(status) == kReportedCode && report.state == FirstProcessReport::kEnded) {
    outcome.leftovers.found = report.left;
    outcome.leftovers.listed = report.listed;
    outcome.leftovers.alive = report.alive;
    if (!ended && report.on_request) {
      outcome.end = OutOfTime{};
    } else {
      outcome.end = EndOf(report.status, report.used, limits.processor, hard);
    }
  } else {
    // Lost before it told: what the body started ended with it only where
    // it had a namespace, and has ended.
    outcome.leftovers.watched = reaped == first.pid() && report.in_namespace && clone_ended;
    outcome.end = FirstProcessLost{status, silent, stopped};
  }
  // All that the child wrote is in its pipes now, and what the processes it
  // left wrote before they ended: read once at least, however long ending
  // them took.
  while (pipes.WaitAndRead(0) && MillisecondsLeft(until) > 0) {
  }
  return outcome;
}

// The limits that hold for a child asked for `limits`: the processor time
// no more than the limit of this process (a limit of 0 is taken for 1
// second, as the kernel takes it).
ChildLimits InForce(ChildLimits limits) noexcept {
  rlimit processor{};
  if (::getrlimit(RLIMIT_CPU, &processor) != 0) return limits;
  const rlim_t lowest = std::min(processor.rlim_cur, processor.rlim_max);
  if (lowest != RLIM_INFINITY && lowest < static_cast<rlim_t>(limits.processor.count())) {
    limits.processor = std::chrono::seconds(std::max<rlim_t>(lowest, 1));
  }
  return limits;
}

// The limit of processor time, `limit` (InForce), in the child: SIGXCPU at
// it, SIGKILL a second later, or at the hard limit where that comes first.
void LimitProcessorTime(std::chrono::seconds limit) noexcept {
  rlimit processor{};
  if (::getrlimit(RLIMIT_CPU, &processor) != 0) return;
  const auto soft = static_cast<rlim_t>(limit.count());
  processor.rlim_cur = soft;
  processor.rlim_max = std::min(processor.rlim_max, soft + 1);
  ::setrlimit(RLIMIT_CPU, &processor);
}

// Whether the limit of processor time in force for a child asked for
// `limits` (InForce) is the hard limit of this process: the child is sent
// SIGKILL at it, with no SIGXCPU before.
bool HardLimitInForce(ChildLimits limits) noexcept {
  rlimit processor{};
  return ::getrlimit(RLIMIT_CPU, &processor) == 0 && processor.rlim_max != RLIM_INFINITY &&
         processor.rlim_max <= static_cast<rlim_t>(limits.processor.count());
}

// The child, up to `body`, as Supervise tells; `writing`: its ends of the
// pipes; `parents`: the descriptors that are the parent's alone, which no
// process that the child starts may hold; `mask`: the signal mask that the
// parent had before; `supervisor`: the read end of the pipe whose write end
// the parent alone holds.
[[noreturn]] void RunChild(const std::function<void(int report)>& body, pid_t parent,
                           const std::array<hart::UniqueFd, kChildPipes>& writing, std::span<const int> parents,
                           const sigset_t& mask, std::chrono::seconds processor, FirstProcessReport* report,
                           int supervisor, Clock::time_point deadline, const BodyHoldings& holdings) {
  for (const int fd : parents) ::close(fd);
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kParentGoneCode);
  // Their default action from here on, where this process had a handler (a
  // sanitizer's): one that is pending ends the body as the mask lets it
  // through, not a handler of this process's in it.
  for (const int signal : kFaultSignals) ActByDefault(signal);
  ActByDefault(SIGXCPU);
  ::dup2(writing[kOutPipe].get(), STDOUT_FILENO);
  ::dup2(writing[kErrPipe].get(), STDERR_FILENO);
  // What the parent left in the C library's buffer of standard output is
  // not the child's; what the child leaves there is written at its exit.
  ::__fpurge(stdout);
  LeaveNoCoreFile();
  BecomeFirstProcess(report, supervisor, deadline, holdings);
  LimitProcessorTime(processor);
  // The body's own work begins: its signals as the caller had them, but
  // the faults and the limit of processor time, let through at last.
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  for (const int signal : kFaultSignals) LetThroughByDefault(signal);
  LetThroughByDefault(SIGXCPU);
  body(writing[kReportPipe].get());
  ::_exit(0);
}

ChildOutcome Failed(NotSupervised::Step step, int error) {
  ChildOutcome outcome;
  outcome.end = NotSupervised{step, error};
  return outcome;
}

}  // namespace

ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits, std::span<const int> handed) {
  std::array<hart::UniqueFd, kChildPipes> reading;
  std::array<hart::UniqueFd, kChildPipes> writing;
  for (std::size_t i = 0; i < kChildPipes; ++i) {
    int ends[2];
    const bool made = ::pipe2(ends, O_CLOEXEC) == 0;
    if (made) {
      reading[i].reset(ends[0]);
      writing[i].reset(ends[1]);
    }
    if (const int error = made ? hart::ErrnoOf(::fcntl(ends[0], F_SETFL, O_NONBLOCK)) : errno) {
      return Failed(NotSupervised::kNoPipes, error);
    }
  }
  KeepChildrenToWaitFor();
  // At its end once this process has ended: the first process then ends
  // what the body started.
  int alive[2];
  if (::pipe2(alive, O_CLOEXEC) != 0) return Failed(NotSupervised::kNoPipes, errno);
  hart::UniqueFd supervisor(alive[0]);
  const hart::UniqueFd supervising(alive[1]);
  const SharedFirstProcessReport report;
  if (report.get() == nullptr) return Failed(NotSupervised::kNoPipes, errno);
  // Held before the child starts, which takes back the mask as it was.
  const HeldEndingSignals signals;
  const std::array<int, kChildPipes + 2> parents{reading[kReportPipe].get(), reading[kOutPipe].get(),
                                                 reading[kErrPipe].get(), signals.pending_fd().get(),
                                                 supervising.get()};
  CappedPipes pipes(std::move(reading));
  const ChildLimits in_force = InForce(limits);
  const bool hard = HardLimitInForce(in_force);
  std::vector<int> handed_with_report(handed.begin(), handed.end());
  handed_with_report.push_back(writing[kReportPipe].get());
  const BodyHoldings holdings{CapabilitiesOfThisProcess(), handed_with_report};
  const pid_t parent = ::getpid();
  const auto deadline = Clock::now() + in_force.wall;
  // Every signal held across the fork, and in the child until the body's
  // own work begins (tools/io/pid_namespace.h).
  sigset_t every;
  sigset_t before;
  sigfillset(&every);
  ::pthread_sigmask(SIG_BLOCK, &every, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    RunChild(body, parent, writing, parents, signals.outside(), in_force.processor, report.get(), supervisor.get(),
             deadline, holdings);
  }
  const int fork_error = hart::ErrnoOf(child);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fork_error != 0) return Failed(NotSupervised::kNoStart, fork_error);
  supervisor.reset();
  for (hart::UniqueFd& end : writing) end.reset();
  ChildOutcome outcome = Watch(child, pipes, in_force, deadline, signals, *report.get(), hard);
  if (const int signal = signals.Take()) outcome.end = RunSignalCame{signal};
  for (std::size_t i = 0; i < kChildPipes; ++i) outcome.said[i] = pipes.text(static_cast<ChildPipe>(i));
  return outcome;
}

}  // namespace ddhost
