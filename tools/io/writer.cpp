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
#include <csignal>
#include <cerrno>
#include <cstring>
#include <utility>

#include "host/fd.h"
#include "host/printable.h"
#include "host/quantity_text.h"
#include "tools/io/own_description.h"
#include "tools/io/signals.h"
#include "tools/io/terminal_drain.h"

namespace ddhost {
namespace {

using Clock = std::chrono::steady_clock;

// The pieces written where a reader's progress shows only by whole pieces
// taken: a local stream socket frees the room of a piece once its reader has read
// all of it (one that reads 100 bytes a second takes one well within the
// bound), a pseudo-terminal takes more only as its buffers are read.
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

// Watches a reader after a run signal: the bound starts at the signal and
// again at each sign that the reader takes the output.
class Stall {
 public:
  Stall(int fd, unsigned long request) noexcept : fd_(fd), request_(request) {}

  // The time left to wait, or none where the reader took none of the
  // output for kStalledReader. Only after a signal; before it, no limit.
  bool Left(timespec& left) noexcept {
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

// The standard descriptors whose reader was given up: the signal after
// which it was, -1 where a fault's handler gave it up before any,
// kUnreadAtTheEnd where the reader of a terminal's slave side was at
// ddhost's end, 0 where none was. The rest of what goes to them is dropped
// at once, so that the bound holds once, not once a line.
volatile std::sig_atomic_t given_up[3] = {};
constexpr std::sig_atomic_t kUnreadAtTheEnd = -2;

// The standard descriptors that WriteAll wrote some to.
volatile std::sig_atomic_t written[3] = {};

// The descriptor to write to, each write tried at once and never waiting:
// a socket is sent to without waiting (MSG_DONTWAIT); where another one
// blocks, a description of its own that does not (tools/io/own_description.h)
// is written; the shared description's flags stay as the parent set them.
// Where none can be had, the one given, written only once it says that it
// takes more, and each write of it ended by a tick where it waits all the
// same (a pseudo-terminal's master side that has less room than the write).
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
    while (!text.empty()) {
      const ssize_t n = ::write(fd, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return System(n < 0 ? errno : EIO);
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }
  const bool socket = S_ISSOCK(status.st_mode);
  int type = 0;
  socklen_t type_size = sizeof type;
  const bool stream =
      socket && ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 && type == SOCK_STREAM;
  const bool line = text.size() <= PIPE_BUF;
  const Target target(fd, flags, socket);
  Stall stall(target.fd(), QueueRequest(status, fd));
  bool wait = !target.tries_first();
  while (!text.empty()) {
    int after = CaughtSignal();
    bool bounded = after != 0 || patience == Patience::kBounded;
    if (wait) {
      HeldSignals held;
      // A signal that came before the hold is seen here; one after it
      // stays pending and ends the wait.
      after = CaughtSignal();
      bounded = after != 0 || patience == Patience::kBounded;
      pollfd out{target.fd(), POLLOUT, 0};
      timespec left{};
      if (bounded && !stall.Left(left)) {
        if (standard) given_up[fd] = after != 0 ? after : -1;
        return WriteFailure{WriteFailure::Cause::kStalled, after};
      }
      // A wait that a look or a signal ended tries the write again where it
      // does not block: a terminal may take a piece where POLLOUT says no.
      const int ready = held.Wait(out, bounded ? &left : nullptr);
      if (ready < 0) return System(errno);
      if (ready == 0 && !target.tries_first()) continue;
    }
    // No more than PIPE_BUF at once: where the output said that it takes
    // more, a pipe takes that much without waiting. A text longer than
    // that (not a line, which goes in one write) goes to a stream socket,
    // and to a terminal once the wait is bounded, in pieces of kSlowPiece:
    // what they show of a reader's progress is a whole piece taken.
    const bool slow = stream || (bounded && S_ISCHR(status.st_mode));
    const std::size_t piece = slow && !line ? kSlowPiece : PIPE_BUF;
    const ssize_t n = target.Write(text.substr(0, piece));
    wait = n < 0 && errno == EAGAIN ? true : !target.tries_first();
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return System(errno);
    if (n == 0) return System(EIO);  // it took nothing
    text.remove_prefix(static_cast<std::size_t>(n));
    if (standard) written[fd] = 1;
    stall.Took();
  }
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
