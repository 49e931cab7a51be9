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
#include <variant>
#include <vector>

#include "host/fd.h"
#include "tools/io/body_process.h"
#include "tools/io/first_process_watch.h"
#include "tools/io/pid_namespace.h"
#include "tools/io/pidfd_wait.h"
#include "tools/io/signals.h"
#include "tools/io/trial_job_control.h"
#include "tools/io/trial_orders.h"
#include "tools/io/trial_signals.h"

namespace ddhost {

namespace {

// The limits that hold for a child asked for `limits`: processor time no more
// than this process's limit (0 taken for 1 second, as the kernel takes it).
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

// Whether this process's hard limit is the limit of processor time in force for
// `limits` (InForce): the child is sent SIGKILL at it, with no SIGXCPU before.
bool HardLimitInForce(ChildLimits limits) noexcept {
  rlimit processor{};
  return ::getrlimit(RLIMIT_CPU, &processor) == 0 && processor.rlim_max != RLIM_INFINITY &&
         processor.rlim_max <= static_cast<rlim_t>(limits.processor.count());
}

// The child, up to `body`, as Supervise tells; `writing`: its ends of the
// pipes; `parents`: the descriptors that are the parent's alone, which no
// process that the child starts may hold; `mask`: the parent's signal mask
// before; `orders`: the first process's end of the parent's orders.
[[noreturn]] void RunChild(const std::function<void(int report)>& body, pid_t parent,
                           const std::array<hart::UniqueFd, kChildPipes>& writing, std::span<const int> parents,
                           const sigset_t& mask, ChildLimits limits, FirstProcessReport* report, OrderEnds orders,
                           const BodyHoldings& holdings) {
  for (const int fd : parents) ::close(fd);
  // Killed when the thread that forked it ends (it waits for the child, so
  // only with the process); a parent that ended before the call is told by
  // the parent having changed. The first process follows it by a pidfd.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const hart::UniqueFd supervisor = OpenPidfd(parent);
  if (::getppid() != parent) ::_exit(kParentGoneCode);
  // Nothing of the body runs before the parent may no longer be dumped.
  if (!TakeGo(orders.orders, static_cast<int>(std::chrono::milliseconds(kSetupLimit).count()))) {
    ::_exit(kParentGoneCode);
  }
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
  BecomeFirstProcess(report, orders, supervisor.get(), limits.wall, holdings);
  LimitProcessorTime(limits.processor);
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
  TrialOrders orders;
  if (!orders.made()) return Failed(NotSupervised::kNoPipes, errno);
  const SharedFirstProcessReport report;
  if (report.get() == nullptr) return Failed(NotSupervised::kNoPipes, errno);
  // Held before the child starts, which takes back the mask as it was.
  const TrialSignals signals;
  TrialJobControl jobs(orders);
  const std::array<int, kChildPipes + 3> parents{reading[kReportPipe].get(),  reading[kOutPipe].get(),
                                                 reading[kErrPipe].get(),     signals.pending_fd().get(),
                                                 orders.supervisor_ends()[0], orders.supervisor_ends()[1]};
  CappedPipes pipes(std::move(reading));
  const ChildLimits in_force = InForce(limits);
  const bool hard = HardLimitInForce(in_force);
  std::vector<int> handed_with_report(handed.begin(), handed.end());
  handed_with_report.push_back(writing[kReportPipe].get());
  const BodyHoldings holdings{CapabilitiesOfThisProcess(), handed_with_report};
  const pid_t parent = ::getpid();
  // Every signal held across the fork, as tools/io/pid_namespace.h tells.
  sigset_t every;
  sigset_t before;
  sigfillset(&every);
  ::pthread_sigmask(SIG_BLOCK, &every, &before);
  const pid_t child = ::fork();
  if (child == 0) {
    RunChild(body, parent, writing, parents, signals.outside(), in_force, report.get(), orders.first_ends(), holdings);
  }
  const int fork_error = hart::ErrnoOf(child);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (fork_error != 0) return Failed(NotSupervised::kNoStart, fork_error);
  const int dumpable = ::prctl(PR_GET_DUMPABLE);
  ::prctl(PR_SET_DUMPABLE, 0);
  orders.Give(Order::kGo);
  orders.CloseFirstEnds();
  for (hart::UniqueFd& end : writing) end.reset();
  ChildOutcome outcome = Watch({child, pipes, in_force, signals, orders, jobs, *report.get(), hard});
  if (dumpable == 1) ::prctl(PR_SET_DUMPABLE, 1);
  if (const int signal = signals.Take()) outcome.end = RunSignalCame{signal};
  // A run signal outranks a stop of job control that came with it.
  if (std::holds_alternative<RunSignalCame>(outcome.end)) signals.DropStops();
  for (std::size_t i = 0; i < kChildPipes; ++i) outcome.said[i] = pipes.text(static_cast<ChildPipe>(i));
  return outcome;
}

}  // namespace ddhost
