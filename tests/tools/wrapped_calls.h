// System calls of tools_test that a test steps into: the program is linked
// with --wrap=open, --wrap=openat, --wrap=renameat, --wrap=renameat2,
// --wrap=ppoll, --wrap=poll, --wrap=fork, --wrap=fsync, --wrap=flock,
// --wrap=kill, --wrap=unshare, --wrap=send and --wrap=fcntl, so that every
// call of the product's code and of the tests comes through
// wrapped_calls.cpp, which makes the call itself unless a test has set one
// of these for a while.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>

namespace m4q::testing {

// While set, an unnamed file (open with O_TMPFILE) is refused
// (EOPNOTSUPP), as on a filesystem that has none.
extern bool refuse_unnamed_files;

// While set, called before each open with the path that it opens: a test
// counts what is opened, or puts another file in place of a descriptor
// that the path names.
extern std::function<void(const char* path)> before_open;

// While set, called before each openat with the folder's descriptor, the
// name and the flags: a test acts as another user may between a walk and
// the open of what it found.
extern std::function<void(int folder, const char* name, int flags)> before_openat;

// While set, called after each rename (renameat, renameat2) that was made.
extern std::function<void()> after_rename;

// While set, a rename that must not replace (RENAME_NOREPLACE) is refused
// (EINVAL), as on a filesystem that has no such rename.
extern bool refuse_noreplace;

// Where a wait with ppoll stands: before the wait, and after a wait that
// found a descriptor ready (the signals are still held there).
enum class WaitStep { kBeforeWait, kFoundReady };

// While set, called at each WaitStep of every ppoll.
extern std::function<void(WaitStep)> wait_step;

// While set, called before each poll: a test counts the waits of a process
// between two of its steps.
extern std::function<void()> before_poll;

// While set, called before each fork: a test acts where a process is about
// to start another (a trial's first process among them:
// tools/io/pid_namespace.h).
extern std::function<void()> before_fork;

// While set, called after each fork, in the child (0) and in the parent
// (the child's process ID), before fork returns.
extern std::function<void(pid_t forked)> after_fork;

// While not 0, every fsync fails with this error number, as on a disk that
// fails to write.
extern int fsync_error;

// While set, called before each fsync with its descriptor: a test looks at
// what a change holds while it writes.
extern std::function<void(int fd)> before_fsync;

// While set, called before each flock with its descriptor: a test does what
// another process may do between a file's open and its lock.
extern std::function<void(int fd)> before_flock;

// While set, called before each kill with its process and signal: where it
// returns true, the call does nothing and succeeds, as with a process that
// the kernel holds past every signal.
extern std::function<bool(pid_t pid, int signal)> spare_from_kill;

// While set, called before each unshare: a test holds the process that
// looks for the trial's namespaces (tools/io/namespace_probe.h) where it
// tries them.
extern std::function<void()> before_unshare;

// While set, called after each kill that was made, with its process and
// signal: a test acts right after a process was sent a signal, before the
// sender goes on.
extern std::function<void(pid_t pid, int signal)> after_kill;

// While set, called after each send that was made, with its descriptor and
// the bytes sent: a test acts right after a process gave an order
// (tools/io/trial_orders.h), before the sender goes on.
extern std::function<void(int fd, const char* bytes, std::size_t size)> after_send;

// While set, called before each fcntl with its descriptor and command:
// where it returns an error number (not 0), the call fails with it, as
// where the kernel refuses it.
extern std::function<int(int fd, int command)> fcntl_error;

}  // namespace m4q::testing
