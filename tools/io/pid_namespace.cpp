#include "tools/io/pid_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/fd.h"
#include "host/full_write.h"
#include "tools/io/body_process.h"
#include "tools/io/deadline.h"
#include "tools/io/leftover_processes.h"
#include "tools/io/namespace_probe.h"
#include "tools/io/pidfd_wait.h"
#include "tools/io/trial_orders.h"
#include "tools/io/trial_signals.h"

namespace ddhost {

namespace {

bool WriteFile(const char* path, const char* text) noexcept {
  const hart::UniqueFd file = hart::Opened(::open(path, O_WRONLY | O_CLOEXEC));
  return file && hart::WriteWhole(file.get(), std::string_view(text, std::strlen(text))).error == 0;
}

// In a process cloned into a user namespace of its own: the user and group
// mapped to themselves.
bool MapUser(uid_t user, gid_t group) noexcept {
  // A process that may not be dumped (LeaveNoCoreFile) has its /proc/self
  // files owned by root: it may write its maps only while it may be.
  const int dumpable = ::prctl(PR_GET_DUMPABLE);
  ::prctl(PR_SET_DUMPABLE, 1);
  char map[64];
  std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(user), static_cast<unsigned>(user));
  bool mapped = WriteFile("/proc/self/uid_map", map) && WriteFile("/proc/self/setgroups", "deny");
  std::snprintf(map, sizeof map, "%u %u 1", static_cast<unsigned>(group), static_cast<unsigned>(group));
  mapped = mapped && WriteFile("/proc/self/gid_map", map);
  ::prctl(PR_SET_DUMPABLE, dumpable);
  return mapped;
}

// Its own /proc, over the one that it shares with no one else now: the change
// goes no further than its mount namespace. A change of propagation ignores the
// source and the file system's type; both are named all the same, as strings,
// for a tool that reads every string the call is handed (valgrind).
bool MountOwnProc() noexcept {
  return ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

// This process cloned, as fork does, into the namespaces of `flags`, as a child
// of this process's parent; -1 and errno where refused. The kernel writes the
// clone's number into `cloned` before either process goes on, so that the
// supervisor, whose child it is, knows it however this process ends. Through
// the system call: the C library's clone takes a stack and a function. This
// process has one thread (it was forked), so the clone's memory is whole.
pid_t CloneInto(unsigned long flags, pid_t* cloned) noexcept {
  return static_cast<pid_t>(
      ::syscall(SYS_clone, flags | CLONE_PARENT | CLONE_PARENT_SETTID | SIGCHLD, nullptr, cloned, nullptr, 0UL));
}

// One byte read, where one came before the end.
bool ReadByte(int fd) noexcept {
  char byte = 0;
  ssize_t n = 0;
  while ((n = ::read(fd, &byte, 1)) < 0 && errno == EINTR) {
  }
  return n == 1;
}

// Makes the first process in namespaces of its own, as pid_namespace.h tells,
// where they can be had whole, the body's process holding no more than
// `allowed` there: returns those namespaces in it, once they are, while this
// process ends, handing on to it; none (0) here where they cannot be had.
unsigned long IntoNamespaces(FirstProcessReport* report, const Capabilities& allowed) noexcept {
  const unsigned long namespaces = NamespacesToHave(allowed);
  if (namespaces == 0) return 0;
  const uid_t user = ::geteuid();
  const gid_t group = ::getegid();
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
  const pid_t first = CloneInto(namespaces, &report->cloned);
  if (first == 0) {
    ::close(ready[0]);
    if (((namespaces & CLONE_NEWUSER) != 0 && !MapUser(user, group)) || !MountOwnProc()) ::_exit(0);
    const char byte = 'r';
    if (::write(ready[1], &byte, 1) != 1) ::_exit(0);
    ::close(ready[1]);
    return namespaces;
  }
  ::close(ready[1]);
  const bool whole = first > 0 && ReadByte(ready[0]);
  ::close(ready[0]);
  if (whole) {
    report->handed_to = first;
    ::_exit(kHandedOnCode);
  }
  return 0;
}

// The body's end, as the first process reaped it.
struct BodyEnd {
  bool ended = false;
  int status = 0;
  rusage used{};
};

// Reaps each child that has ended, by its number, up to the body, whose end it
// tells in `end`: what ends after, or was not reaped before, the body left.
void ReapEnded(pid_t body, BodyEnd& end) noexcept {
  while (!end.ended) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return;
    const pid_t pid = info.si_pid;
    int status = 0;
    rusage used{};
    if (::wait4(pid, &status, WNOHANG, &used) != pid) return;
    if (pid == body) end = {true, status, used};
  }
}

// Tells in `stopped_by` the signal that stopped the body's process, as its
// parent's wait tells it, 0 where it runs (it was continued): its stops and
// continuations are taken, its end left to be reaped.
void FollowStops(pid_t body, int& stopped_by) noexcept {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(body), &info, WSTOPPED | WCONTINUED | WNOHANG) == 0 && info.si_pid == body) {
    stopped_by = info.si_code == CLD_STOPPED ? info.si_status : 0;
    info = {};
  }
}

// Whether the signal goes on to the body's process: not SIGCHLD, which this
// process follows itself, nor job control's, which the supervisor passes on.
bool PassedOn(int signal) noexcept { return signal != SIGCHLD && signal != SIGCONT && !IsJobStop(signal); }

// The body's process and its group, as the first process watches it to its end.
struct Watched {
  pid_t body;
  BodyEnd end;
  bool requested = false;                             // the supervisor asked it to end, or ended
  std::chrono::steady_clock::time_point killed_at{};  // as it was asked
  // The signal that stopped the body's process, 0 where it runs; whether
  // the supervisor stopped its group (job control), which it continues,
  // but where the body's process was stopped already (`stopped_before`,
  // the signal): the supervisor's stop and continue leave it as it was.
  int stopped_by = 0;
  bool held = false;
  int stopped_before = 0;
};

// Kills the body's process, as the supervisor asked or as it ended, and
// tells the stop in force then, but the supervisor's own.
void EndBody(Watched& watched, FirstProcessReport* report) noexcept {
  if (!watched.requested) {
    FollowStops(watched.body, watched.stopped_by);
    if (!watched.held) report->stopped_by = watched.stopped_by;
    watched.killed_at = std::chrono::steady_clock::now();
  }
  watched.requested = true;
  ::kill(watched.body, SIGKILL);
}

// Obeys the orders that came; whether the supervisor's end is still open.
bool ObeyOrders(OrderEnds orders, Watched& watched, FirstProcessReport* report) noexcept {
  for (;;) {
    const int order = TakeOrder(orders.orders);
    if (order == kNoOrder) return true;
    if (order == kSupervisorGone || order == static_cast<char>(Order::kEnd)) {
      EndBody(watched, report);
      if (order == kSupervisorGone) return false;
    } else if (order == static_cast<char>(Order::kStop) || order == static_cast<char>(Order::kContinue)) {
      watched.held = order == static_cast<char>(Order::kStop);
      if (watched.held) {
        FollowStops(watched.body, watched.stopped_by);
        watched.stopped_before = watched.stopped_by;
        ::kill(-watched.body, SIGSTOP);
      } else if (watched.stopped_before == 0) {
        ::kill(-watched.body, SIGCONT);
      }
      Tell(orders.acknowledgements, Told::kObeyed);
    }
  }
}

// The next signal that came, without a wait: from `signals`, or, where the
// system gave no descriptor (-1), from those pending; 0 where none has.
int NextSignal(int signals) noexcept {
  if (signals >= 0) {
    signalfd_siginfo info{};
    return ::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo)
                                                                                    : 0;
  }
  sigset_t every;
  sigfillset(&every);
  const timespec now{};
  return std::max(::sigtimedwait(&every, nullptr, &now), 0);
}

// How many signals are taken at most before the orders are looked at again,
// so that a flood of them holds no order off.
constexpr int kSignalsAtOnce = 64;

// Takes the signals that came, kSignalsAtOnce at most: follows the body's
// stops, reaps what ended, passes on what is passed on.
void TakeSignals(int signals, Watched& watched) noexcept {
  for (int taken = 0; taken < kSignalsAtOnce; ++taken) {
    const int signal = NextSignal(signals);
    if (signal == 0) return;
    if (signal == SIGCHLD) {
      FollowStops(watched.body, watched.stopped_by);
      ReapEnded(watched.body, watched.end);
    } else if (PassedOn(signal) && !watched.end.ended) {
      ::kill(watched.body, signal);
    }
  }
}

// Watches the body's process until it has ended, or kKilledBodyLimit after
// it was killed, as pid_namespace.h tells: the orders first, so that an
// order to end is obeyed before a signal that came with it is passed on.
// `supervisor`: a pidfd of the supervisor, ready once it has ended, or -1.
// Without a descriptor for the signals, it looks again every kLookAgain.
void WatchBody(OrderEnds orders, int supervisor, int signals, Watched& watched, FirstProcessReport* report) noexcept {
  bool open = true;
  // SIGCHLD may have come before the signals were taken on a descriptor.
  TakeSignals(signals, watched);
  FollowStops(watched.body, watched.stopped_by);
  ReapEnded(watched.body, watched.end);
  while (!watched.end.ended) {
    int ms = signals >= 0 ? -1 : static_cast<int>(kLookAgain.count());
    if (watched.requested) {
      const int left = MillisecondsLeft(watched.killed_at + kKilledBodyLimit);
      if (left == 0) return;
      ms = ms < 0 ? left : std::min(ms, left);
    }
    pollfd ready[3] = {{signals, POLLIN, 0}, {open ? orders.orders : -1, POLLIN, 0}, {supervisor, POLLIN, 0}};
    ::poll(ready, 3, ms);
    if (open) open = ObeyOrders(orders, watched, report);
    if ((ready[2].revents & POLLIN) != 0) {
      supervisor = -1;
      EndBody(watched, report);
    }
    TakeSignals(signals, watched);
  }
}

}  // namespace

SharedFirstProcessReport::SharedFirstProcessReport() noexcept {
  void* memory = ::mmap(nullptr, sizeof(FirstProcessReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  report_ = memory == MAP_FAILED ? nullptr : new (memory) FirstProcessReport;
}

SharedFirstProcessReport::~SharedFirstProcessReport() {
  if (report_ != nullptr) ::munmap(report_, sizeof *report_);
}

void BecomeFirstProcess(FirstProcessReport* report, OrderEnds orders, int supervisor, std::chrono::milliseconds wall,
                        const BodyHoldings& holdings) noexcept {
  const unsigned long namespaces = IntoNamespaces(report, holdings.capabilities);
  report->in_namespace = namespaces != 0;
  // It outlives the supervisor, to end what the body started, where a pidfd
  // tells of the supervisor's end, also one before this; else it dies with it.
  ::prctl(PR_SET_PDEATHSIG, supervisor >= 0 ? 0 : SIGKILL);
  pollfd ended{supervisor, POLLIN, 0};
  if (::poll(&ended, 1, 0) == 1) ::_exit(kReportedCode);
  // A session of its own, with no terminal, in which the body's process
  // leads a group of its own: the group is not orphaned (this process, its
  // parent, is in another group of the session), so that a stop of job
  // control that the library sends it is not discarded, but stops it.
  ::setsid();
  if (!report->in_namespace) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  sigset_t every;
  sigfillset(&every);
  const hart::UniqueFd signals = hart::Opened(::signalfd(-1, &every, SFD_CLOEXEC | SFD_NONBLOCK));
  // The wall time begins: the body's process runs as soon as it is made.
  Tell(orders.acknowledgements, Told::kStarted);
  const auto deadline = std::chrono::steady_clock::now() + wall;
  const pid_t self = ::getpid();
  const pid_t body = ::fork();
  if (body == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != self) ::_exit(0);
    ::setpgid(0, 0);
    if (const int error = HoldOnly(holdings, (namespaces & CLONE_NEWUSER) != 0)) {
      report->start_error = error;
      ::_exit(kNoBodyCode);
    }
    ::munmap(report, sizeof *report);
    return;
  }
  if (body < 0) {
    report->start_error = errno;
    ::_exit(kNoBodyCode);
  }
  // Both make the group, so that it is made before either goes on.
  ::setpgid(body, body);
  report->body = body;
  report->state = FirstProcessReport::kStarted;
  Watched watched{.body = body, .end = {}};
  WatchBody(orders, supervisor, signals.get(), watched, report);
  // The body's process could not hold only its own and ran none of the body.
  if (report->start_error != 0) ::_exit(kNoBodyCode);
  Leftovers leftovers;
  if (report->in_namespace) {
    // A child that lives, or ended since: its end, as this process's, ends it.
    siginfo_t info{};
    leftovers.found = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  } else {
    // Asked to end, it takes kEndingLimit past the last end, which the
    // supervisor's wait covers; else the wall time too.
    const auto least = std::chrono::steady_clock::now() + kEndingLimit;
    leftovers =
        EndChildren(watched.requested ? least : std::max(deadline, least), kEndingLimit, orders.acknowledgements);
    LookForAnyChild(leftovers);
  }
  report->status = watched.end.status;
  report->used = watched.end.used;
  report->on_request = watched.requested;
  report->left = leftovers.found;
  report->listed = leftovers.listed;
  report->alive = leftovers.alive;
  std::atomic_ref(report->state).store(FirstProcessReport::kEnded, std::memory_order_release);
  Tell(orders.acknowledgements, Told::kReported);
  ::_exit(kReportedCode);
}

}  // namespace ddhost
