// What a supervised child (tools/io/supervised_child.h) is held to, and how
// it ended.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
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

// How long the first process is given past the bound of its ending
// (kEndingLimit) to report, once killed to end, and once it reported to end.
inline constexpr std::chrono::milliseconds kReportLimit{500};

// How long the system may take to set a trial up (its namespaces, the
// body's process) before the wall time begins.
inline constexpr std::chrono::seconds kSetupLimit{30};

// The code that the child ends with at once, before the function runs, where
// it finds that the process that forked it has already ended: no one waits
// for it then.
inline constexpr int kParentGoneCode = 4;

// How a supervised child's body ended: by its exit code; by a signal (a
// crash, or one sent to it); killed at the wall time, or there while a signal
// that the library sent itself or its group held it stopped; at the limit of
// its processor time (tools/io/first_process_watch.cpp tells when a SIGXCPU
// or SIGKILL is that limit's); or by a run signal that came during the wait
// and would have ended this process (taken: no longer pending). Or the first
// process, which watched it, ended before it told how (`status`: its wait
// status), or did not end when asked, by the bound or as it was seen stopped,
// and was killed (`silent`; `stopped`: it was stopped then). Or it could not
// be supervised: the pipes or the report's memory could not be made, the
// child or the body's process started (or the body's process could not hold
// only what it is to hold, tools/io/body_process.h), the system did not set
// the trial up within kSetupLimit, or the child could not be waited for
// (`error`, an errno, tells why, but for kNoSetUp).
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
  enum Step { kNoPipes, kNoStart, kNoSetUp, kNoWait } step;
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

}  // namespace ddhost
