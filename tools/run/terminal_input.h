// Standard input at a terminal during a method run: read whole lines as the
// terminal gives them, through a wait that a run signal ends.
#pragma once

#include <cstddef>
#include <span>
#include <streambuf>

#include "host/fd.h"

namespace ddhost {

// Reads what the file descriptor `fd` has once it has some, into `buffer`:
// the number of bytes read, 0 at the end of input, or once a run signal
// came (also one that comes in the instant before the wait). A read that
// finds nothing (another reader of the terminal took the line in between)
// goes back to the wait: on a descriptor opened without blocking
// (O_NONBLOCK) it fails with EAGAIN, on one that blocks it is ended by a
// tick (tools/io/signals.h: Ticks).
std::size_t ReadWhenReady(int fd, std::span<char> buffer);

// For its life, std::cin reads standard input through ReadWhenReady, on a
// description of the terminal of its own that does not block where one
// can be had (tools/io/own_description.h: the shell's, shared with
// standard input, stays as it is), else on standard input itself (a
// pseudo-terminal's master side), so that no prompt waits past a signal;
// the end of input once a signal came.
class TerminalInput : public std::streambuf {
 public:
  TerminalInput();
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

 protected:
  int_type underflow() override;

 private:
  hart::UniqueFd own_;  // the description of its own, or none
  std::streambuf* previous_;
  char buffer_[4096];
};

}  // namespace ddhost
