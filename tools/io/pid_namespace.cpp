#include "tools/io/pid_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/fd.h"
#include "host/full_write.h"
#include "tools/io/body_process.h"
#include "tools/io/leftover_processes.h"
#include "tools/io/namespace_probe.h"
#include "tools/io/trial_group.h"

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

// Its own /proc, over the one that it shares with no one else now: the
// change goes no further than its mount namespace. A change of propagation
// ignores the source and the file system's type; both are named all the
// same, as strings, for a tool that reads every string that the call is
// handed (valgrind).
bool MountOwnProc() noexcept {
  return ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
}

// This process cloned, as fork does, into the namespaces of `flags`, as a
// child of this process's parent; -1 and errno where refused. The kernel
// writes the clone's number into `cloned` before either process goes on,
// so that the supervisor, whose child it is, knows it however this process
// ends. Through the system call: the C library's clone takes a stack and a
// function. This process has one thread (it was forked), so the clone's
// memory is whole.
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

// Makes the first process in namespaces of its own, as pid_namespace.h
// tells, where they can be had whole, the body's process holding no more
// than `allowed` there: returns those namespaces in it, once they are,
// while this process ends, handing on to it; none (0) in this process,
// where they could not be had.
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

// Reaps every child that has ended, each by its number, up to the body,
// whose end it tells in `end`: what ends after, or was not reaped before,
// is what the body left. The relay, reaped, is told gone (`relay` 0).
void ReapEnded(pid_t body, BodyEnd& end, pid_t& relay) noexcept {
  while (!end.ended) {
    siginfo_t info{};
    if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return;
    const pid_t pid = info.si_pid;
    int status = 0;
    rusage used{};
    if (::wait4(pid, &status, WNOHANG, &used) != pid) return;
    if (pid == body) end = {true, status, used};
    if (pid == relay) relay = 0;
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

// Whether the signal is one of job control's, which the supervisor passes
// on to the library's group itself.
bool OfJobControl(int signal) noexcept { return IsJobStop(signal) || signal == SIGCONT; }

// Whether the supervisor has ended: the pipe that it alone writes is at its
// end.
bool SupervisorGone(int supervisor) noexcept {
  pollfd gone{supervisor, POLLIN, 0};
  return ::poll(&gone, 1, 0) != 0;
}

}  // namespace

SharedFirstProcessReport::SharedFirstProcessReport() noexcept {
  void* memory = ::mmap(nullptr, sizeof(FirstProcessReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  report_ = memory == MAP_FAILED ? nullptr : new (memory) FirstProcessReport;
}

SharedFirstProcessReport::~SharedFirstProcessReport() {
  if (report_ != nullptr) ::munmap(report_, sizeof *report_);
}

int EndSignal() noexcept { return SIGRTMIN; }

void BecomeFirstProcess(FirstProcessReport* report, int supervisor, std::chrono::steady_clock::time_point deadline,
                        const BodyHoldings& holdings, const TrialGroupLink& group_link) noexcept {
  const unsigned long namespaces = IntoNamespaces(report, holdings.capabilities);
  report->in_namespace = namespaces != 0;
  // Held, it waits for the call below: one that this process has no handler
  // for would be dropped in a namespace, and would end it without one.
  ::prctl(PR_SET_PDEATHSIG, EndSignal());
  if (SupervisorGone(supervisor)) ::_exit(kReportedCode);  // it ended before the call above
  if (!report->in_namespace) ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t self = ::getpid();
  pid_t relay = group_link.terminal >= 0 ? StartRelay(self, group_link) : 0;
  const pid_t body = ::fork();
  if (body == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != self) ::_exit(0);
    JoinGroup(0, relay);
    // Every signal is held: a group in the background may take the
    // terminal.
    if (group_link.in_front) ::tcsetpgrp(group_link.terminal, ::getpgrp());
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
  const pid_t group = JoinGroup(body, relay);
  report->body = body;
  report->state = FirstProcessReport::kStarted;
  BodyEnd end;
  bool requested = false;
  // The signal that stopped the body's process, 0 where it runs; whether
  // the supervisor stopped its group (job control), which it continues.
  int stopped_by = 0;
  bool held = false;
  sigset_t every;
  sigfillset(&every);
  while (!end.ended) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&every, &info);
    if (signal == SIGCHLD) {
      FollowStops(body, stopped_by);
      ReapEnded(body, end, relay);
    } else if (signal == EndSignal()) {
      requested = true;
      if (!held) report->stopped_by = stopped_by;
      ::kill(body, SIGKILL);
    } else if (signal == GroupCommandSignal()) {
      held = info.si_value.sival_int == kStopGroup;
      ObeyCommand(info.si_value.sival_int, group, group_link);
    } else if (signal > 0 && !OfJobControl(signal)) {
      ::kill(body, signal);
    }
  }
  EndRelay(relay);
  // The body's process could not hold only what it is to hold, and ran
  // nothing of the body.
  if (report->start_error != 0) ::_exit(kNoBodyCode);
  Leftovers leftovers;
  if (report->in_namespace) {
    // A child that lives, or ended since: its end, as this process's, ends
    // it.
    siginfo_t info{};
    leftovers.found = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
  } else {
    leftovers = EndChildren(std::max(deadline, std::chrono::steady_clock::now() + kEndingLimit));
    LookForAnyChild(leftovers);
  }
  report->status = end.status;
  report->used = end.used;
  report->on_request = requested;
  report->left = leftovers.found;
  report->listed = leftovers.listed;
  report->alive = leftovers.alive;
  report->state = FirstProcessReport::kEnded;
  ::_exit(kReportedCode);
}

}  // namespace ddhost
