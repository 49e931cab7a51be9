// The one writer of ddhost's outputs, on a pipe (or a socket) as standard
// output or error: before a signal it waits for the reader as long as it takes, also
// where the descriptor does not block; after one, a reader that takes none
// of it for the bound is given up, while a slow one that still reads gets
// the whole text. Each case in a child process of its own, side by side,
// the reader here; a writer that never returns is killed at a generous
// time limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/signals.h"
#include "tools/io/temporary_file.h"
#include "tools/io/writer.h"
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
// it can; a stalled one reads nothing until the writer has ended. All that
// it read, or none once the time limit passed (the writer is killed then).
std::optional<std::string> Read(int fd, pid_t writer, bool stalled, std::size_t pace, std::chrono::seconds slow,
                                int& status) {
  std::string read;
  char buffer[65536];
  const auto start = Clock::now();
  const auto limit = start + 120s;
  bool ended = false;
  while (true) {
    if (!ended && ::waitpid(writer, &status, WNOHANG) == writer) ended = true;
    if (Clock::now() > limit) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, &status, 0);
      return std::nullopt;
    }
    if (stalled && !ended) {
      std::this_thread::sleep_for(10ms);
      continue;
    }
    const bool pacing = !stalled && Clock::now() - start < slow;
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) continue;
    const ssize_t n = ::read(fd, buffer, pacing ? pace : sizeof buffer);
    if (n > 0) read.append(buffer, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno == EIO)) break;  // EIO: a terminal's other side closed
    if (pacing) std::this_thread::sleep_for(100ms);
  }
  if (!ended) ::waitpid(writer, &status, 0);
  return read;
}

// The output that the writer writes to.
enum class Kind { kPipe, kSocket, kTerminal };

// Opens the two ends of an output of that kind: [0] read here, [1] given
// to the writer. A terminal is a pseudo-terminal in raw mode (as a
// 9600-baud console): its master side read here, its slave side written.
bool OpenOutput(Kind kind, int (&ends)[2]) {
  if (kind == Kind::kPipe) return ::pipe2(ends, O_CLOEXEC) == 0;
  if (kind == Kind::kSocket) return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0;
  ends[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (ends[0] < 0 || ::grantpt(ends[0]) != 0 || ::unlockpt(ends[0]) != 0) return false;
  ends[1] = ::open(::ptsname(ends[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  if (ends[1] < 0 || ::tcgetattr(ends[1], &modes) != 0) return false;
  ::cfmakeraw(&modes);
  return ::tcsetattr(ends[1], TCSANOW, &modes) == 0;
}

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
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    int ends[2];
    ASSERT_TRUE(OpenOutput(c.kind, ends)) << std::strerror(errno);
    if (c.nonblocking) ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::dup2(ends[1], c.target) != c.target) ::_exit(10);
      ::close(ends[0]);
      ::close(ends[1]);
      ddhost::RunSignals signals;
      std::raise(SIGTERM);
      const auto start = Clock::now();
      const auto failure = ddhost::WriteAll(c.target, text);
      if (!failure) ::_exit(kWhole);
      if (failure->cause != ddhost::WriteFailure::Cause::kStalled || failure->error != SIGTERM) ::_exit(kOtherFailure);
      ::_exit(Clock::now() - start >= ddhost::kStalledReader ? kStalledAfterTheBound : kStalledTooSoon);
    }
    ::close(ends[1]);
    readers.emplace_back([&seen, i, pid, fd = ends[0], stalled = c.stalled, pace = c.pace] {
      seen[i].read = Read(fd, pid, stalled, pace, 7s, seen[i].status);
      ::close(fd);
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
      {"a terminal", [](Pipe&) {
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
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit allowed{core.rlim_max, core.rlim_max};
      if (::chdir(temp.path().c_str()) != 0 || ::setrlimit(RLIMIT_CORE, &allowed) != 0 ||
          ::prctl(PR_SET_DUMPABLE, 1) != 0 || ::signal(signal, SIG_DFL) == SIG_ERR) {
        ::_exit(10);
      }
      ddhost::RunSignals signals;
      if (::raise(signal) != 0 || ddhost::CaughtSignal() != signal) ::_exit(11);
      sigset_t held;
      sigemptyset(&held);
      sigaddset(&held, signal);
      if (::pthread_sigmask(SIG_BLOCK, &held, nullptr) != 0) ::_exit(10);
      ddhost::EndByCaughtSignal();
      ::_exit(12);
    }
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
      {"dump"}, {"info"}, {"items"}, {"show", "loop_test"}, {"--help"},
      {"run", "loop_test", "--script", LoopTestScript(temp, 100)}};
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
    for (const auto until = Clock::now() + 60s; !out.Full() && Clock::now() < until; std::this_thread::sleep_for(10ms)) {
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
