// The one writer of ddhost's outputs, on a pipe (or a socket, a terminal)
// as standard output or error: before a signal it waits for the reader as
// long as it takes, also where the descriptor does not block; after one, a
// reader that takes none of it for the bound is given up, while a slow one
// that still reads gets the whole text. Every kind of output that ddhost
// may be handed gets what a pipe gets, written through a description of its
// own only where that reaches the same object, else through the one given,
// whose write that waits a tick ends. Each case in a child process of its
// own, side by side, the reader here; a writer that never returns is
// killed at a generous time limit.
#include "tools/io/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "host/fd.h"
#include "host/quantity_text.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/own_description.h"
#include "tools/io/signals.h"
#include "tools/io/temporary_file.h"
#include "tools/run/terminal_input.h"

namespace m4q::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What the child that writes tells by its exit code.
enum Written : int { kWhole = 0, kStalledAfterTheBound = 1, kStalledTooSoon = 2, kOtherFailure = 3 };

// Reads the pipe: a slow reader takes `pace` bytes each 100 ms for `slow`
// (a pipe says POLLOUT only once a whole page is free, which takes 4 s at
// 100 bytes; a local socket frees the room of a piece, and a
// pseudo-terminal takes more, only once a whole piece is read), then all
// it can; a stalled one reads nothing until the writer has ended. The pace
// is kept by the clock: a reader held up (a busy machine) takes what it is
// behind by at its next step, so that it is as fast as it says over any
// span. An `endless` one (a terminal's slave side whose master side is held
// here) ends once the writer has ended and nothing more is there. All that
// it read, or none once the time limit passed (the writer is killed then).
std::optional<std::string> Read(int fd, pid_t writer, bool stalled, bool endless, std::size_t pace,
                                std::chrono::seconds slow, int& status) {
  constexpr auto kStep = 100ms;
  std::string read;
  char buffer[65536];
  const auto start = Clock::now();
  const auto limit = start + 120s;
  bool ended = false;
  while (true) {
    if (!ended && ::waitpid(writer, &status, WNOHANG) == writer) ended = true;
    const auto now = Clock::now();
    if (now > limit) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, &status, 0);
      return std::nullopt;
    }
    if (stalled && !ended) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    const bool pacing = !stalled && now - start < slow;
    // What the pace allows by the step under way.
    const std::size_t steps = static_cast<std::size_t>((now - start) / kStep) + 1;
    if (pacing && read.size() >= steps * pace) {
      std::this_thread::sleep_until(start + steps * kStep);
      continue;
    }
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) {
      if (endless && ended) break;
      continue;
    }
    const ssize_t n = ::read(fd, buffer, pacing ? std::min(sizeof buffer, steps * pace - read.size()) : sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno == EIO)) break;  // EIO: a terminal's other side closed
  }
  if (!ended) ::waitpid(writer, &status, 0);
  return read;
}

// The kinds of output that a writer may be handed.
enum class Kind {
  kPipe,
  kFifo,
  kFileAtOffset,
  kAppendedFile,
  kNull,
  kFull,
  kTerminal,
  kTerminalMaster,
  kLastTerminalMaster,
  kSocket
};

// What a file holds before the writer is given it: what it holds at the
// offset where the writer begins (kFileAtOffset), and after it.
constexpr std::string_view kHeldBefore = "held before\n";
constexpr std::string_view kHeldAfter = "held after\n";

// An output of a kind, and what the writer wrote to it, read here. The
// writer is given given(); what it takes is read through reader() while
// it writes (Read), where the kind has one, else from the file once it has
// ended (Taken), or kept by nobody (/dev/null, /dev/full). A terminal is a
// pseudo-terminal in raw mode (as a 9600-baud console): the writer is
// given its slave side and its master side is read, or the other way round
// (kTerminalMaster; kLastTerminalMaster where the writer's copy of the
// master side is its last: the one here is closed once it is handed down,
// and the slave side ends when the writer does). A file is written where
// its offset stands, after what it holds (kHeldBefore, then kHeldAfter), or
// appended to (O_APPEND).
class Output {
 public:
  Output(Kind kind, const std::filesystem::path& path) : kind_(kind), path_(path) {
    int ends[2] = {-1, -1};
    switch (kind) {
      case Kind::kPipe:
      case Kind::kSocket:
        if (kind == Kind::kPipe ? ::pipe2(ends, O_CLOEXEC)
                                : ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)) {
          return;
        }
        reader_.reset(ends[0]);
        given_.reset(ends[1]);
        return;
      case Kind::kFifo:
        if (::mkfifo(path.c_str(), 0600) != 0) return;
        reader_ = hart::Opened(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        given_ = hart::Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
        return;
      case Kind::kFileAtOffset:
      case Kind::kAppendedFile:
        WriteText(path, std::string(kHeldBefore) + std::string(kHeldAfter));
        given_ =
            hart::Opened(::open(path.c_str(), O_WRONLY | O_CLOEXEC | (kind == Kind::kAppendedFile ? O_APPEND : 0)));
        if (kind == Kind::kFileAtOffset && ::lseek(given_.get(), kHeldBefore.size(), SEEK_SET) < 0) given_.reset();
        return;
      case Kind::kNull:
      case Kind::kFull:
        given_ = hart::Opened(::open(kind == Kind::kNull ? "/dev/null" : "/dev/full", O_WRONLY | O_CLOEXEC));
        return;
      case Kind::kTerminal:
      case Kind::kTerminalMaster:
      case Kind::kLastTerminalMaster: {
        hart::UniqueFd master = hart::Opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
        if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0) return;
        hart::UniqueFd slave = hart::Opened(::open(::ptsname(master.get()), O_RDWR | O_NOCTTY | O_CLOEXEC));
        termios modes{};
        if (!slave || ::tcgetattr(slave.get(), &modes) != 0) return;
        ::cfmakeraw(&modes);
        if (::tcsetattr(slave.get(), TCSANOW, &modes) != 0) return;
        const bool master_given = kind != Kind::kTerminal;
        given_ = std::move(master_given ? master : slave);
        reader_ = std::move(master_given ? slave : master);
        return;
      }
    }
  }

  int given() const { return given_.get(); }
  int reader() const { return reader_.get(); }
  // A terminal's slave side, whose master side the writer was given and
  // which is held here until the end: it gives no end of its own.
  bool endless() const { return kind_ == Kind::kTerminalMaster; }
  // Once the writer has its own: closes the one here, but a terminal's
  // master side, whose last close hangs up its slave side, and drops what
  // that holds unread.
  void HandedDown() {
    if (!endless()) given_.reset();
  }

  // What the output holds, once the writer has ended: what was read (from
  // the reader given), or the file.
  std::string Taken(const std::string& read) const {
    return kind_ == Kind::kFileAtOffset || kind_ == Kind::kAppendedFile ? ReadText(path_) : read;
  }
  // What it holds once the writer wrote `text`, byte for byte.
  std::string Holds(const std::string& text) const {
    switch (kind_) {
      case Kind::kNull:
      case Kind::kFull: return "";
      case Kind::kFileAtOffset:
        return std::string(kHeldBefore) + text +
               std::string(kHeldAfter.substr(std::min(text.size(), kHeldAfter.size())));
      case Kind::kAppendedFile: return std::string(kHeldBefore) + std::string(kHeldAfter) + text;
      default: return text;
    }
  }

 private:
  Kind kind_;
  std::filesystem::path path_;
  hart::UniqueFd given_, reader_;
};

TEST(Writer, AfterASignalGivesUpAStalledReaderAndNotASlowOne) {
  struct Case {
    const char* name;
    int target;        // the standard descriptor that the output is
    bool stalled;      // the reader takes nothing
    bool nonblocking;  // the output is handed down with O_NONBLOCK
    Written expected;
    Kind kind = Kind::kPipe;
    std::size_t pace = 100;  // bytes a slow reader takes each 100 ms
  };
  const Case cases[] = {
      {"standard output, a stalled reader", STDOUT_FILENO, true, false, kStalledAfterTheBound},
      {"standard error, a stalled reader", STDERR_FILENO, true, false, kStalledAfterTheBound},
      {"standard output, a slow reader", STDOUT_FILENO, false, false, kWhole},
      {"standard error, a slow reader", STDERR_FILENO, false, false, kWhole},
      {"standard output without blocking, a slow reader", STDOUT_FILENO, false, true, kWhole},
      {"standard error without blocking, a stalled reader", STDERR_FILENO, true, true, kStalledAfterTheBound},
      {"standard output a socket, a stalled reader", STDOUT_FILENO, true, false, kStalledAfterTheBound, Kind::kSocket},
      {"standard output a socket, 1000 bytes a second", STDOUT_FILENO, false, false, kWhole, Kind::kSocket},
      {"standard output a socket, 100 bytes a second", STDOUT_FILENO, false, false, kWhole, Kind::kSocket, 10},
      {"standard error a terminal, a stalled reader", STDERR_FILENO, true, false, kStalledAfterTheBound,
       Kind::kTerminal},
      {"standard error a terminal, 1000 bytes a second", STDERR_FILENO, false, false, kWhole, Kind::kTerminal},
      {"standard output a terminal's master side, a stalled reader", STDOUT_FILENO, true, false, kStalledAfterTheBound,
       Kind::kTerminalMaster},
      {"standard output a terminal's master side, 1000 bytes a second", STDOUT_FILENO, false, false, kWhole,
       Kind::kTerminalMaster},
  };
  std::string text;
  // More than a pipe or a socket holds.
  for (int i = 0; text.size() < 8 * ddhost::kBlock; ++i) text += "line " + std::to_string(i) + " of the output\n";
  std::vector<std::thread> readers;
  struct Seen {
    std::optional<std::string> read;
    int status = -1;
  };
  std::vector<Seen> seen(std::size(cases));
  TempFolder temp;
  std::vector<std::unique_ptr<Output>> outputs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const Output& output = *outputs.emplace_back(std::make_unique<Output>(c.kind, temp / std::to_string(i)));
    ASSERT_GE(output.given(), 0) << std::strerror(errno);
    if (c.nonblocking) ::fcntl(output.given(), F_SETFL, O_NONBLOCK);
    const pid_t pid = ForkWork([&]() -> int {
      if (::dup2(output.given(), c.target) != c.target) return 10;
      ::close(output.reader());
      ::close(output.given());
      ddhost::RunSignals signals;
      std::raise(SIGTERM);
      const auto start = Clock::now();
      const auto failure = ddhost::WriteAll(c.target, text);
      if (!failure) return kWhole;
      if (failure->cause != ddhost::WriteFailure::Cause::kStalled || failure->error != SIGTERM) return kOtherFailure;
      return Clock::now() - start >= ddhost::kStalledReader ? kStalledAfterTheBound : kStalledTooSoon;
    });
    outputs[i]->HandedDown();
    readers.emplace_back([&seen, &output, i, pid, stalled = c.stalled, pace = c.pace] {
      seen[i].read = Read(output.reader(), pid, stalled, output.endless(), pace, 7s, seen[i].status);
    });
  }
  for (auto& reader : readers) reader.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(seen[i].read) << "the writer did not end";
    ASSERT_TRUE(WIFEXITED(seen[i].status));
    EXPECT_EQ(WEXITSTATUS(seen[i].status), c.expected) << "0: whole, 1: stalled, 2: too soon, 3: another failure";
    if (c.expected == kWhole) {
      EXPECT_EQ(seen[i].read->size(), text.size());
      EXPECT_TRUE(*seen[i].read == text);
    } else {
      EXPECT_TRUE(text.starts_with(*seen[i].read));
      EXPECT_LT(seen[i].read->size(), text.size());
    }
  }
}

// After a signal, a standard output whose reader was given up is given up
// for the rest of the process: each later write is dropped at once, so
// that the bound holds once, not once a line. Before it, a line that fits
// into the room left in a full pipe is written at once, also where the
// pipe is handed down with O_NONBLOCK (no wait for a POLLOUT that a pipe
// gives only once a whole page is free). In a child, which its alarm ends
// where a write waits for ever.
TEST(Writer, AStalledReaderIsGivenUpOnceAndALineGoesIntoTheRoomLeft) {
  for (const bool nonblocking : {false, true}) {
    SCOPED_TRACE(nonblocking ? "handed down with O_NONBLOCK" : "blocking");
    const int failed_step = InChild([nonblocking] {
      ::alarm(60);
      Pipe err;
      if (nonblocking && ::fcntl(err.fd[1], F_SETFL, O_NONBLOCK) != 0) return 10;
      constexpr std::string_view kLine = "ddhost: a short line\n";
      const std::string filler = err.Fill(kLine.size());
      if (::dup2(err.fd[1], STDERR_FILENO) != STDERR_FILENO) return 11;
      if (ddhost::WriteAll(STDERR_FILENO, kLine)) return 1;  // nobody reads: the room left takes it
      std::string held(filler.size() + kLine.size(), '\0');
      if (::read(err.fd[0], held.data(), held.size()) != static_cast<ssize_t>(held.size())) return 12;
      if (held != filler + std::string(kLine)) return 2;
      err.Fill();
      ddhost::RunSignals signals;
      std::raise(SIGTERM);
      const auto first = ddhost::WriteAll(STDERR_FILENO, kLine);
      if (!first || first->cause != ddhost::WriteFailure::Cause::kStalled) return 3;
      const auto start = Clock::now();
      const auto again = ddhost::WriteAll(STDERR_FILENO, kLine);
      if (!again || again->cause != ddhost::WriteFailure::Cause::kStalled || again->error != SIGTERM) return 4;
      return Clock::now() - start < ddhost::kStalledReader ? 0 : 5;
    });
    EXPECT_EQ(failed_step, 0) << "1, 2: the line not written into the room; 3: not given up; 4, 5: waited for again";
  }
}

// An output that cannot be written (open for reading alone), whatever its
// kind, is told so at once: a dump ends with exit code 1 and the line that
// says why, a run whose standard error is such ends as it would (its JSON
// whole). Nothing waits for a POLLOUT that never comes.
TEST(Writer, AnOutputOpenForReadingAloneIsToldSoAtOnce) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::function<int(Pipe&)> open;  // the descriptor, open for reading alone
  };
  const Case cases[] = {
      {"the read end of a pipe", [](Pipe& p) { return ::fcntl(p.fd[0], F_DUPFD_CLOEXEC, 3); }},
      {"the read end of a pipe, without blocking",
       [](Pipe& p) {
         const int fd = ::fcntl(p.fd[0], F_DUPFD_CLOEXEC, 3);
         ::fcntl(fd, F_SETFL, O_NONBLOCK);
         return fd;
       }},
      {"a terminal",
       [](Pipe&) {
         const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
         if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return -1;
         const int fd = ::open(::ptsname(master), O_RDONLY | O_NOCTTY | O_CLOEXEC);
         ::close(master);  // the slave side stays
         return fd;
       }},
      {"/dev/null", [](Pipe&) { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool run : {false, true}) {
      Pipe readable, said_pipe, written_pipe;
      const int fd = c.open(readable);
      ASSERT_GE(fd, 0) << std::strerror(errno);
      std::string said, written;
      int status = -1;
      {
        // A dump with that output; a run (that aborts at its first prompt,
        // which it tells on standard error) with that standard error.
        Ddhost ddhost({run ? std::vector<std::string>{"run", "loop_test"} : std::vector<std::string>{"dump"},
                       "/dev/null", run ? written_pipe.fd[1] : fd, run ? fd : said_pipe.fd[1]});
        ::close(fd);
        said_pipe.Close(1);
        written_pipe.Close(1);
        ASSERT_TRUE(ddhost.ReadToEnd({{said_pipe.fd[0], &said}, {written_pipe.fd[0], &written}}, 60'000));
        status = ddhost.Status();
      }
      ASSERT_TRUE(WIFEXITED(status));
      if (run) {
        EXPECT_TRUE(nlohmann::json::parse(written)["Outcome"]["Aborted"].get<bool>());
      } else {
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(said, "ddhost: cannot write the output: " + std::string(std::strerror(EBADF)) + "\n");
      }
    }
  }
}

// A description of its own is opened anew only where that reaches the
// very object that the descriptor is open on (a pipe, a FIFO, a terminal's
// slave side): written without blocking, while the given one keeps its
// flags. Nowhere else is anything opened: not a terminal's master side,
// where that makes a new terminal, nor /dev/null, /dev/full, a file or a
// socket. A descriptor that is another object by the time it is opened
// anew (another pipe put in its place) gives none.
TEST(OwnDescription, IsOpenedAnewOnlyWhereThatReachesTheSameObject) {
  struct Case {
    const char* name;
    Kind kind;
    bool own;
    bool replaced = false;  // another pipe put in its place before it is opened anew
  };
  const Case cases[] = {
      {"a pipe", Kind::kPipe, true},
      {"a FIFO", Kind::kFifo, true},
      {"a terminal's slave side", Kind::kTerminal, true},
      {"a terminal's master side", Kind::kTerminalMaster, false},
      {"/dev/null", Kind::kNull, false},
      {"/dev/full", Kind::kFull, false},
      {"a file", Kind::kFileAtOffset, false},
      {"a socket", Kind::kSocket, false},
      {"a pipe replaced before it is opened anew", Kind::kPipe, false, true},
  };
  TempFolder temp;
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Output output(c.kind, temp / std::to_string(++made));
    ASSERT_GE(output.given(), 0) << std::strerror(errno);
    Pipe other;
    struct stat given {};
    ASSERT_EQ(::fstat(output.given(), &given), 0);
    int opened = 0;
    before_open = [&](const char* path) {
      if (std::string_view(path).starts_with("/proc/self/fd/")) ++opened;
      if (c.replaced) ::dup2(other.fd[1], output.given());
    };
    const hart::UniqueFd own = ddhost::OwnDescription(output.given(), O_WRONLY);
    before_open = nullptr;
    EXPECT_EQ(opened, c.own || c.replaced ? 1 : 0);
    EXPECT_EQ(::fcntl(output.given(), F_GETFL) & O_NONBLOCK, 0);
    ASSERT_EQ(static_cast<bool>(own), c.own);
    if (!c.own) continue;
    struct stat reached {};
    ASSERT_EQ(::fstat(own.get(), &reached), 0);
    EXPECT_EQ(reached.st_dev, given.st_dev);
    EXPECT_EQ(reached.st_ino, given.st_ino);
    EXPECT_EQ(reached.st_rdev, given.st_rdev);
    EXPECT_EQ(::fcntl(own.get(), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_WRONLY | O_NONBLOCK);
  }
}

// What a run of ddhost left: how it ended, what its output of a kind
// holds, and what the other standard output (a pipe) got.
struct Left {
  int status = -1;
  std::string held;
  std::string other;
  // How long ddhost went on after the output's reader last took some of it
  // (after ddhost started, where it took none): until the other one ended.
  Clock::duration unread_for{};
};

// How the output's reader reads: all that is there each time, or `piece`
// bytes each `every`; nothing more once it has taken `until` bytes.
struct Reading {
  std::size_t piece = 65536;
  std::chrono::milliseconds every{0};
  std::size_t until = std::string::npos;
};

// Runs ddhost with the output as its standard output or error (`stream`)
// and a pipe as the other, both read while it runs, the output as
// `reading` says. At a terminal (its standard input a pseudo-terminal, in a
// session of its own), SIGTERM comes once ddhost waits for a line there.
Left RunWith(const std::vector<std::string>& args, bool at_terminal, int stream, Output& output,
             const Reading& reading = {}) {
  Left left;
  Pipe other;
  hart::UniqueFd terminal;
  char in[64] = "/dev/null";
  if (at_terminal) {
    terminal = hart::Opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!terminal || ::grantpt(terminal.get()) != 0 || ::unlockpt(terminal.get()) != 0 ||
        ::ptsname_r(terminal.get(), in, sizeof in) != 0) {
      ADD_FAILURE() << "cannot open a pseudo-terminal: " << std::strerror(errno);
      return left;
    }
  }
  const bool out = stream == STDOUT_FILENO;
  Ddhost ddhost({.args = args,
                 .in = in,
                 .out = out ? output.given() : other.fd[1],
                 .err = out ? other.fd[1] : output.given(),
                 .own_session = at_terminal});
  output.HandedDown();
  other.Close(1);
  std::string read;
  bool signalled = !at_terminal, other_open = true, output_open = output.reader() >= 0;
  char buffer[65536];
  auto taken = Clock::now(), next = taken, ended = taken;
  for (const auto limit = Clock::now() + 120s; other_open || output_open;) {
    const auto now = Clock::now();
    if (now > limit) {
      ADD_FAILURE() << "ddhost did not end within the time limit";
      ::kill(ddhost.pid(), SIGKILL);
      break;
    }
    if (!signalled && ddhost.WaitsForALine()) signalled = ::kill(ddhost.pid(), SIGTERM) == 0;
    // Once ddhost has ended (the pipe ended), what is left unread stays so.
    if (!other_open && read.size() >= reading.until) break;
    const bool due = output_open && read.size() < reading.until && now >= next;
    const auto look = due ? 100ms : std::clamp(std::chrono::ceil<std::chrono::milliseconds>(next - now), 1ms, 100ms);
    pollfd ready[2] = {{other_open ? other.fd[0] : -1, POLLIN, 0}, {due ? output.reader() : -1, POLLIN, 0}};
    // Once ddhost has ended, an endless output has given all it holds
    // where it has nothing more.
    if (::poll(ready, 2, static_cast<int>(look.count())) == 0 && due && !other_open && output.endless()) break;
    for (const int i : {0, 1}) {
      if (ready[i].revents == 0) continue;
      const std::size_t size =
          i == 0 ? sizeof buffer : std::min({sizeof buffer, reading.piece, reading.until - read.size()});
      // Before the read: ddhost sees the read after that, however late this
      // thread gets on.
      const auto reading_at = Clock::now();
      const ssize_t n = ::read(ready[i].fd, buffer, size);
      if (n > 0) (i == 0 ? left.other : read).append(buffer, static_cast<std::size_t>(n));
      if (n > 0 && i == 1) {
        taken = reading_at;
        next = taken + reading.every;
      }
      // EIO: a terminal's other side closed.
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) (i == 0 ? other_open : output_open) = false;
      if (i == 0 && !other_open) ended = Clock::now();
    }
  }
  left.unread_for = ended - taken;
  left.status = ddhost.Status();
  left.held = output.Taken(read);
  return left;
}

// Each kind of output that ddhost may be handed as its standard output or
// error, and that keeps what it takes (a pipe, a FIFO, a file at an
// offset or appended to, a terminal's slave side or master side, also one
// whose parent closed its own copy of the master side, a socket), gets
// every byte that a pipe gets, byte for byte, and ddhost
// ends as it does with a pipe; /dev/null takes them; /dev/full as standard
// output makes the one line that says so, and exit code 1 where no signal
// ends ddhost. So in a dump, in a run that tells its line on standard
// error, and in a run at a terminal that SIGTERM aborts at its first
// prompt. The kinds side by side, each held to the run to a pipe.
TEST(Writer, EachKindOfOutputGetsWhatAPipeGets) {
  const std::pair<const char*, Kind> kinds[] = {
      {"a pipe", Kind::kPipe},  // the run that the others are held to
      {"a FIFO", Kind::kFifo},
      {"a file at an offset", Kind::kFileAtOffset},
      {"a file appended to", Kind::kAppendedFile},
      {"/dev/null", Kind::kNull},
      {"/dev/full", Kind::kFull},
      {"a terminal's slave side", Kind::kTerminal},
      {"a terminal's master side", Kind::kTerminalMaster},
      {"a terminal's master side, its parent's copy closed", Kind::kLastTerminalMaster},
      {"a socket", Kind::kSocket},
  };
  struct Run {
    const char* name;
    std::vector<std::string> args;
    bool at_terminal;
  };
  const Run runs[] = {
      {"a dump", {"dump"}, false},
      {"a run that tells its line", {"run", "loop_test"}, false},
      {"a run that SIGTERM aborts", {"run", "loop_test"}, true},
  };
  const std::string no_space = "ddhost: cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n";
  TempFolder temp;
  int made = 0;
  for (const Run& r : runs) {
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
      SCOPED_TRACE(std::string(r.name) + (stream == STDOUT_FILENO ? ", standard output" : ", standard error"));
      std::vector<std::unique_ptr<Output>> outputs;
      for (const auto& [name, kind] : kinds) {
        outputs.push_back(std::make_unique<Output>(kind, temp / std::to_string(++made)));
        ASSERT_GE(outputs.back()->given(), 0) << name << ": " << std::strerror(errno);
      }
      std::vector<Left> left(std::size(kinds));
      std::vector<std::thread> children;
      for (std::size_t i = 0; i < std::size(kinds); ++i) {
        children.emplace_back([&, i] { left[i] = RunWith(r.args, r.at_terminal, stream, *outputs[i]); });
      }
      for (auto& child : children) child.join();
      const Left& pipe = left[0];
      if (r.at_terminal) {
        ASSERT_TRUE(WIFSIGNALED(pipe.status) && WTERMSIG(pipe.status) == SIGTERM) << pipe.other;
      } else {
        ASSERT_TRUE(WIFEXITED(pipe.status) && WEXITSTATUS(pipe.status) == 0) << pipe.other;
      }
      for (std::size_t i = 1; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].first);
        const bool told = kinds[i].second == Kind::kFull && stream == STDOUT_FILENO;
        const std::string holds = outputs[i]->Holds(pipe.held);
        EXPECT_TRUE(left[i].held == holds)
            << left[i].held.size() << " bytes, not " << holds.size() << ": " << left[i].held.substr(0, 200);
        EXPECT_EQ(left[i].other, pipe.other + (told ? no_space : ""));
        if (told && !r.at_terminal) {
          EXPECT_TRUE(WIFEXITED(left[i].status) && WEXITSTATUS(left[i].status) == 1) << left[i].status;
        } else {
          EXPECT_EQ(left[i].status, pipe.status);
        }
      }
    }
  }
}

// What ddhost wrote to a terminal's master side whose parent closed its
// own copy (ddhost's is the last) is read to its end before ddhost ends,
// by a reader that takes it slowly, also while the kernel holds more than
// the slave side's queue, whose size then stays as it is: every byte, as
// to a pipe. A reader that takes none of it for kStalledReader is given
// up: ddhost tells so on standard error where that is another output (else
// the line is dropped with the rest) and exits with 1, or ends by the
// signal that aborted the run, no sooner than the bound after the reader's
// last read and well within a time limit. Side by side, each held to the
// run to a pipe.
TEST(Writer, ATerminalsLastMasterSideWaitsForItsReaderWithinTheBound) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int stream;
    bool at_terminal;
    Reading reading;
    bool whole;  // the reader gets every byte; else it is given up
  };
  const Case cases[] = {
      {"a slow reader, 200 bytes each 100 ms", {"items"}, STDOUT_FILENO, false, {200, 100ms}, true},
      {"a reader that takes 100 bytes, then none", {"info"}, STDOUT_FILENO, false, {.until = 100}, false},
      {"standard error, a reader that takes none", {"run", "loop_test"}, STDERR_FILENO, false, {.until = 0}, false},
      {"a run that SIGTERM aborts, a reader that takes none",
       {"run", "loop_test"},
       STDOUT_FILENO,
       true,
       {.until = 0},
       false},
  };
  const std::string given_up =
      "ddhost: cannot write the output: the reader of the terminal's slave side took none of "
      "it for " +
      hart::DurationText(ddhost::kStalledReader) + ", so what it has not read may be lost\n";
  TempFolder temp;
  int made = 0;
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<Left> left(2 * std::size(cases));
  std::vector<std::thread> children;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (const Kind kind : {Kind::kPipe, Kind::kLastTerminalMaster}) {
      Output& output = *outputs.emplace_back(std::make_unique<Output>(kind, temp / std::to_string(++made)));
      ASSERT_GE(output.given(), 0) << std::strerror(errno);
      const std::size_t at = 2 * i + (kind == Kind::kPipe ? 0 : 1);
      const Case& c = cases[i];
      children.emplace_back([&, at, kind] {
        left[at] = RunWith(c.args, c.at_terminal, c.stream, output, kind == Kind::kPipe ? Reading{} : c.reading);
      });
    }
  }
  for (auto& child : children) child.join();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const Left &pipe = left[2 * i], &terminal = left[2 * i + 1];
    if (c.whole) {
      EXPECT_TRUE(terminal.held == pipe.held) << terminal.held.size() << " bytes, not " << pipe.held.size();
      EXPECT_EQ(terminal.other, pipe.other);
      EXPECT_EQ(terminal.status, pipe.status);
      continue;
    }
    EXPECT_TRUE(pipe.held.starts_with(terminal.held));
    EXPECT_EQ(terminal.held.size(), c.reading.until);
    EXPECT_EQ(terminal.other, pipe.other + (c.stream == STDOUT_FILENO ? given_up : ""));
    if (c.at_terminal) {
      EXPECT_TRUE(WIFSIGNALED(terminal.status) && WTERMSIG(terminal.status) == SIGTERM) << terminal.status;
    } else {
      EXPECT_TRUE(WIFEXITED(terminal.status) && WEXITSTATUS(terminal.status) == 1) << terminal.status;
    }
    EXPECT_GE(terminal.unread_for, ddhost::kStalledReader);
    EXPECT_LT(terminal.unread_for, ddhost::kStalledReader + 30s);
  }
}

// A write to the given description that waits all the same (a terminal's
// master side, which is not opened anew, whose output is stopped between
// the wait that found room and the write) is ended by a tick, so that the
// bound holds: where a run signal comes while it waits, where one came
// before it, and in a fault's handler, where every signal is held. The
// reader, who takes none of it, is given up then. In a child, killed
// where the write waits for ever.
TEST(Writer, AWriteThatWaitsOnTheGivenDescriptionIsEndedByATick) {
  struct Case {
    const char* name;
    int signal;  // the run signal after which the reader is given up (SIGALRM: sent while the write waits)
    ddhost::Patience patience;
  };
  const Case cases[] = {
      {"a run signal while it waits", SIGALRM, ddhost::Patience::kUntilSignal},
      {"a run signal before it", SIGTERM, ddhost::Patience::kUntilSignal},
      {"a fault's handler, every signal held", 0, ddhost::Patience::kBounded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int failed_step = InChild(
        [&c] {
          const Output output(Kind::kTerminalMaster, {});
          if (output.given() < 0) return 10;
          ddhost::RunSignals signals;
          bool stopped = false;
          wait_step = [&](WaitStep step) {
            if (step != WaitStep::kFoundReady || stopped) return;
            stopped = ::tcflow(output.given(), TCOOFF) == 0;
            if (c.signal == SIGALRM) ::alarm(1);
          };
          if (c.signal == SIGTERM) std::raise(SIGTERM);
          sigset_t every;
          sigfillset(&every);
          if (c.patience == ddhost::Patience::kBounded) ::pthread_sigmask(SIG_BLOCK, &every, nullptr);
          const auto failure = ddhost::WriteAll(output.given(), std::string(8192, '.'), c.patience);
          if (!stopped) return 1;
          return failure && failure->cause == ddhost::WriteFailure::Cause::kStalled && failure->error == c.signal ? 0
                                                                                                                  : 2;
        },
        60s);
    EXPECT_EQ(failed_step, 0) << "-1: the write waited for ever; 1: the output not stopped; 2: not given up";
  }
}

// A signal that aborted a run ends ddhost by that signal: its default
// action, let through also where it was held, with a core limit of 0 and no
// core file, even where the limit allowed one before (a pattern that
// writes "core" in the current folder leaves none): for each signal.
TEST(EndBySignal, EachSignalEndsDdhostByItWithNoCoreFile) {
  rlimit core{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &core), 0);
  for (const int signal : ddhost::RunSignalNumbers()) {
    SCOPED_TRACE(ddhost::SignalName(signal));
    TempFolder temp;
    const pid_t pid = ForkWork([&] {
      const rlimit allowed{core.rlim_max, core.rlim_max};
      if (::chdir(temp.path().c_str()) != 0 || ::setrlimit(RLIMIT_CORE, &allowed) != 0 ||
          ::prctl(PR_SET_DUMPABLE, 1) != 0 || ::signal(signal, SIG_DFL) == SIG_ERR) {
        return 10;
      }
      ddhost::RunSignals signals;
      if (::raise(signal) != 0 || ddhost::CaughtSignal() != signal) return 11;
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, signal);
      if (::pthread_sigmask(SIG_BLOCK, &held, nullptr) != 0) return 10;
      ddhost::EndByCaughtSignal();
      return 12;
    });
    ASSERT_GE(pid, 0);
    // Its core limit as it ended, read while it is not yet waited for.
    siginfo_t ended{};
    while (::waitid(P_PID, pid, &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    const std::string limits = ReadText("/proc/" + std::to_string(pid) + "/limits");
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_NE(limits.find("Max core file size        0 "), std::string::npos) << limits;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status)
                                     << " (10: not set up, 11: not caught, 12: not ended by the signal)";
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
  }
}

// A read that finds nothing after the wait found input (another reader of
// the terminal took it: EAGAIN) waits again, and reads what comes next.
TEST(TerminalInput, AReadThatFindsNothingWaitsAgain) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  ASSERT_EQ(::write(ends[1], "4.5\n", 4), 4);
  int taken = 0, typed = 0;
  char line[16] = {};
  wait_step = [&](WaitStep step) {
    char other[16];
    if (step == WaitStep::kFoundReady && taken++ == 0) {
      EXPECT_EQ(::read(ends[0], other, sizeof other), 4);
    }
    if (step == WaitStep::kBeforeWait && taken > 0 && typed++ == 0) {
      EXPECT_EQ(::write(ends[1], "7\n", 2), 2);
    }
  };
  const std::size_t n = ddhost::ReadWhenReady(ends[0], line);
  wait_step = nullptr;
  EXPECT_EQ(std::string(line, n), "7\n");
  ::close(ends[0]);
  ::close(ends[1]);
}

// Each command writes its whole output through a standard output that a
// parent handed down without blocking (O_NONBLOCK), and a reader that lets
// the pipe fill first: the same text and exit code as through one that
// blocks.
TEST(Writer, EveryCommandWritesItsWholeOutputWhereStandardOutputDoesNotBlock) {
  TempFolder temp;
  const std::vector<std::vector<std::string>> commands = {
      {"dump"},   {"info"},
      {"items"},  {"show", "loop_test"},
      {"--help"}, {"run", "loop_test", "--script", LoopTestScript(temp, 100)}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    std::string expected, written, said;
    int expected_status = -1;
    {
      Pipe out;
      Ddhost ddhost({args, "/dev/null", out.fd[1], -1});
      out.Close(1);
      ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &expected}}));
      expected_status = ddhost.Status();
    }
    ASSERT_TRUE(WIFEXITED(expected_status) && WEXITSTATUS(expected_status) == 0);
    Pipe out, err;
    ASSERT_GE(::fcntl(out.fd[1], F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(::fcntl(out.fd[1], F_SETFL, O_NONBLOCK), 0);
    Ddhost ddhost({args, "/dev/null", out.fd[1], err.fd[1]});
    out.Close(1);
    err.Close(1);
    // Not read until the pipe is full, or ddhost has ended (a short output).
    const std::string stat = "/proc/" + std::to_string(ddhost.pid()) + "/stat";
    for (const auto until = Clock::now() + 60s; !out.Full() && Clock::now() < until;
         std::this_thread::sleep_for(10ms)) {
      const std::string state = ReadText(stat);
      if (state.find(") Z ") != std::string::npos) break;
    }
    ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}}));
    const int status = ddhost.Status();
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_EQ(said, "");
    EXPECT_EQ(written, expected);
  }
}

// The folder of temporary files: TMPDIR where it names one; an empty TMPDIR
// names none.
TEST(TemporaryFile, TheFolderIsTmpdirWhereItIsSetAndNotEmpty) {
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "/tmp"}, {"", "/tmp"}, {"/var/tmp", "/var/tmp"}, {"x", "x"}};
  for (const auto& [tmpdir, folder] : cases) {
    SCOPED_TRACE(tmpdir.value_or("(unset)"));
    const ScopedEnv set("TMPDIR", tmpdir);
    EXPECT_EQ(ddhost::TemporaryFolder(), folder);
  }
}

}  // namespace
}  // namespace m4q::testing
