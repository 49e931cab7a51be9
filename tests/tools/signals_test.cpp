// ddhost and the signals that would end it: Ctrl-C, Ctrl-\, SIGTERM and a
// terminal that closes abort a method run as the user's Abort does, and
// ddhost then ends by the signal with its output written; a reader that
// closes the output makes a failure to write, not a death by SIGPIPE. The
// built tool runs in a child, at a pseudo-terminal or with a script; every
// wait is for output, with a generous time limit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/library_files.h"
#include "tools/signals.h"

extern char** environ;

namespace m4q::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;

constexpr int kTimeLimitMs = 300'000;  // a sanitizer build on a busy machine is slow; nothing waits this long when well

// A pipe whose ends no other child inherits.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int end : fd) {
      if (end >= 0) ::close(end);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void Close(int end) {
    ::close(fd[end]);
    fd[end] = -1;
  }
  int fd[2];
};

// The built ddhost in a child. Standard input is the file at `in`, output and
// error the descriptors given. The run's signals and SIGPIPE have their
// default actions there whatever this process does with them, except
// SIGHUP where `ignoring_hangup` (as under nohup). A child of its own
// session takes `in`, a terminal, as its controlling terminal.
class Ddhost {
 public:
  struct Setup {
    std::vector<std::string> args;
    std::string in = "/dev/null";
    int out;
    int err;
    bool own_session = false;
    bool ignoring_hangup = false;
  };

  explicit Ddhost(const Setup& setup) {
    std::vector<std::string> argv_text;
    if (setup.ignoring_hangup) argv_text = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" \"$@\""};
    argv_text.push_back(M4Q_DDHOST);
    argv_text.insert(argv_text.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, setup.in.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, setup.out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, setup.err, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                             (setup.own_session ? POSIX_SPAWN_SETSID : 0)));
    const int spawned = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(spawned);
      pid_ = -1;
    }
  }
  ~Ddhost() {  // a child not waited for: a test that stopped half-way
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Status();
  }
  Ddhost(const Ddhost&) = delete;
  Ddhost& operator=(const Ddhost&) = delete;

  pid_t pid() const { return pid_; }

  // Reads the pipe into `into` until it holds `text`; false when the pipe
  // ended or the time limit passed first.
  bool ReadUntil(int fd, std::string& into, std::string_view text) {
    std::vector<std::pair<int, std::string*>> pipes{{fd, &into}};
    while (into.find(text) == std::string::npos) {
      if (pipes.empty() || !ReadSome(pipes)) return false;
    }
    return true;
  }

  // Reads each pipe to its end; false when the time limit passed first.
  bool ReadToEnd(std::vector<std::pair<int, std::string*>> pipes) {
    while (!pipes.empty()) {
      if (!ReadSome(pipes)) return false;
    }
    return true;
  }

  // How the child ended; one that outlived a time limit is killed.
  int Status() {
    if (pid_ > 0) {
      if (timed_out_) ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
    return status_;
  }

 private:
  // Reads what one of the pipes has; a pipe that has ended leaves the list.
  bool ReadSome(std::vector<std::pair<int, std::string*>>& pipes) {
    std::vector<pollfd> fds;
    for (const auto& [fd, text] : pipes) fds.push_back({fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), kTimeLimitMs);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) {
      ADD_FAILURE() << "no output from ddhost within the time limit";
      timed_out_ = true;
      return false;
    }
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) pipes[i].second->append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR)) pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }

  pid_t pid_ = -1;
  int status_ = -1;
  bool timed_out_ = false;
};

// The run ended aborted, and leave_fixed_current_mode returned the loop
// (it assigned 0 and sent command 40); its closing notice got no answer,
// with the script's answers not yet used up.
void ExpectLoopReturned(const Json& run) {
  EXPECT_EQ(run["Outcome"]["Aborted"], true);
  std::vector<std::string> leave;
  for (const Json& step : run["Transcript"]) {
    if (step["Method"] != "leave_fixed_current_mode") continue;
    if (step["Builtin"] == "AssignFloat") leave.push_back("AssignFloat " + step["Arguments"].dump());
    if (step.contains("Command")) leave.push_back("Command " + step["Command"].dump());
    if (step.contains("Answer")) leave.push_back(step["Builtin"].get<std::string>() + " " + step["Answer"].dump());
  }
  EXPECT_THAT(leave, ElementsAre(R"(AssignFloat ["\"ma_analog_output_1_value\"","0"])", "Command 40",
                                 R"(Acknowledge "none left: abort")"));
}

std::string AbortedBy(const std::string& signal) {
  return "ddhost: the run of loop_test was aborted by " + signal + ", as by the user's Abort\n";
}

class DdhostSignalTest : public ::testing::Test {
 protected:
  // A loop test that fixes 4 mA again and again: its JSON is far more than
  // a pipe holds.
  std::string LongLoopTest() {
    std::string answers = "null";
    for (int i = 0; i < 300; ++i) answers += ", 0, null";
    const auto path = temp_ / "long_run.json";
    WriteText(path, R"({"answers": [)" + answers + "]}");
    return path.string();
  }

  TempFolder temp_;
};

// At a terminal, with 4 mA fixed in the loop test, each signal at the next
// prompt aborts the run as Abort does: the abort method returns the loop
// without asking anything (after SIGHUP the terminal is gone), the JSON is
// written whole, one line says why, and ddhost ends by the signal.
TEST_F(DdhostSignalTest, ASignalAtAPromptAbortsTheRunAndEndsDdhostByIt) {
  struct Case {
    int signal;
    const char* name;
    std::function<void(pid_t, int&)> send;  // to the child, through the terminal's master side
  };
  const Case cases[] = {
      {SIGINT, "SIGINT", [](pid_t, int& master) { EXPECT_EQ(::write(master, "\x03", 1), 1); }},
      {SIGQUIT, "SIGQUIT", [](pid_t, int& master) { EXPECT_EQ(::write(master, "\x1c", 1), 1); }},
      {SIGTERM, "SIGTERM", [](pid_t child, int&) { ::kill(child, SIGTERM); }},
      {SIGHUP, "SIGHUP",
       [](pid_t, int& master) {  // the terminal closes
         ::close(master);
         master = -1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0) << std::strerror(errno);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    termios modes{};
    ASSERT_EQ(::tcgetattr(master, &modes), 0);
    modes.c_lflag |= ISIG | ICANON;
    modes.c_cc[VINTR] = 0x03;
    modes.c_cc[VQUIT] = 0x1c;
    ASSERT_EQ(::tcsetattr(master, TCSANOW, &modes), 0);

    const auto out_file = temp_ / "out.json";
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Pipe err;
    std::string said;
    int status = -1;
    {
      Ddhost ddhost({{"run", "loop_test"}, ::ptsname(master), out, err.fd[1], true});
      ::close(out);
      err.Close(1);
      const std::string confirm = "(Enter to confirm, or abort) > ";
      ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, confirm)) << said;
      ASSERT_EQ(::write(master, "\n", 1), 1);
      ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "(the option's number, or abort) > ")) << said;
      ASSERT_EQ(::write(master, "0\n", 2), 2);
      ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "Fld dev output is fixed at 4 mA\n" + confirm)) << said;
      const std::size_t at_signal = said.size();
      c.send(ddhost.pid(), master);
      ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
      status = ddhost.Status();
      EXPECT_EQ(said.substr(at_signal),
                "\n[leave_fixed_current_mode] Delay:\nReturning fld dev to original output\n" + AbortedBy(c.name));
    }
    if (master >= 0) ::close(master);
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), c.signal);
    EXPECT_FALSE(WCOREDUMP(status));
    const Json run = Json::parse(ReadText(out_file));  // whole
    ExpectLoopReturned(run);
    std::vector<std::string> aborted_at;  // the prompt where the signal came
    for (const Json& step : run["Transcript"]) {
      if (!step.value("AbortsTheRun", false)) continue;
      aborted_at.push_back(step.value("Shown", "") + ": " + step.value("Answer", ""));
    }
    EXPECT_THAT(aborted_at, ElementsAre("Fld dev output is fixed at 4 mA: none left: abort"));
  }
}

// A scripted run, its output read by a pipe, takes the signal while it
// goes on (or while it waits for the pipe): it is aborted at its next prompt
// or abort check. A second signal changes nothing: the clean-up runs to its
// end, and the first signal is the one that ends ddhost. A signal ignored
// when ddhost started (SIGHUP under nohup) stays ignored.
TEST_F(DdhostSignalTest, AScriptedRunIsAbortedByTheFirstSignalAndFinishesItsCleanUp) {
  struct Case {
    const char* name;
    bool ignoring_hangup;
    std::vector<int> sent;
    int ends_by;
    const char* told;
  };
  const Case cases[] = {
      {"SIGTERM", false, {SIGTERM}, SIGTERM, "SIGTERM"},
      {"SIGINT, then SIGTERM", false, {SIGINT, SIGTERM}, SIGINT, "SIGINT"},
      {"SIGHUP ignored, then SIGTERM", true, {SIGHUP, SIGTERM}, SIGTERM, "SIGTERM"},
  };
  const std::string script = LongLoopTest();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe out, err;
    std::string written, said;
    int status = -1;
    {
      Ddhost ddhost({{"run", "loop_test", "--script", script}, "/dev/null", out.fd[1], err.fd[1], false,
                     c.ignoring_hangup});
      out.Close(1);
      err.Close(1);
      // The run has begun: its first block is written, and it cannot end
      // before the rest of it has been read.
      ASSERT_TRUE(ddhost.ReadUntil(out.fd[0], written, "\"Transcript\"")) << written;
      for (int signal : c.sent) ::kill(ddhost.pid(), signal);
      ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), c.ends_by);
    EXPECT_EQ(said, AbortedBy(c.told));
    ExpectLoopReturned(Json::parse(written));
  }
}

// Output into a pipe whose reader has gone: the command goes on to its end
// (a run through its abort methods), one line says that the output could
// not be written, exit code 1; no death by SIGPIPE.
TEST_F(DdhostSignalTest, AClosedOutputPipeIsAFailureToWrite) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"dump"}, std::vector<std::string>{"run", "loop_test", "--script", LongLoopTest()}}) {
    SCOPED_TRACE(args.front());
    Pipe out, err;
    out.Close(0);
    std::string said;
    int status = -1;
    {
      Ddhost ddhost({args, "/dev/null", out.fd[1], err.fd[1]});
      out.Close(1);
      err.Close(1);
      ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << ::strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said, "ddhost: cannot write the output: " + std::string(std::strerror(EPIPE)) + "\n");
  }
}

// The line says what the signal did: where the run asked after it came, it
// was aborted; where it did not, the run went to its end. Without a signal,
// the signals' actions are put back as they were. In a child, which keeps
// what it caught.
TEST(RunSignals, TheLineSaysWhetherTheRunWasAbortedAndNothingCaughtIsPutBack) {
  const int failed_step = InChild([] {
    {
      ddhost::RunSignals none(false);
      if (none.Requested() || none.Notice("m")) return 1;
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    if (after.sa_handler != SIG_DFL) return 2;
    ddhost::RunSignals signals(false);
    std::raise(SIGTERM);
    if (signals.Notice("m") != "SIGTERM came when m had no prompt or abort check left: the run went to its end") return 3;
    if (!signals.Requested()) return 4;
    if (signals.Notice("m") != "the run of m was aborted by SIGTERM, as by the user's Abort") return 5;
    return 0;
  });
  EXPECT_EQ(failed_step, 0);
}

}  // namespace
}  // namespace m4q::testing
