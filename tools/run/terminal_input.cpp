/*
 * Refills std::cin from the terminal a chunk at a time: once the buffer is used up, underflow asks
 * ReadWhenReady for more and points the stream at it. Zero bytes stand for the end of input, a
 * signal and a failed wait or read alike, so a reader of std::cin sees an end of file in each
 * case.
 */
#include "tools/run/terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "tools/io/own_description.h"
#include "tools/io/signals.h"

namespace ddhost {

std::size_t ReadWhenReady(int fd, std::span<char> buffer) {
  const int flags = ::fcntl(fd, F_GETFL);
  const bool blocks = flags >= 0 && (flags & O_NONBLOCK) == 0;
  while (true) {
    {
      HeldSignals held;
      int ready = 0;
      while (ready == 0) {
        if (CaughtSignal() != 0) return 0;
        pollfd in{fd, POLLIN, 0};
        // A wait that ends with 0 goes round to the flag again, so the signal that ended it is
        // seen before another wait begins.
        ready = held.Wait(in, nullptr);
      }
      if (ready < 0) return 0;
    }
    // Input was there, but the read does not wait for it: where another
    // reader took it meanwhile, the wait begins again, which a signal ends.
    const ssize_t n = [&] {
      if (!blocks) return ::read(fd, buffer.data(), buffer.size());
      const Ticks ticks;
      return ::read(fd, buffer.data(), buffer.size());
    }();
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN) return 0;
  }
}

TerminalInput::TerminalInput() : own_(OwnDescription(STDIN_FILENO, O_RDONLY)), previous_(std::cin.rdbuf(this)) {}

// Put back here, or std::cin would keep pointing at a destroyed buffer.
TerminalInput::~TerminalInput() { std::cin.rdbuf(previous_); }

TerminalInput::int_type TerminalInput::underflow() {
  const std::size_t n = ReadWhenReady(own_ ? own_.get() : STDIN_FILENO, buffer_);
  if (n == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace ddhost
