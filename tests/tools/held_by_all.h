// A pipe whose write end every process that a test starts holds, as it is
// inherited: its read end is at its end once all of them have ended, which
// a test observes without their numbers (those of a PID namespace name
// other processes outside it).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "host/fd.h"

namespace m4q::testing {

class HeldByAll {
 public:
  HeldByAll() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_.reset(ends[0]);
      write_.reset(ends[1]);
    }
  }
  int write_end() const noexcept { return write_.get(); }
  // Waits for a byte that one of them writes, for `ms` at most.
  bool Written(int ms) {
    pollfd end{read_.get(), POLLIN, 0};
    char byte = 0;
    return ::poll(&end, 1, ms) == 1 && ::read(read_.get(), &byte, 1) == 1;
  }
  // Whether none holds it now but this process, which lets it go, or within
  // `ms`.
  bool NoneLeft(int ms = 0) {
    write_.reset();
    pollfd end{read_.get(), POLLIN, 0};
    char byte = 0;
    return read_ && ::poll(&end, 1, ms) == 1 && ::read(read_.get(), &byte, 1) == 0;
  }

 private:
  hart::UniqueFd read_;
  hart::UniqueFd write_;
};

}  // namespace m4q::testing
