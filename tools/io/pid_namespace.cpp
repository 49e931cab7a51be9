#include "tools/io/pid_namespace.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "host/fd.h"
#include "host/full_write.h"

namespace ddhost {

namespace {

bool WriteFile(const char* path, const char* text) noexcept {
  const hart::UniqueFd file = hart::Opened(::open(path, O_WRONLY | O_CLOEXEC));
  return file && hart::WriteWhole(file.get(), std::string_view(text, std::strlen(text))).error == 0;
}

// The children of this process in a PID namespace of their own, and a
// mount namespace of their own, for the namespace's /proc: as root, or in
// a user namespace of its own, the user and group mapped to themselves.
bool Unshared() noexcept {
  constexpr int kOwn = CLONE_NEWPID | CLONE_NEWNS;
  if (::unshare(kOwn) == 0) return true;
  if (errno != EPERM) return false;
  const auto user = static_cast<unsigned>(::geteuid());
  const auto group = static_cast<unsigned>(::getegid());
  if (::unshare(CLONE_NEWUSER | kOwn) != 0) return false;
  // A process that may not be dumped (LeaveNoCoreFile) has its /proc/self
  // files owned by root: it may write its maps only while it may be.
  const int dumpable = ::prctl(PR_GET_DUMPABLE);
  ::prctl(PR_SET_DUMPABLE, 1);
  char map[64];
  std::snprintf(map, sizeof map, "%u %u 1", user, user);
  bool mapped = WriteFile("/proc/self/uid_map", map) && WriteFile("/proc/self/setgroups", "deny");
  std::snprintf(map, sizeof map, "%u %u 1", group, group);
  mapped = mapped && WriteFile("/proc/self/gid_map", map);
  ::prctl(PR_SET_DUMPABLE, dumpable);
  return mapped;
}

// The namespace's first process, as pid_namespace.h tells; `parent`: the
// read end of a pipe whose write end the parent alone holds, at its end once
// the parent has ended. Returns in the body's process.
void RunFirstProcess(NamespaceReport* report, int parent) noexcept {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  pollfd gone{parent, POLLIN, 0};
  if (::poll(&gone, 1, 0) != 0) ::_exit(0);  // it ended before the call above
  // Its own /proc, over the one that it shares with no one else now: the
  // change goes no further than its mount namespace.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
    ::_exit(0);
  }
  sigset_t every;
  sigset_t outside;
  sigfillset(&every);
  ::sigprocmask(SIG_BLOCK, &every, &outside);
  const pid_t body = ::fork();
  if (body == 0) {
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    ::close(parent);
    ::munmap(report, sizeof *report);
    return;
  }
  if (body < 0) ::_exit(0);
  report->body = body;
  report->state = NamespaceReport::kStarted;
  for (bool ended = false;;) {
    siginfo_t info{};
    const int signal = ::sigwaitinfo(&every, &info);
    if (signal != SIGCHLD) {
      if (signal > 0) ::kill(body, signal);
      continue;
    }
    int status = 0;
    pid_t reaped = 0;
    while ((reaped = ::waitpid(-1, &status, WNOHANG)) > 0) {
      if (reaped != body) continue;
      report->status = status;
      ended = true;
    }
    if (!ended) continue;
    report->left = reaped == 0;  // a child of its own that lives
    report->state = NamespaceReport::kEnded;
    ::_exit(0);
  }
}

}  // namespace

SharedNamespaceReport::SharedNamespaceReport() noexcept {
  void* memory = ::mmap(nullptr, sizeof(NamespaceReport), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  report_ = memory == MAP_FAILED ? nullptr : new (memory) NamespaceReport;
}

SharedNamespaceReport::~SharedNamespaceReport() {
  if (report_ != nullptr) ::munmap(report_, sizeof *report_);
}

void EnterPidNamespace(NamespaceReport* report) noexcept {
  if (report == nullptr || !Unshared()) return;
  int alive[2];
  if (::pipe2(alive, O_CLOEXEC) != 0) return;
  const pid_t first = ::fork();
  if (first == 0) {
    ::close(alive[1]);
    RunFirstProcess(report, alive[0]);
    return;
  }
  ::close(alive[0]);
  if (first > 0) {
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(alive[1]);
  if (report->state != NamespaceReport::kNotStarted) ::_exit(0);
}

}  // namespace ddhost
