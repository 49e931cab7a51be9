// The signals that end ddhost: during a method run, each signal that comes
// from outside and whose default action ends the process (SIGINT from
// Ctrl-C, SIGQUIT from Ctrl-\, SIGTERM, SIGHUP when the terminal closed,
// SIGXCPU at the soft limit of processor time, an alarm or timer that ran
// out, and the others of RunSignalNumbers) aborts the run as the user's
// Abort does, and ddhost ends by the signal once the run has ended and what
// can be written is written; a closed output, or a file grown to its size
// limit, is a failure to write, never a death by SIGPIPE or SIGXFSZ. The
// signals of a fault are tools/last_resort.h's.
#pragma once

#include <signal.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>

namespace ddhost {

// The signals that abort a run: every asynchronous signal whose default
// action ends the process, but SIGKILL, which nothing catches, and SIGPIPE
// and SIGXFSZ (IgnoreWriteSignals). SIGINT, SIGQUIT, SIGTERM, SIGHUP,
// SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGIO (SIGPOLL),
// SIGPWR, SIGSTKFLT, and the real-time signals SIGRTMIN to SIGRTMAX, whose
// bounds the C library sets when the process starts.
std::span<const int> RunSignalNumbers();

// Once a run signal came, how long a write waits for a reader that takes
// none of the output before the rest of the output is dropped.
inline constexpr std::chrono::seconds kStalledReader{2};

// SIGPIPE and SIGXFSZ are ignored: a write to a pipe whose reader has gone
// fails with EPIPE, and one past the limit of a file's size with EFBIG, and
// each is told as any other failure to write.
void IgnoreWriteSignals();

// The places of a wait for standard input where a test may step in: after
// the signals have been looked at and before the wait, and after the wait
// has found input and before it is read.
enum class InputStep { kBeforeWait, kBeforeRead };

// Reads what the file descriptor `fd`, opened without blocking (O_NONBLOCK),
// has once it has some, into `buffer`: the number of bytes read, 0 at the
// end of input, or once a run signal came (also one that comes in the
// instant before the wait). A read that finds nothing (another reader of
// the terminal took the line in between) goes back to the wait. `step`,
// where given, is called at each InputStep.
std::size_t ReadWhenReady(int fd, std::span<char> buffer, const std::function<void(InputStep)>& step = {});

// From its making, the run's signals (those of them that were not ignored
// then) are caught instead of ending the process: the first one is kept,
// later ones change nothing, so that a second Ctrl-C does not cut the
// clean-up short (SIGKILL still ends a run that hangs); where one came, they
// stay caught until EndByCaughtSignal, else they are put back as they were
// when it goes. While it lives at a terminal, standard input is read
// through a reader that a signal stops, also in the instant before it
// waits: no prompt waits past a signal. `input_step`, for tests, steps in
// where ReadWhenReady says.
class RunSignals {
 public:
  explicit RunSignals(bool terminal, std::function<void(InputStep)> input_step = {});
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Whether a signal came: the run asks at each prompt and abort check, and
  // is then aborted.
  bool Requested();
  // The line that tells what the signal did to the run of `method`, or none
  // when none came.
  std::optional<std::string> Notice(const std::string& method) const;

  // Writes all of the text to standard output, or says why it could not.
  // Where the output can wait (a pipe, a terminal, a socket), each write
  // waits until the output takes more, the run's signals let in only while
  // it waits, and writes no more than a pipe takes at once, so that no
  // write itself waits for a reader. Once a signal came, a reader that
  // takes none of the output for kStalledReader is given up: the reason
  // names the signal.
  std::optional<std::string> WriteOut(std::string_view text) const;

 private:
  // Standard input, read whole lines at a time as the terminal gives them
  // (ReadWhenReady, through a description of its own that does not
  // block); the end of input once a signal came.
  class Input : public std::streambuf {
   public:
    explicit Input(std::function<void(InputStep)> step);
    ~Input() override;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

   protected:
    int_type underflow() override;

   private:
    std::function<void(InputStep)> step_;
    int fd_;
    char buffer_[4096];
  };

  std::array<struct sigaction, NSIG> previous_{};  // by signal number
  bool terminal_;
  std::optional<Input> input_;
  std::streambuf* previous_input_ = nullptr;
  bool noticed_ = false;
};

// When a signal aborted a run, ends ddhost by that signal, with its
// default action and no core file (SIGQUIT and SIGXCPU would leave one of a
// process that did nothing wrong): a shell sees 128 plus its number, a
// parent process the signal. Returns when no signal came.
void EndByCaughtSignal();

// Calls EndByCaughtSignal as it goes: made first in main, it goes last, on
// every way out, after the last line has been told.
struct EndBySignal {
  EndBySignal() = default;
  EndBySignal(const EndBySignal&) = delete;
  EndBySignal& operator=(const EndBySignal&) = delete;
  ~EndBySignal() { EndByCaughtSignal(); }
};

}  // namespace ddhost
