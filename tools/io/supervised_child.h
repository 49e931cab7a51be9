// Runs a function in a child process that this process supervises, so that
// what the function does to its process, or starts, cannot harm this one:
// the child dies with this process, its standard output and standard error
// and a pipe for its report are read capped (tools/io/capped_pipes.h), the
// wait for it has a bound, and every process that it starts is ended: the
// function runs in a process of its
// own, whose parent is the trial's first process (tools/io/pid_namespace.h),
// in a PID namespace of its own where one can be had, else that process's
// children subreaper, which ends what it leaves
// (tools/io/leftover_processes.h). A run signal that would end this process
// meanwhile ends the child, and is handed back to the caller, who ends this
// process by it.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "tools/io/capped_pipes.h"
#include "tools/io/leftover_processes.h"
#include "tools/io/pid_namespace.h"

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

// How long the first process is given past the bound of its ending
// (kEndingLimit) to report and end, and once killed, to end.
inline constexpr std::chrono::milliseconds kReportLimit{500};

// The code that the child ends with at once, before the function runs, where
// it finds that the process that forked it has already ended: no one waits
// for it then.
inline constexpr int kParentGoneCode = 4;

// How a supervised child's body ended: by its exit code, or a signal (a
// crash, or one sent to it), killed at the wall time, or killed there while
// a signal held it stopped (SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU that the
// library sent itself or its group), ended at the limit of
// its processor time (by SIGXCPU, or by SIGKILL at the limit: where the
// limit in force is the hard one, with half of it used at least, else with
// all of the soft limit used, after its SIGXCPU; a SIGKILL before is a
// crash), or by a run signal that came during the wait and would have ended
// this process (taken: no longer pending; or sent by the terminal to the
// library's group, tools/io/trial_group.h); or the first process, which
// watched it, ended before it told how (`status`: its wait status: killed,
// crashed, or ended without its report), or did not end when asked, by the
// bound or as it was seen stopped, and was killed (`silent`; `stopped`: it
// was stopped then); or it
// could not be supervised, where the pipes or the report's memory could not
// be made, the child or the body's process started (or the body's process
// could not hold only what it is to hold, tools/io/body_process.h), or the
// child waited for (`error`, an errno, tells why).
struct Exited {
  int code;
};
struct Crashed {
  int signal;
};
struct OutOfTime {};
struct Stopped {
  int signal;
};
struct OutOfProcessorTime {};
struct FirstProcessLost {
  int status;
  bool silent = false;
  bool stopped = false;
};
struct RunSignalCame {
  int signal;
};
struct NotSupervised {
  enum Step { kNoPipes, kNoStart, kNoWait } step;
  int error;
};
using ChildEnd = std::variant<Exited, Crashed, OutOfTime, Stopped, OutOfProcessorTime, FirstProcessLost, RunSignalCame,
                              NotSupervised>;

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

// Runs `body` in a child, handed the write end of the report pipe and the
// descriptors `handed`, and waits for it to end, within `limits`.
//
// Every signal is held across the fork, and stays held in the child until
// the body's own work begins, so that none that comes meanwhile ends it or
// is lost. The child, before `body`: closes this process's ends of the pipes
// (so that no process that it starts holds them), dies with this process,
// takes the default action for the fault signals (kFaultSignals,
// tools/io/signals.h) and SIGXCPU, has the pipes as its standard output and
// standard error, drops what this process left in the C library's buffer of
// standard output, leaves no core file by any way (LeaveNoCoreFile), and
// becomes the first process (BecomeFirstProcess), which starts the body's
// process. The first process stays in this process's process group; the
// body's process runs in a group of its own (tools/io/trial_group.h), so
// that nothing that the body does to its group reaches this process or
// those around it. This process passes job control on to that group as a
// shell passes it to a job (tools/io/trial_job_control.h): at a terminal
// that has this process's group in front, the group has it in front, and
// the body may set it or read from it; a stop of job control stops the
// group and this process together, for a time that the wall time does not
// count, however long, and continues both; a signal that the terminal sends
// the group and that would end this process (Ctrl-C) ends the wait as a
// run signal does. The body's process
// holds only the descriptors 0, 1, 2, the report's and `handed`, and no
// capability that this process lacks (tools/io/body_process.h), takes the
// limit of processor time (the soft limit, SIGKILL a second later or at the
// hard limit that this process had, whichever comes first), takes back the
// signal mask that this process had before, with the fault signals and
// SIGXCPU let through, runs `body`, and ends with _exit(0) where it returns:
// nothing that the process registered for its exit runs (a sanitizer's leak
// check among it, which takes seconds).
//
// During the wait, the run signals (RunSignalNumbers) that would end this
// process, those at their default action that are not held, are held in the
// calling thread; one that comes ends the wait as the wall time does, and
// is handed back (RunSignalCame) for the caller to end this process by (in
// a process of more threads, one that another thread takes ends the
// process, and the child with it). The wait, on descriptors alone, ends
// when the first process ends, whichever thread takes its SIGCHLD (not when
// the last process that holds its pipes closes them), or at the wall time
// or such a signal, where the first process is asked to end the body and
// what it left (EndSignal), until the wall time and kEndingLimit at least,
// and kReportLimit more for its report; one that has not ended then, or is
// seen stopped before (SIGSTOP, which holds off its report), is killed
// (SIGKILL), and kReportLimit more is given to its end. The body's
// end, its number and what it left are those that the first process
// reported; where it ended without a report, what it started may still run
// (Leftovers::watched), but where it had a namespace, which ended with it.
// A process that the child cloned and did not hand on to is ended and
// reaped. This process is no subreaper: what its other children leave
// never comes to it, and nothing but the first process and that clone is
// signalled.
ChildOutcome Supervise(const std::function<void(int report)>& body, ChildLimits limits,
                       std::span<const int> handed = {});

}  // namespace ddhost
