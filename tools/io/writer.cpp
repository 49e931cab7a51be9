#include "tools/io/writer.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "host/fd.h"
#include "host/full_write.h"
#include "host/printable.h"
#include "host/quantity_text.h"
#include "tools/io/own_description.h"
#include "tools/io/signals.h"
#include "tools/io/terminal_drain.h"

namespace ddhost {
namespace {

using Clock = std::chrono::steady_clock;

// The pieces written where a reader's progress shows only by whole pieces
// taken: a local stream socket frees a piece's room once it is read whole, a
// pseudo-terminal takes more only as its buffers are read, in bursts seconds
// apart for a slow reader. So a reader of 100 bytes a second on a socket, or of
// 1,000 on a pseudo-terminal, shows within the bound that it still reads.
constexpr std::size_t kSlowPiece = 64;

timespec Timespec(std::chrono::nanoseconds span) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(span);
  return {static_cast<time_t>(whole.count()), static_cast<long>((span - whole).count())};
}

// The request that tells how much of what was written is still queued for
// the reader of a descriptor of this kind, or 0 where there is none.
unsigned long QueueRequest(const struct stat& status, int fd) noexcept {
  if (S_ISFIFO(status.st_mode)) return FIONREAD;
  if (S_ISSOCK(status.st_mode)) return SIOCOUTQ;
  if (S_ISCHR(status.st_mode) && ::isatty(fd)) return TIOCOUTQ;
  return 0;
}

// Watches a reader once the wait is bounded: the bound starts then, and again
// at each sign that the reader takes the output, measured by what is still
// queued for it (QueueRequest), not by POLLOUT, which a pipe says only once a
// whole page is free: by it, a reader of 100 bytes a second would look stalled.
class Stall {
 public:
  Stall(int fd, unsigned long request) noexcept : fd_(fd), request_(request) {}

  // Of a bounded wait: whether the reader took some within kStalledReader; if
  // so, `left` is the wait before the next look (kProgressLook at most).
  bool WithinBound(timespec& left) noexcept {
    const auto now = Clock::now();
    if (!since_) {
      Restart(now);
    } else if (const int queued = Queued(); queued >= 0 && queued < queued_) {
      Restart(now);  // the reader took some
    }
    const auto remaining = *since_ + kStalledReader - now;
    if (remaining <= Clock::duration::zero()) return false;
    left = Timespec(std::min<std::chrono::nanoseconds>(remaining, kProgressLook));
    return true;
  }

  // A write took bytes.
  void Took() noexcept {
    if (since_) Restart(Clock::now());
  }

 private:
  int Queued() const noexcept {
    int queued = -1;
    if (request_ == 0 || ::ioctl(fd_, request_, &queued) != 0) return -1;
    return queued;
  }
  void Restart(Clock::time_point now) noexcept {
    since_ = now;
    queued_ = Queued();
  }

  int fd_;
  unsigned long request_;
  std::optional<Clock::time_point> since_;
  int queued_ = -1;
};

// The standard descriptors whose reader was given up: the signal after which it
// was, -1 where a fault's handler gave it up before any, kUnreadAtTheEnd where
// it was a terminal's slave side's reader at ddhost's end, else 0. What else
// goes to them is dropped at once: the bound holds once, not once a line.
volatile std::sig_atomic_t given_up[3] = {};
constexpr std::sig_atomic_t kUnreadAtTheEnd = -2;

// The standard descriptors that WriteAll wrote some to.
volatile std::sig_atomic_t written[3] = {};

// The descriptor to write to, each write tried at once and never waiting: a
// socket is sent to with MSG_DONTWAIT; where another one blocks, a description
// of its own that does not (tools/io/own_description.h) is written. So one
// handed down with O_NONBLOCK is written as any other, and a short line still
// goes into the room left in a pipe's last page (where POLLOUT would say no).
// Where none can be had (a pseudo-terminal's master side, /dev/tty, another
// device), the one given, written only once it says that it takes more, each
// write ended by a tick where it waits all the same (a master side with less
// room than the write), which a run signal would restart (SA_RESTART).
class Target {
 public:
  // `flags`: the descriptor's, which can be written.
  Target(int fd, int flags, bool socket) noexcept
      : fd_(fd), socket_(socket), tries_first_(socket || (flags & O_NONBLOCK) != 0) {
    if (tries_first_) return;
    own_ = OwnDescription(fd, O_WRONLY);
    if (own_) {
      fd_ = own_.get();
      tries_first_ = true;
    }
  }

  int fd() const noexcept { return fd_; }
  // Whether a write may be tried before the wait: it does not block.
  bool tries_first() const noexcept { return tries_first_; }
  ssize_t Write(std::string_view text) const noexcept {
    if (socket_) return ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (tries_first_) return ::write(fd_, text.data(), text.size());
    const Ticks ticks;
    return ::write(fd_, text.data(), text.size());
  }

 private:
  int fd_;
  bool socket_;
  bool tries_first_;
  hart::UniqueFd own_;
};

WriteFailure System(int error) noexcept { return {WriteFailure::Cause::kSystem, error}; }

// The failure's line in pieces, each given to `put`: the one text of Line
// and of the line told at the end, which takes no memory (kUnread).
template <typename Put>
void PutLine(const WriteFailure& failure, Put put) {
  put("cannot write the output: ");
  if (failure.cause == WriteFailure::Cause::kSystem) {
    put(failure.error != 0 ? std::strerror(failure.error) : "it is cut short");
    return;
  }
  const bool stalled = failure.cause == WriteFailure::Cause::kStalled;
  put(stalled ? "the reader" : "the reader of the terminal's slave side");
  put(" took none of it for ");
  put(hart::DurationWords(kStalledReader).view());
  if (stalled) {
    put(" after ");
    put(SignalName(failure.error));
    put(", so the rest is dropped");
  } else {
    put(", so what it has not read may be lost");
  }
}

// The pseudo-terminal whose master side a descriptor is open on, as its
// slave side's file, or none.
std::optional<std::pair<dev_t, ino_t>> SlaveFile(int fd) noexcept {
  const hart::UniqueFd slave = SlaveSide(fd);
  struct stat status {};
  if (!slave || ::fstat(slave.get(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// For hart::WriteInPieces, one write of what is left of a text to an output
// that may wait for its reader (all but a regular file or block device), after
// as many waits as it needs: the loop of writes is every plain write's; the
// waits, their bound and each piece's size are this writer's own, chosen anew
// for each write, as a run signal may come between two of them.
class ReaderWrite {
 public:
  ReaderWrite(int fd, int flags, const struct stat& status, Patience patience, bool line) noexcept
      : fd_(fd),
        terminal_(S_ISCHR(status.st_mode)),
        stream_(StreamSocket(fd, status)),
        line_(line),
        patience_(patience),
        target_(fd, flags, S_ISSOCK(status.st_mode)),
        stall_(target_.fd(), QueueRequest(status, fd)),
        wait_(!target_.tries_first()) {}

  // What write(2) returns for one write of `rest`: the bytes it took, or -1
  // and errno. A reader given up is -1 and ETIMEDOUT, with stalled() set.
  ssize_t operator()(std::string_view rest) noexcept {
    for (;;) {
      if (wait_) {
        if (const int error = Wait()) {
          errno = error;
          return -1;
        }
        if (!ready_ && !target_.tries_first()) continue;
      }
      const ssize_t n = target_.Write(rest.substr(0, Piece()));
      const int error = hart::ErrnoOf(n);
      wait_ = error == EAGAIN || !target_.tries_first();
      if (error == EAGAIN) continue;  // it takes nothing now: wait for it
      if (n > 0) {
        if (Standard()) written[fd_] = 1;
        stall_.Took();
      }
      return n;
    }
  }

  // The signal after which the reader was given up (0: a fault's handler's
  // bound from the start), or none.
  std::optional<int> stalled() const noexcept { return stalled_; }

 private:
  static bool StreamSocket(int fd, const struct stat& status) noexcept {
    int type = 0;
    socklen_t type_size = sizeof type;
    return S_ISSOCK(status.st_mode) && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 &&
           type == SOCK_STREAM;
  }

  bool Standard() const noexcept { return fd_ >= 0 && fd_ < 3; }
  bool Bounded(int after) const noexcept { return after != 0 || patience_ == Patience::kBounded; }

  // Waits until the output says that it takes more, a look is due, or a
  // run signal ends the wait (ready_ says which): 0, or the errno that ends
  // the write (ETIMEDOUT: the reader was given up).
  int Wait() noexcept {
    HeldSignals held;
    // A signal that came before the hold is seen here; one after it stays
    // pending and ends the wait.
    const int after = CaughtSignal();
    const bool bounded = Bounded(after);
    timespec left{};
    if (bounded && !stall_.WithinBound(left)) {
      if (Standard()) given_up[fd_] = after != 0 ? after : -1;
      stalled_ = after;
      return ETIMEDOUT;
    }
    pollfd out{target_.fd(), POLLOUT, 0};
    // A wait that a look or a signal ended tries the write again where it
    // does not block: a terminal may take a piece where POLLOUT says no.
    const int ready = held.Wait(out, bounded ? &left : nullptr);
    if (const int error = hart::ErrnoOf(ready)) return error;
    ready_ = ready > 0;
    return 0;
  }

  // No more than PIPE_BUF at once: where the output said that it takes more, a
  // pipe takes that much without waiting. A longer text (not a line, which goes
  // in one write) goes in pieces of kSlowPiece to a stream socket, and to a
  // terminal once the wait is bounded.
  std::size_t Piece() const noexcept {
    const bool slow = stream_ || (terminal_ && Bounded(CaughtSignal()));
    return slow && !line_ ? kSlowPiece : PIPE_BUF;
  }

  int fd_;
  bool terminal_;  // a character device: a terminal, most often
  bool stream_;
  bool line_;
  Patience patience_;
  Target target_;
  Stall stall_;
  bool wait_;
  bool ready_ = false;
  std::optional<int> stalled_;
};

}  // namespace

std::optional<WriteFailure> WriteAll(int fd, std::string_view text, Patience patience) noexcept {
  const bool standard = fd >= 0 && fd < 3;
  if (standard && given_up[fd] == kUnreadAtTheEnd) return WriteFailure{WriteFailure::Cause::kUnread, 0};
  if (standard && given_up[fd] != 0) return WriteFailure{WriteFailure::Cause::kStalled, std::max(0, +given_up[fd])};
  // One that cannot be written fails at once, before any wait for it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return System(errno);
  if ((flags & O_ACCMODE) == O_RDONLY) return System(EBADF);
  struct stat status {};
  if (::fstat(fd, &status) == 0 && (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode))) {
    // A file takes all it can at once.
    if (const int error = hart::WriteWhole(fd, text).error) return System(error);
    return std::nullopt;
  }
  ReaderWrite write(fd, flags, status, patience, text.size() <= PIPE_BUF);
  const hart::Transfer end = hart::WriteInPieces(text, write);
  if (const auto after = write.stalled()) return WriteFailure{WriteFailure::Cause::kStalled, *after};
  if (end.error != 0) return System(end.error);
  return std::nullopt;
}

bool WaitForTerminalReaders(Patience patience) noexcept {
  bool all = true;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (written[fd] == 0 || given_up[fd] != 0) continue;
    const hart::UniqueFd slave = SlaveSide(fd);
    if (!slave || WaitUntilTaken(slave.get())) continue;
    all = false;
    const auto terminal = SlaveFile(fd);
    for (const int output : {STDOUT_FILENO, STDERR_FILENO}) {
      if (output == fd || (terminal && SlaveFile(output) == terminal)) given_up[output] = kUnreadAtTheEnd;
    }
    FixedLine line(patience);
    line << "ddhost: ";
    PutLine(WriteFailure{WriteFailure::Cause::kUnread, 0}, [&line](std::string_view piece) { line << piece; });
    line.Write();
  }
  return all;
}

FixedLine& FixedLine::operator<<(std::string_view text) noexcept {
  while (!text.empty()) {
    if (size_ == sizeof text_ && !failure_) failure_ = Flush();
    if (size_ == sizeof text_) return *this;  // what cannot be written is dropped
    const std::size_t n = text.copy(text_ + size_, sizeof text_ - size_);
    size_ += n;
    text.remove_prefix(n);
  }
  return *this;
}

FixedLine& FixedLine::Escaped(std::string_view text) noexcept {
  hart::WritePrintable(text, [this](std::string_view shown) { *this << shown; });
  return *this;
}

std::optional<WriteFailure> FixedLine::Write() noexcept {
  *this << "\n";
  if (!failure_) failure_ = Flush();
  return failure_;
}

std::optional<WriteFailure> FixedLine::Flush() noexcept {
  const auto failure = WriteAll(STDERR_FILENO, std::string_view(text_, size_), patience_);
  size_ = 0;
  return failure;
}

std::string WriteFailure::Line() const {
  std::string line;
  PutLine(*this, [&line](std::string_view piece) { line += piece; });
  return line;
}

}  // namespace ddhost
