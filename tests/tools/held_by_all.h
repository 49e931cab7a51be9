// A pipe whose write end every process that a test starts holds, as it is
// inherited: its read end is at its end once all of them have ended, which
// a test observes without their numbers (those of a PID namespace name
// other processes outside it). A process that inherits nothing of the
// test's (a trial's library, which holds only what it is handed) takes its
// write end by the FIFO's name, before it starts any process.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <span>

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
    write_number_ = write_.get();
  }
  // A FIFO made at `fifo`: this process's own write end, opened after the
  // read end, so that the read end is at its end once every write end that
  // was opened after it is closed.
  explicit HeldByAll(const std::filesystem::path& fifo) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) return;
    read_ = hart::Opened(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (read_) write_ = hart::Opened(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    write_number_ = write_.get();
  }
  int write_end() const noexcept { return write_.get(); }
  // Its write end, as the descriptors handed to a supervised child's body
  // (tools/io/supervised_child.h), which holds no other of this process's.
  std::span<const int> handed() const noexcept { return {&write_number_, 1}; }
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
  int write_number_ = -1;
};

}  // namespace m4q::testing
