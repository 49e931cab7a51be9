// Runs a function in a child process that this process supervises, so that
// what the function does to its process, or starts, cannot harm this one:
// the child has a process group of its own and dies with this process, its
// standard output and standard error and a pipe for its report are read
// capped (tools/io/capped_pipes.h), the wait for it has a bound, and every
// process that it starts is ended: the function runs in a PID namespace of
// its own where one can be had (tools/io/pid_namespace.h), else the
// processes that it leaves are ended one by one
// (tools/io/leftover_processes.h). A run signal that would end this process
// meanwhile ends the child, and is handed back to the caller, who ends this
// process by it.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "tools/io/capped_pipes.h"
#include "tools/io/leftover_processes.h"

namespace ddhost {

// The bounds of a supervised child: the wall time that the wait for it
// takes, and the processor time that it may use (RLIMIT_CPU: at the limit
// it is sent SIGXCPU, a second later SIGKILL). A child that spins uses
// processor time as fast as the machine gives it; one that waits uses none,
// and is ended at the wall time, which a busy machine's share of the
// processor does not make run out before the processor time would.
struct ChildLimits {
  std::chrono::milliseconds wall;
  std::chrono::seconds processor;
};

// How long ending the processes that the child left, and reaping it, may
// take at least once it has ended or been killed, where its wall time has
// come: a killed process ends at once, unless the kernel holds it in a wait
// of its own (a file system that does not answer); the system reaps it when
// this process ends.
inline constexpr std::chrono::milliseconds kEndingLimit{1000};

// The code that the child ends with at once, before the function runs, where
// it finds that the process that forked it has already ended: no one waits
// for it then.
inline constexpr int kParentGoneCode = 4;

// How a supervised child ended: by its exit code, or a signal (a crash, or
// one sent to it), killed at the wall time, ended at the limit of its
// processor time (by SIGXCPU, or by SIGKILL with half of that time used at
// least), or by a run signal that came during the wait and would have ended
// this process (taken: no longer pending); or it could not be supervised,
// where the pipes could not be made, the child started or waited for
// (`error`, an errno, tells why).
struct Exited {
  int code;
};
struct Crashed {
  int signal;
};
struct OutOfTime {};
struct OutOfProcessorTime {};
struct RunSignalCame {
  int signal;
};
struct NotSupervised {
  enum Step { kNoPipes, kNoStart, kNoWait } step;
  int error;
};
using ChildEnd = std::variant<Exited, Crashed, OutOfTime, OutOfProcessorTime, RunSignalCame, NotSupervised>;

// How a supervised child ended, and what it wrote.
struct ChildOutcome {
  ChildEnd end = OutOfTime{};
  // The limits that held: those asked for, the processor time no more than
  // the limit (RLIMIT_CPU) that this process had.
  ChildLimits limits{};
  // The number of the process that ran the body, as it knows itself.
  pid_t body = 0;
  // What it left, and what of that may still run.
  Leftovers leftovers;
  std::array<std::string, kChildPipes> said;  // by ChildPipe
};

// Runs `body` in a child, handed the write end of the report pipe, and waits
// for it to end, within `limits`.
//
// The child, before `body`: closes this process's ends of the pipes (so that
// no process that it starts holds them), dies with this process, leaves this
// process's process group (so that a signal to that group, Ctrl-C at a
// terminal, does not reach it), takes back the signal mask that this process
// had before, takes the default action for the fault signals (kFaultSignals,
// tools/io/signals.h) and SIGXCPU, has the pipes as its standard output and
// standard error, drops what this process left in the C library's buffer of
// standard output, leaves no core file by any way (LeaveNoCoreFile), takes
// the limit of processor time (the soft limit, SIGKILL a second later or
// at the hard limit that this process had, whichever comes first), and
// moves `body` into a PID namespace of its own where it can
// (EnterPidNamespace). The process that runs `body` ends with _exit(0)
// where it returns: nothing that the process registered for its exit runs
// (a sanitizer's leak check among it, which takes seconds).
//
// During the wait, the run signals (RunSignalNumbers) that would end this
// process, those at their default action that are not held, are held in the
// calling thread; one that comes ends the wait as the wall time does, and
// is handed back (RunSignalCame) for the caller to end this process by (in
// a process of more threads, one that another thread takes ends the
// process, and the child with it). The wait, on descriptors alone, ends
// when the child ends, whichever thread takes its SIGCHLD (not when the
// last process that holds its pipes closes them), or at the wall time or
// such a signal, where the child is killed with its group. Then every
// process that it left is ended: the namespace's with it, else those of its
// group, and those that left the group (setsid), as this process is their
// subreaper for the span; the children that this process had before are
// left alone (an orphan of theirs that comes to it in that span is taken
// for one of the child's). Ending them and reaping the child take until the
// wall time, and at least kEndingLimit more.
ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits);

}  // namespace ddhost
