// The signals that end ddhost: during a method run, SIGINT (Ctrl-C),
// SIGQUIT (Ctrl-\), SIGTERM and SIGHUP (the terminal closed) abort the run as
// the user's Abort does, and ddhost ends by the signal once the run has
// ended and its output is written; a closed output is a failure to write,
// never a death by SIGPIPE.
#pragma once

#include <signal.h>

#include <array>
#include <optional>
#include <streambuf>
#include <string>

namespace ddhost {

// The signals that abort a run.
inline constexpr std::array<int, 4> kRunSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// SIGPIPE is ignored: a write to a pipe whose reader has gone fails with
// EPIPE and is told as any other failure to write.
void IgnoreBrokenPipe();

// From its making, the run's signals (those of them that were not ignored
// then) are caught instead of ending the process: the first one is kept,
// later ones change nothing, so that a second Ctrl-C does not cut the
// clean-up short (SIGKILL still ends a run that hangs); where one came, they
// stay caught until EndByCaughtSignal, else they are put back as they were
// when it goes. While it lives at a terminal, standard input is read
// through a reader that a signal stops, also in the instant before it
// waits: no prompt waits past a signal.
class RunSignals {
 public:
  explicit RunSignals(bool terminal);
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // Whether a signal came: the run asks at each prompt and abort check, and
  // is then aborted.
  bool Requested();
  // The line that tells what the signal did to the run of `method`, or none
  // when none came.
  std::optional<std::string> Notice(const std::string& method) const;

 private:
  // Standard input, read whole lines at a time as the terminal gives them;
  // the end of input once a signal came.
  class Input : public std::streambuf {
   protected:
    int_type underflow() override;

   private:
    char buffer_[4096];
  };

  std::array<struct sigaction, kRunSignals.size()> previous_{};
  bool terminal_;
  Input input_;
  std::streambuf* previous_input_ = nullptr;
  bool noticed_ = false;
};

// When a signal aborted a run, ends ddhost by that signal, with its
// default action (and no core file for SIGQUIT): a shell sees 128 plus its
// number, a parent process the signal. Returns when no signal came.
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
