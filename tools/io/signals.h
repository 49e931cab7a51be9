// The signals that end ddhost: during a method run, each run signal
// (RunSignalNumbers, their one list) aborts the run as the user's Abort does;
// ddhost ends by it once the run has ended and what can be written is written.
// A closed output, or a file grown to its size limit, is a failure to write,
// never a death by SIGPIPE or SIGXFSZ. The fault signals (kFaultSignals) end
// ddhost through tools/run/last_resort.h, a trial load's child by their default
// action. In a trial load, a run signal that would end ddhost ends the trial
// first (tools/io/supervised_child.h), then ddhost by its default action after
// a line that says so (tools/library/trial_load.h). This unit keeps the signal
// state alone: the writer (tools/io/writer.h) and the terminal's reader
// (tools/run/terminal_input.h) wait through HeldSignals, ask CaughtSignal, and
// end a read or write that waits through Ticks.
#pragma once

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace ddhost {

// The signals of a fault: what the process did cannot go on.
inline constexpr std::array<int, 7> kFaultSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

// The signals that abort a run: every asynchronous signal whose default action
// ends the process, but SIGKILL, which nothing catches, and SIGPIPE and SIGXFSZ
// (IgnoreWriteSignals): SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXCPU, SIGALRM,
// SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGIO (SIGPOLL), SIGPWR, SIGSTKFLT, and
// the real-time SIGRTMIN to SIGRTMAX, whose bounds the C library sets at start.
std::span<const int> RunSignalNumbers();

// Ignores SIGPIPE and SIGXFSZ: a write to a pipe with no reader fails with
// EPIPE, one past a file's size limit with EFBIG, told as any failure to write.
void IgnoreWriteSignals();

// The first of the run's signals that came while a RunSignals lived, or 0.
int CaughtSignal() noexcept;

// "SIGTERM"; a real-time signal as `kill -l` names it, by its distance from
// the nearer bound: "SIGRTMIN", "SIGRTMIN+3", "SIGRTMAX-2", "SIGRTMAX".
std::string SignalName(int signal);

// Holds (blocks) the run's signals for its life, but in its waits: one that
// comes while CaughtSignal is looked at stays pending until a wait lets it in,
// and ends that wait, so that no wait begins after a signal that it would miss.
class HeldSignals {
 public:
  HeldSignals() noexcept;
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // ppoll with the signals let in: the number of ready descriptors, 0 when
  // the time ran out or a signal (or nothing) ended the wait, -1 with errno.
  int Wait(pollfd& what, const timespec* limit) noexcept;

 private:
  sigset_t outside_;
};

// How often Ticks ticks.
inline constexpr std::chrono::milliseconds kTick{100};

// For its life, this thread gets a tick every kTick: SIGURG (ddhost uses it for
// nothing else; by default it does nothing), caught without SA_RESTART, so that
// a read or write that waits on a blocking description returns within a tick,
// with what it took or EINTR, where a run signal would restart it and where
// every signal is held (a fault's handler: the tick is let through). A call
// that begins just after a tick is ended by the next. Without a timer, calls
// end as without ticks. Keeps errno; takes no memory; safe in a signal handler.
class Ticks {
 public:
  Ticks() noexcept;
  ~Ticks();
  Ticks(const Ticks&) = delete;
  Ticks& operator=(const Ticks&) = delete;

 private:
  timer_t timer_{};
  bool made_ = false;
  struct sigaction previous_ {};
  sigset_t outside_;
};

// From its making, the run's signals not ignored then are caught instead of
// ending the process: the first is kept, and SIGTTOU is ignored from then on,
// so that a background job at a terminal with `stty tostop` writes its last
// lines as in the foreground; later ones change nothing, so that a second
// Ctrl-C does not cut the clean-up short (SIGKILL still ends a run that hangs).
// Where one came, they stay caught until EndByCaughtSignal; else they are put
// back as they were when it goes.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Whether a signal came: the run asks at each prompt and abort check, and
  // is then aborted.
  bool Requested();
  // What the signal did to the run of `method`, as a line; none if none came.
  std::optional<std::string> Notice(const std::string& method) const;

 private:
  std::array<struct sigaction, NSIG> previous_{};  // by signal number
  bool noticed_ = false;
};

// Ends ddhost by the signal that aborted a run (EndByDefaultAction), if any.
void EndByCaughtSignal();

// Ends ddhost by the signal, with its default action, also where it is
// held, and no core file (SIGQUIT and SIGXCPU would leave one of a process
// that did nothing wrong): a shell sees 128 plus its number, a parent
// process the signal. Returns only where that action does not end a process.
void EndByDefaultAction(int signal) noexcept;

// From now on, this process leaves no core file by any way: a core limit of 0
// does not stop a core pattern that pipes the core to a program; a process that
// cannot be dumped (PR_SET_DUMPABLE 0) does. Such a process's /proc/PID files
// but a few (stat among them) are root's alone. Safe in a signal handler.
void LeaveNoCoreFile() noexcept;

// The signal's action its default; held or not as it was. Safe in a signal
// handler.
void ActByDefault(int signal) noexcept;

// The signal's action its default, and the signal let through where it is
// held: raised after this, it ends ddhost. Safe in a signal handler.
void LetThroughByDefault(int signal) noexcept;

// Calls EndByCaughtSignal as it goes: made first in main, it goes last, on
// every way out, after the last line has been told.
struct EndBySignal {
  EndBySignal() = default;
  EndBySignal(const EndBySignal&) = delete;
  EndBySignal& operator=(const EndBySignal&) = delete;
  ~EndBySignal() { EndByCaughtSignal(); }
};

}  // namespace ddhost
