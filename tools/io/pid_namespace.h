// A PID namespace of the supervised child's own (tools/io/supervised_child.h),
// where one can be had: as root, or as a user where user namespaces are
// allowed, with a user namespace of its own in which the user and group
// are mapped to themselves. When a namespace's first process ends, or is
// killed, the kernel ends every process of the namespace, and it cannot be
// left: so the end of that process ends all that the child's body started,
// however many processes it starts and however they leave their group and
// session. That first process is a small one of this program's own, as
// bubblewrap's is: it mounts the namespace's own /proc (so that a number
// that a process takes for its own names it there too, a sanitizer's
// runtime among its readers), starts the body's process, forwards to it
// every signal that it is sent (a namespace's first process ignores every
// signal that it has no handler for, even one that it raises itself, so
// the body runs in another process, which its own raise(SIGSEGV) ends),
// reaps every process that comes to it, and ends once the body's process
// has ended, after it has told how, and whether another process was left.
// Its waits take no bound of their own: it dies with the child that started
// it (PR_SET_PDEATHSIG), which the supervisor ends at its bounds. Nothing is
// checked in the namespace: what the body is handed was checked before.
#pragma once

#include <sys/types.h>

namespace ddhost {

// What the namespace's first process tells the supervisor, in memory that
// they share; the body's process does not have it.
struct NamespaceReport {
  enum State : int { kNotStarted, kStarted, kEnded };
  State state = kNotStarted;  // of the body's process
  pid_t body = 0;             // its number, as it knows itself
  int status = 0;             // its wait status, once it has ended
  bool left = false;          // a process of the namespace outlived it
};

// A NamespaceReport in memory shared with the processes started after it is
// made, for its life; none (nullptr) where no such memory can be had.
class SharedNamespaceReport {
 public:
  SharedNamespaceReport() noexcept;
  SharedNamespaceReport(const SharedNamespaceReport&) = delete;
  SharedNamespaceReport& operator=(const SharedNamespaceReport&) = delete;
  ~SharedNamespaceReport();
  NamespaceReport* get() const noexcept { return report_; }

 private:
  NamespaceReport* report_;
};

// In the supervised child, before its body: moves the body into a PID
// namespace of its own, as told above, where one can be had, and `report`
// is had; this process then waits for the namespace's first process, and
// ends with 0. Returns in the process that is to run the body: the body's
// process in the namespace, or this one where no namespace, or no process
// in it, could be had (report->state stays kNotStarted).
void EnterPidNamespace(NamespaceReport* report) noexcept;

}  // namespace ddhost
