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

// Whether the child, which ended by `status` after `used` of processor
// time, ended at the limit of it: by SIGXCPU, or by SIGKILL with at least
// half of it used. The kernel holds a process to its limit by the ticks
// that it was charged, which on a busy machine run ahead of the time that
// it used, as the wait tells it, by more than a tick: a SIGKILL at the hard
// limit may come with less than the whole limit told used.
bool AtProcessorLimit(int status, const rusage& used, std::chrono::seconds limit) {
  if (!WIFSIGNALED(status)) return false;
  if (WTERMSIG(status) == SIGXCPU) return true;
  const auto spent = std::chrono::seconds(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     std::chrono::microseconds(used.ru_utime.tv_usec + used.ru_stime.tv_usec);
  return WTERMSIG(status) == SIGKILL && spent * 2 >= limit;
}

// How the child, reaped with `status` after `used` of processor time, ended.
ChildEnd EndOf(int status, const rusage& used, std::chrono::seconds processor) {
  if (AtProcessorLimit(status, used, processor)) return OutOfProcessorTime{};
  if (WIFSIGNALED(status)) return Crashed{WTERMSIG(status)};
  return Exited{WEXITSTATUS(status)};
}

// Waits for the child to end, within the wall time from `start` and until
// one of the `signals` comes, reading what it writes; kills it with its
// group when it has not ended by then. Then ends what it left, reaps it, and
// reads what its pipes still hold, until the wall time and kEndingLimit at
// least. `before`: the children that this process had before the child;
// `report`: what the first process of the child's namespace, if any, told.
ChildOutcome Watch(pid_t child, CappedPipes& pipes, std::span<const pid_t> before, ChildLimits limits,
                   Clock::time_point start, const HeldEndingSignals& signals, const NamespaceReport* report) noexcept {
  const hart::UniqueFd ending = OpenPidfd(child);
  const std::array<const hart::UniqueFd*, 2> waited{&ending, &signals.pending_fd()};
  const auto deadline = start + limits.wall;
  bool ended = false;
  while (!(ended = HasEnded(child)) && MillisecondsLeft(deadline) > 0 && signals.FirstPending() == 0) {
    pipes.WaitAndRead(MillisecondsToWait(waited, deadline), {ending.get(), signals.pending_fd().get()});
  }
  ChildOutcome outcome;
  outcome.limits = limits;
  const auto until = std::max(deadline, Clock::now() + kEndingLimit);
  if (!ended) {
    ::kill(-child, SIGKILL);
    ::kill(child, SIGKILL);  // where it could not have a group of its own
    while (!HasEnded(child) && MillisecondsLeft(until) > 0) WaitForAnEnd({&ending, 1}, until);
  }
  outcome.leftovers = EndLeftProcesses(child, before, until);
  // It has ended, or is held by the kernel past the bound: no wait here
  // waits.
  int status = 0;
  rusage used{};
  pid_t reaped = -1;
  while ((reaped = ::wait4(child, &status, WNOHANG, &used)) < 0 && errno == EINTR) {
  }
  if (reaped == child) LookForAnyChild(outcome.leftovers, before);
  // The body's own end, where it ran in a namespace whose first process
  // told it: the child itself only waited for that process, and what the
  // body left is what that process found (the rounds above find that
  // process itself, where the child was killed before it). A body whose end
  // that process did not tell was killed with the namespace.
  outcome.body = child;
  if (report != nullptr && report->state != NamespaceReport::kNotStarted) {
    outcome.body = report->body;
    outcome.leftovers.found = report->left;
    if (report->state == NamespaceReport::kEnded) {
      status = report->status;
    } else if (WIFEXITED(status)) {
      status = SIGKILL;  // the wait status of a process that SIGKILL ended
    }
  }
  if (reaped < 0) {
    outcome.end = NotSupervised{NotSupervised::kNoWait, errno};
  } else if (reaped == child && ended) {
    outcome.end = EndOf(status, used, limits.processor);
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

// The child, up to `body`, as Supervise tells; `writing`: its ends of the
// pipes; `parents`: the descriptors that are the parent's alone, which no
// process that the child starts may hold; `mask`: the signal mask that the
// parent had before.
[[noreturn]] void RunChild(const std::function<void(int report)>& body, pid_t parent,
                           const std::array<hart::UniqueFd, kChildPipes>& writing, std::span<const int> parents,
                           const sigset_t& mask, std::chrono::seconds processor, NamespaceReport* report) {
  for (const int fd : parents) ::close(fd);
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kParentGoneCode);
  ::setpgid(0, 0);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  for (const int signal : kFaultSignals) LetThroughByDefault(signal);
  LetThroughByDefault(SIGXCPU);
  ::dup2(writing[kOutPipe].get(), STDOUT_FILENO);
  ::dup2(writing[kErrPipe].get(), STDERR_FILENO);
  // What the parent left in the C library's buffer of standard output is
  // not the child's; what the child leaves there is written at its exit.
  ::__fpurge(stdout);
  LeaveNoCoreFile();
  LimitProcessorTime(processor);
  EnterPidNamespace(report);
  body(writing[kReportPipe].get());
  ::_exit(0);
}

ChildOutcome Failed(NotSupervised::Step step, int error) {
  ChildOutcome outcome;
  outcome.end = NotSupervised{step, error};
  return outcome;
}

}  // namespace

ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits) {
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
  // Held before the child starts, which takes back the mask as it was.
  const HeldEndingSignals signals;
  const std::array<int, kChildPipes + 1> parents{reading[kReportPipe].get(), reading[kOutPipe].get(),
                                                 reading[kErrPipe].get(), signals.pending_fd().get()};
  CappedPipes pipes(std::move(reading));
  const std::vector<pid_t> before = Children();
  const ChildLimits in_force = InForce(limits);
  const SharedNamespaceReport report;
  const Subreaper subreaper;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  const auto start = Clock::now();
  if (const int error = hart::ErrnoOf(child)) return Failed(NotSupervised::kNoStart, error);
  if (child == 0) RunChild(body, parent, writing, parents, signals.outside(), in_force.processor, report.get());
  ::setpgid(child, child);
  for (hart::UniqueFd& end : writing) end.reset();
  ChildOutcome outcome = Watch(child, pipes, before, in_force, start, signals, report.get());
  if (const int signal = signals.Take()) outcome.end = RunSignalCame{signal};
  for (std::size_t i = 0; i < kChildPipes; ++i) outcome.said[i] = pipes.text(static_cast<ChildPipe>(i));
  return outcome;
}

}  // namespace ddhost
