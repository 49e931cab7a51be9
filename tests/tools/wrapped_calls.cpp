#include "tests/tools/wrapped_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>

namespace m4q::testing {

bool refuse_unnamed_files = false;
std::function<void(const char*)> before_open;
std::function<void(WaitStep)> wait_step;
std::function<void(pid_t)> after_fork;
int fsync_error = 0;
std::function<void(int)> before_fsync;
std::function<void(int)> before_flock;
std::function<bool(pid_t, int)> spare_from_kill;

}  // namespace m4q::testing

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_ppoll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask);
pid_t __real_fork();
int __real_fsync(int fd);
int __real_flock(int fd, int operation);
int __real_kill(pid_t pid, int signal);

int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  if (m4q::testing::before_open) m4q::testing::before_open(path);
  if (m4q::testing::refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return __real_open(path, flags, mode);
}

int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask) {
  using m4q::testing::WaitStep;
  if (m4q::testing::wait_step) m4q::testing::wait_step(WaitStep::kBeforeWait);
  const int ready = __real_ppoll(fds, count, limit, mask);
  if (ready > 0 && m4q::testing::wait_step) m4q::testing::wait_step(WaitStep::kFoundReady);
  return ready;
}

pid_t __wrap_fork() {
  const pid_t forked = __real_fork();
  if (forked >= 0 && m4q::testing::after_fork) m4q::testing::after_fork(forked);
  return forked;
}

int __wrap_fsync(int fd) {
  if (m4q::testing::before_fsync) m4q::testing::before_fsync(fd);
  if (m4q::testing::fsync_error != 0) {
    errno = m4q::testing::fsync_error;
    return -1;
  }
  return __real_fsync(fd);
}

int __wrap_flock(int fd, int operation) {
  if (m4q::testing::before_flock) m4q::testing::before_flock(fd);
  return __real_flock(fd, operation);
}

int __wrap_kill(pid_t pid, int signal) {
  if (m4q::testing::spare_from_kill && m4q::testing::spare_from_kill(pid, signal)) return 0;
  return __real_kill(pid, signal);
}

}  // extern "C"
