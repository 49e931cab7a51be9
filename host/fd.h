// A file descriptor that closes itself, as systemd's _cleanup_close_ and
// LLVM's sys::fs handles do: one owner for every descriptor that the host
// programs and the component open, so that no path out of a function, an
// exception's too, leaves one open.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace hart {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  // Takes `fd` over; a negative one (a call that failed) owns nothing.
  explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and takes `fd` over. The close keeps
  // errno as it was, so that a failure's errno, taken after the owner of
  // another descriptor went, is still that failure's.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) {
      const int kept = errno;
      ::close(fd_);
      errno = kept;
    }
    fd_ = fd < 0 ? -1 : fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace hart
