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
  // Takes `fd` over; a negative one (a call that failed) owns nothing, and
  // keeps the errno that the call left (error()).
  explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd), error_(fd < 0 ? errno : 0) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()), error_(other.error_) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      const int error = other.error_;
      reset(other.release());
      error_ = error;
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Where the call whose result this took over failed, the errno that it
  // left, taken as it returned; else 0.
  int error() const noexcept { return error_; }

  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and takes `fd` over, as the
  // constructor does. The close keeps errno as it was, so that a failure's
  // errno, taken after the owner of another descriptor went, is still that
  // failure's.
  void reset(int fd) noexcept {
    const int kept = errno;
    Close();
    fd_ = fd < 0 ? -1 : fd;
    error_ = fd < 0 ? kept : 0;
  }
  void reset() noexcept {
    Close();
    error_ = 0;
  }

 private:
  void Close() noexcept {
    if (fd_ < 0) return;
    const int kept = errno;
    ::close(std::exchange(fd_, -1));
    errno = kept;
  }

  int fd_ = -1;
  int error_ = 0;
};

// The errno that a system call left where it failed (its result is
// negative), else 0, taken in the call's own expression, before anything
// that may change it (a message's memory, a descriptor's close) runs, as
// systemd's RET_NERRNO takes it:
//   if (const int error = hart::ErrnoOf(::fsync(fd))) Fail(error, ...);
inline int ErrnoOf(long result) noexcept { return result < 0 ? errno : 0; }

}  // namespace hart
