// A file descriptor that closes itself, as systemd's _cleanup_close_ and
// LLVM's sys::fs handles do: one owner for every descriptor that the host
// programs and the component open, so that no path out of a function, an
// exception's too, leaves one open.
//
// A call's result becomes an owner through hart::Opened, in the call's own
// expression, which keeps the errno of a call that failed:
//   const hart::UniqueFd fd = hart::Opened(::openat(folder, name, O_RDONLY));
//   if (!fd) Fail(fd.error(), ...);
// Every descriptor from 0 up is one: a host may run with its standard input
// closed, as a daemon may, and then gets 0 from its first open.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace hart {

class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  // Takes over `fd`, a descriptor that is open; a negative one owns nothing
  // and fails with EBADF (error()).
  explicit UniqueFd(int fd) noexcept : fd_(fd < 0 ? -1 : fd), error_(fd < 0 ? EBADF : 0) {}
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

  // None, with the error number that says why: a failure made where it is
  // found, not taken from errno.
  static UniqueFd Failed(int error) noexcept {
    UniqueFd none;
    none.error_ = error;
    return none;
  }

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Where it owns nothing, the error number that says why (that of the call
  // whose result hart::Opened took, or the one given to Failed); else 0.
  int error() const noexcept { return error_; }

  // Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes the descriptor held, if any, and takes `fd` over, as the
  // constructor does.
  void reset(int fd) noexcept {
    Close();
    fd_ = fd < 0 ? -1 : fd;
    error_ = fd < 0 ? EBADF : 0;
  }
  void reset() noexcept {
    Close();
    error_ = 0;
  }

 private:
  // Keeps errno as it was, so that a failure's errno, taken after the owner
  // of another descriptor went, is still that failure's.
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

// The owner of the descriptor that a call gave (open, openat, dup, pipe's
// like), taken in the call's own expression as ErrnoOf takes its errno:
// where the call failed, none with that errno as its error().
inline UniqueFd Opened(long result) noexcept {
  return result < 0 ? UniqueFd::Failed(errno) : UniqueFd(static_cast<int>(result));
}

}  // namespace hart
