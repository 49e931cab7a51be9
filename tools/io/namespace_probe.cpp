#include "tools/io/namespace_probe.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/fd.h"
#include "tools/io/deadline.h"
#include "tools/io/pidfd_wait.h"

namespace ddhost {

namespace {

constexpr unsigned long kOwn = CLONE_NEWPID | CLONE_NEWNS;

// The codes that the throwaway process ends with: none can be had; a PID
// and a mount namespace; those with a user namespace.
constexpr int kNoneCode = 0, kOwnCode = 1, kAsUserCode = 2;

// The throwaway process, started by `parent`: tries the namespaces, as
// namespace_probe.h tells, and ends with the code of what it found.
[[noreturn]] void Probe(pid_t parent, const Capabilities& allowed) noexcept {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kNoneCode);  // it ended before the call above
  if (::unshare(kOwn) == 0) ::_exit(kOwnCode);
  if (errno != EPERM || ::unshare(CLONE_NEWUSER | kOwn) != 0) ::_exit(kNoneCode);
  ::_exit(HoldNoMoreThan(allowed) == 0 ? kAsUserCode : kNoneCode);
}

// The code that the throwaway process ended with, once reaped: kNoneCode
// where it did not end by itself within kProbeLimit, and was killed. The
// wait after the kill takes no bound of its own: a killed process ends at
// once, unless the kernel holds it in a wait of its own, and the supervisor
// kills the whole trial at its bounds.
int AnswerOf(pid_t probe) noexcept {
  const hart::UniqueFd ending = OpenPidfd(probe);
  const auto until = std::chrono::steady_clock::now() + kProbeLimit;
  while (!HasEnded(probe) && MillisecondsLeft(until) > 0) WaitForAnEnd({&ending, 1}, until);
  if (!HasEnded(probe)) ::kill(probe, SIGKILL);
  int status = 0;
  while (::waitpid(probe, &status, 0) < 0) {
    if (errno != EINTR) return kNoneCode;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kNoneCode;
}

}  // namespace

unsigned long NamespacesToHave(const Capabilities& allowed) noexcept {
  const pid_t parent = ::getpid();
  const pid_t probe = ::fork();
  if (probe == 0) Probe(parent, allowed);
  if (probe < 0) return 0;
  switch (AnswerOf(probe)) {
    case kOwnCode: return kOwn;
    case kAsUserCode: return CLONE_NEWUSER | kOwn;
    default: return 0;
  }
}

}  // namespace ddhost
