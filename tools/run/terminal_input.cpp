#include "tools/run/terminal_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "tools/io/signals.h"

namespace ddhost {

std::size_t ReadWhenReady(int fd, std::span<char> buffer) {
  while (true) {
    {
      HeldSignals held;
      int ready = 0;
      while (ready == 0) {
        if (CaughtSignal() != 0) return 0;
        pollfd in{fd, POLLIN, 0};
        ready = held.Wait(in, nullptr);
      }
      if (ready < 0) return 0;
    }
    // Input was there, but the read does not wait for it: where another
    // reader took it meanwhile, the wait begins again, which a signal ends.
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR && errno != EAGAIN) return 0;
  }
}

TerminalInput::TerminalInput()
    : fd_(::open("/proc/self/fd/0", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)),
      previous_(std::cin.rdbuf(this)) {}

TerminalInput::~TerminalInput() {
  std::cin.rdbuf(previous_);
  if (fd_ >= 0) ::close(fd_);
}

TerminalInput::int_type TerminalInput::underflow() {
  // Without a description of its own, standard input itself: its read may
  // wait where another reader took the line.
  const std::size_t n = ReadWhenReady(fd_ >= 0 ? fd_ : STDIN_FILENO, buffer_);
  if (n == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

}  // namespace ddhost
