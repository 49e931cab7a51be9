// Standard input at a terminal during a method run: read whole lines as the
// terminal gives them, through a wait that a run signal ends.
#pragma once

#include <cstddef>
#include <span>
#include <streambuf>

namespace ddhost {

// Reads what the file descriptor `fd`, opened without blocking (O_NONBLOCK),
// has once it has some, into `buffer`: the number of bytes read, 0 at the
// end of input, or once a run signal came (also one that comes in the
// instant before the wait). A read that finds nothing (EAGAIN: another
// reader of the terminal took the line in between) goes back to the wait.
std::size_t ReadWhenReady(int fd, std::span<char> buffer);

// For its life, std::cin reads standard input through ReadWhenReady, on a
// description of the terminal of its own that does not block (opened
// through /proc/self/fd/0; the shell's, shared with standard input, stays
// as it is), so that no prompt waits past a signal; the end of input once
// a signal came.
class TerminalInput : public std::streambuf {
 public:
  TerminalInput();
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::streambuf* previous_;
  char buffer_[4096];
};

}  // namespace ddhost
