/*
 * Puts a test between the code and the system calls it makes, by way of the linker's --wrap: a
 * wrapped call to open arrives in __wrap_open, which reaches the C library through __real_open.
 * The wrappers consult the globals of m4q::testing; while these are empty, false or zero, a call
 * just passes through. A before hook runs ahead of the real call, an after hook only once that
 * call has succeeded, and a refusal sets errno and returns -1 without making it. Nothing here
 * resets the globals, so a setting lasts into later calls.
 */
#include "tests/tools/wrapped_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>

namespace m4q::testing {

// Consulted by open alone: openat passes O_TMPFILE on whatever this says.
bool refuse_unnamed_files = false;
std::function<void(const char*)> before_open;
std::function<void(int, const char*, int)> before_openat;
std::function<void()> after_rename;
bool refuse_noreplace = false;
std::function<void(WaitStep)> wait_step;
std::function<void()> before_poll;
std::function<void()> before_fork;
std::function<void(pid_t)> after_fork;
// The errno that fsync fails with; 0 lets the real call run.
int fsync_error = 0;
std::function<void(int)> before_fsync;
std::function<void(int)> before_flock;
// True keeps the signal from being sent, though the caller is told that it was.
std::function<bool(pid_t, int)> spare_from_kill;
std::function<void()> before_unshare;
std::function<void(pid_t, int)> after_kill;
std::function<void(int, const char*, std::size_t)> after_send;
// Gives the errno to fail with for a descriptor and command, or 0 to let the call through.
std::function<int(int, int)> fcntl_error;

}  // namespace m4q::testing

extern "C" {

int __real_open(const char* path, int flags, ...);
int __real_openat(int folder, const char* path, int flags, ...);
int __real_renameat(int from_folder, const char* from, int to_folder, const char* to);
int __real_renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags);
int __real_ppoll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask);
int __real_poll(pollfd* fds, nfds_t count, int ms);
pid_t __real_fork();
int __real_fsync(int fd);
int __real_flock(int fd, int operation);
int __real_kill(pid_t pid, int signal);
int __real_unshare(int flags);
ssize_t __real_send(int fd, const void* bytes, size_t size, int flags);
int __real_fcntl(int fd, int command, ...);

// The mode that an open's flags call for (O_CREAT, O_TMPFILE), from its
// arguments after the flags; 0 where they call for none.
static mode_t ModeArgument(int flags, va_list arguments) {
  // O_TMPFILE contains the bit of O_DIRECTORY, so all its bits are compared: a plain O_DIRECTORY
  // open has no mode to read.
  if ((flags & O_CREAT) == 0 && (flags & O_TMPFILE) != O_TMPFILE) return 0;
  return static_cast<mode_t>(va_arg(arguments, int));
}

int __wrap_open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (m4q::testing::before_open) m4q::testing::before_open(path);
  // Comes after the hook, so before_open sees the refused opens too.
  if (m4q::testing::refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return __real_open(path, flags, mode);
}

int __wrap_openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (m4q::testing::before_openat) m4q::testing::before_openat(folder, path, flags);
  return __real_openat(folder, path, flags, mode);
}

int __wrap_renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
  // EINVAL is what a filesystem without RENAME_NOREPLACE answers; a rename without that flag still
  // goes through.
  if (m4q::testing::refuse_noreplace && (flags & RENAME_NOREPLACE) != 0) {
    errno = EINVAL;
    return -1;
  }
  const int renamed = __real_renameat2(from_folder, from, to_folder, to, flags);
  if (renamed == 0 && m4q::testing::after_rename) m4q::testing::after_rename();
  return renamed;
}

int __wrap_renameat(int from_folder, const char* from, int to_folder, const char* to) {
  const int renamed = __real_renameat(from_folder, from, to_folder, to);
  if (renamed == 0 && m4q::testing::after_rename) m4q::testing::after_rename();
  return renamed;
}

int __wrap_ppoll(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask) {
  using m4q::testing::WaitStep;
  if (m4q::testing::wait_step) m4q::testing::wait_step(WaitStep::kBeforeWait);
  const int ready = __real_ppoll(fds, count, limit, mask);
  // A timeout (0) or a failure (-1) skips this step, so a failure's errno reaches the caller
  // untouched.
  if (ready > 0 && m4q::testing::wait_step) m4q::testing::wait_step(WaitStep::kFoundReady);
  return ready;
}

int __wrap_poll(pollfd* fds, nfds_t count, int ms) {
  if (m4q::testing::before_poll) m4q::testing::before_poll();
  return __real_poll(fds, count, ms);
}

pid_t __wrap_fork() {
  if (m4q::testing::before_fork) m4q::testing::before_fork();
  const pid_t forked = __real_fork();
  // Runs in both processes, with 0 in the child and the child's number in the parent. What the
  // child's hook changes in memory stays in the child.
  if (forked >= 0 && m4q::testing::after_fork) m4q::testing::after_fork(forked);
  return forked;
}

int __wrap_fsync(int fd) {
  if (m4q::testing::before_fsync) m4q::testing::before_fsync(fd);
  // Read after the hook, so before_fsync can choose the error for this very descriptor.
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
  // A spared signal returns before after_kill, which hears only of signals really sent.
  if (m4q::testing::spare_from_kill && m4q::testing::spare_from_kill(pid, signal)) return 0;
  const int sent = __real_kill(pid, signal);
  if (sent == 0 && m4q::testing::after_kill) m4q::testing::after_kill(pid, signal);
  return sent;
}

int __wrap_unshare(int flags) {
  if (m4q::testing::before_unshare) m4q::testing::before_unshare();
  return __real_unshare(flags);
}

ssize_t __wrap_send(int fd, const void* bytes, size_t size, int flags) {
  const ssize_t sent = __real_send(fd, bytes, size, flags);
  // The hook gets the count that was taken, not the one asked for: where 4 of 10 bytes went out,
  // it sees 4.
  if (sent > 0 && m4q::testing::after_send) {
    m4q::testing::after_send(fd, static_cast<const char*>(bytes), static_cast<std::size_t>(sent));
  }
  return sent;
}

int __wrap_fcntl(int fd, int command, ...) {
  // Every command takes one argument at most, an integer or a pointer, as
  // the C library itself reads it.
  va_list arguments;
  va_start(arguments, command);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  if (m4q::testing::fcntl_error) {
    if (const int error = m4q::testing::fcntl_error(fd, command)) {
      errno = error;
      return -1;
    }
  }
  return __real_fcntl(fd, command, argument);
}

}  // extern "C"
