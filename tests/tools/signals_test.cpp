// ddhost and the signals that would end it: Ctrl-C, Ctrl-\, SIGTERM, a
// terminal that closes, the soft limit of processor time, and every other
// signal from outside whose default action ends the process abort a method
// run as the user's Abort does, also while its output waits for a reader
// that reads nothing, and ddhost then ends by the signal with what can be
// written written, and no core file; a fault (sent, or raised inside
// ddhost) ends it by its signal, once it told that the output may still be
// fixed; a reader that closes the output, or a file at its size limit,
// makes a failure to write, not a death by SIGPIPE or SIGXFSZ. The built tool runs in a child, at a pseudo-terminal or
// with a script; every wait is for output or for a state of the child, with a generous time limit. And the wait for a
// line at a terminal, with a signal that comes at each of its steps.
#include "tools/io/signals.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/run/run_notices.h"
#include "tools/run/terminal_input.h"

namespace m4q::testing {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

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

// The warning that loop_test shows first.
constexpr std::string_view kLoopTestWarning = "Warning - Loop should be removed from automatic control.";

std::string AbortedBy(const std::string& signal) {
  return "ddhost: the run of loop_test was aborted by " + signal + ", as by the user's Abort\n";
}

// A pseudo-terminal's master side, in the mode of a user's terminal
// (Ctrl-C and Ctrl-\ send their signals, lines are edited): -1 where none
// can be opened.
int OpenTerminal() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0) << std::strerror(errno);
  if (master < 0) return -1;
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  termios modes{};
  if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::tcgetattr(master, &modes) != 0) {
    ADD_FAILURE() << "cannot set up a pseudo-terminal: " << std::strerror(errno);
    ::close(master);
    return -1;
  }
  modes.c_lflag |= ISIG | ICANON;
  modes.c_cc[VINTR] = 0x03;
  modes.c_cc[VQUIT] = 0x1c;
  ::tcsetattr(master, TCSANOW, &modes);
  return master;
}

// The core limit as high as it goes, so that a core file would be written
// (in the child's folder, or wherever the system's core pattern says).
std::vector<std::pair<int, rlimit>> CoreFilesKept() {
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = core.rlim_max;
  return {{RLIMIT_CORE, core}};
}

class DdhostSignalTest : public ::testing::Test {
 protected:
  // A loop test that fixes 4 mA again and again: its JSON is far more than
  // a pipe holds.
  std::string LongLoopTest() { return LoopTestScript(temp_, 300); }

  TempFolder temp_;
};

// At a terminal, with 4 mA fixed in the loop test, each signal at the next
// prompt aborts the run as Abort does: the abort method returns the loop
// without asking anything (after SIGHUP the terminal is gone), the JSON is
// written whole, one line says why, and ddhost ends by the signal, with no
// core file where the limit would let one be written (SIGQUIT, SIGXCPU).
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
      {SIGXCPU, "SIGXCPU", [](pid_t child, int&) { ::kill(child, SIGXCPU); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master = OpenTerminal();
    ASSERT_GE(master, 0);

    const auto out_file = temp_ / "out.json";
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Pipe err;
    std::string said;
    int status = -1;
    {
      Ddhost ddhost(
          {{"run", "loop_test"}, ::ptsname(master), out, err.fd[1], true, false, CoreFilesKept(), temp_.path()});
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

// A terminal's master side as standard input, the user typing on its
// slave side (as at the other end of a terminal emulator): ddhost reads the
// lines typed there, not those of a new terminal, and a signal at the next
// prompt aborts the run, and ends ddhost by it.
TEST_F(DdhostSignalTest, ATerminalsMasterSideAsStandardInputIsReadWhereTheUserTypes) {
  const int master = OpenTerminal();
  ASSERT_GE(master, 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios modes{};
  ASSERT_TRUE(slave >= 0 && ::tcgetattr(slave, &modes) == 0) << std::strerror(errno);
  modes.c_oflag &= ~OPOST;  // a line typed comes as it is
  ASSERT_EQ(::tcsetattr(slave, TCSANOW, &modes), 0);
  Pipe out, err;
  std::string said, written;
  int status = -1;
  {
    Ddhost ddhost({.args = {"run", "loop_test"}, .out = out.fd[1], .err = err.fd[1], .in_fd = master});
    out.Close(1);
    err.Close(1);
    ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "(Enter to confirm, or abort) > ")) << said;
    ASSERT_EQ(::write(slave, "\n", 1), 1);
    ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "(the option's number, or abort) > ")) << said;
    ::kill(ddhost.pid(), SIGTERM);
    ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}})) << said;
    status = ddhost.Status();
  }
  ::close(slave);
  ::close(master);
  ASSERT_TRUE(WIFSIGNALED(status)) << said;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_THAT(said, EndsWith("(the option's number, or abort) > " + AbortedBy("SIGTERM")));
  const Json run = Json::parse(written);
  std::vector<std::string> answered;
  for (const Json& step : run["Transcript"]) {
    if (step.contains("Answer")) answered.push_back(step["Builtin"].get<std::string>() + " " + step["Answer"].dump());
  }
  // The line typed confirms the first prompt; the signal aborts at the
  // second, and the abort method's prompt waits for no line.
  EXPECT_THAT(answered, ElementsAre("Acknowledge \"confirm\"", "SelectFromList \"none left: abort\"",
                                    "Acknowledge \"none left: abort\""));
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
      Ddhost ddhost(
          {{"run", "loop_test", "--script", script}, "/dev/null", out.fd[1], err.fd[1], false, c.ignoring_hangup});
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

// Output that cannot be written, into a pipe whose reader has gone or a
// file at the limit of its size (`ulimit -f`, with room for the library's
// sealed copy, appended to with >>), or on a full device: the command goes
// on to its end (a run through its abort methods, which return the loop:
// else a line would say that the output may still be fixed), one line
// says why, exit code 1; no death by SIGPIPE or SIGXFSZ.
TEST_F(DdhostSignalTest, AnOutputThatCannotBeWrittenIsAFailureToWrite) {
  constexpr std::size_t kRoom = 65536;  // in the file, before its limit: less than a run's JSON
  const auto library_size = static_cast<rlim_t>(std::filesystem::file_size(M4Q_COMPONENT_LIBRARY));
  const rlim_t file_limit = library_size + (rlim_t{1} << 20);
  struct Case {
    const char* name;
    int error;
    std::vector<std::pair<int, rlimit>> limits;
  };
  const Case cases[] = {
      {"a pipe whose reader has gone", EPIPE, {}},
      {"a file at its size limit", EFBIG, {{RLIMIT_FSIZE, rlimit{file_limit, file_limit}}}},
      {"a full device", ENOSPC, {}},
  };
  const std::string script = LoopTestScript(temp_, 40);
  for (const Case& c : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dump"}, std::vector<std::string>{"run", "loop_test", "--script", script}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + args.front());
      Pipe out, err;
      out.Close(0);
      int to = out.fd[1];
      const auto file = temp_ / "out.json";
      if (c.error == EFBIG) {
        WriteText(file, "");
        std::filesystem::resize_file(file, file_limit - kRoom);
        to = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      } else if (c.error == ENOSPC) {
        to = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      }
      std::string said;
      int status = -1;
      {
        Ddhost ddhost({args, "/dev/null", to, err.fd[1], false, false, c.limits});
        if (to != out.fd[1]) ::close(to);
        out.Close(1);
        err.Close(1);
        ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
        status = ddhost.Status();
      }
      ASSERT_TRUE(WIFEXITED(status)) << "ended by " << ::strsignal(WTERMSIG(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
      EXPECT_EQ(said, "ddhost: cannot write the output: " + std::string(std::strerror(c.error)) + "\n");
      if (c.error == EFBIG) {
        EXPECT_EQ(std::filesystem::file_size(file), file_limit);  // filled to the limit
      }
    }
  }
}

// With its output a pipe that nobody reads, a run waits to write. A run
// signal ends that wait: once the reader has taken none of the output for
// a while after it, the rest is dropped, the run is aborted and its abort
// method returns the loop (else a line would say that the output may still
// be fixed at 4 mA), standard error says so, and ddhost ends by the signal,
// soon. The children run side by side.
TEST_F(DdhostSignalTest, ARunSignalEndsTheWaitForAReaderThatReadsNothing) {
  struct Child {
    int signal;
    Pipe out, err;
    std::unique_ptr<Ddhost> ddhost;
  };
  const std::string script = LongLoopTest();
  std::vector<std::unique_ptr<Child>> children;
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXCPU}) {
    auto& c = *children.emplace_back(std::make_unique<Child>());
    c.signal = signal;
    c.ddhost = std::make_unique<Ddhost>(Ddhost::Setup{{"run", "loop_test", "--script", script},
                                                      "/dev/null",
                                                      c.out.fd[1],
                                                      c.err.fd[1],
                                                      false,
                                                      false,
                                                      CoreFilesKept(),
                                                      temp_.path()});
    c.out.Close(1);
    c.err.Close(1);
  }
  for (const auto& c : children) {
    ASSERT_TRUE(c->ddhost->Until([&c] { return c->out.Full() && c->ddhost->Sleeps(); }));
    ::kill(c->ddhost->pid(), c->signal);
  }
  for (const auto& c : children) {
    const std::string name = std::string("SIG") + ::sigabbrev_np(c->signal);
    SCOPED_TRACE(name);
    std::string said, written;
    ASSERT_TRUE(c->ddhost->ReadToEnd({{c->err.fd[0], &said}}, 60'000)) << said;
    const int status = c->ddhost->Status();
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), c->signal);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_EQ(said, AbortedBy(name) +
                        "ddhost: cannot write the output: the reader took none of it for 2 seconds after " + name +
                        ", so the rest is dropped\n");
    ASSERT_TRUE(c->ddhost->ReadToEnd({{c->out.fd[0], &written}}));
    EXPECT_EQ(written.find("\"Outcome\""), std::string::npos);  // dropped
  }
}

// At a terminal, with 4 mA fixed in the loop test and standard error a
// pipe that nobody reads any more, the next prompt waits to be written. A
// signal ends that wait: once the reader has taken none of it for the
// bound, the rest of standard error is dropped, the run is aborted and its
// abort method returns the loop (the JSON whole), and ddhost ends by the
// signal, soon.
TEST_F(DdhostSignalTest, ARunSignalEndsTheWaitForAStandardErrorThatNobodyReads) {
  const int master = OpenTerminal();
  ASSERT_GE(master, 0);
  const auto out_file = temp_ / "out.json";
  const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Pipe err;
  std::string said, filler;
  int status = -1;
  {
    Ddhost ddhost({{"run", "loop_test"}, ::ptsname(master), out, err.fd[1], true, false, {}, temp_.path()});
    ::close(out);
    ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "(Enter to confirm, or abort) > ")) << said;
    ASSERT_EQ(::write(master, "\n", 1), 1);
    ASSERT_TRUE(ddhost.ReadUntil(err.fd[0], said, "(the option's number, or abort) > ")) << said;
    // Room for the first two bytes of the next prompt: once they are
    // taken, the answer was read and ddhost waits for standard error.
    filler = err.Fill(2);
    err.Close(1);
    ASSERT_EQ(::write(master, "0\n", 2), 2);
    ASSERT_TRUE(ddhost.Until([&] { return err.Full() && ddhost.InWait(); }));
    ::kill(ddhost.pid(), SIGTERM);
    // Nothing read until ddhost has ended, within a generous limit.
    ASSERT_TRUE(ddhost.Ended(60'000)) << "ddhost still waits for standard error";
    std::string after;
    ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &after}}));
    status = ddhost.Status();
    EXPECT_EQ(after, filler + "\n[");  // the rest dropped
  }
  ::close(master);
  ASSERT_TRUE(WIFSIGNALED(status)) << said;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ExpectLoopReturned(Json::parse(ReadText(out_file)));
}

// With a soft limit of processor time (ulimit -S -t 6), the kernel's
// SIGXCPU aborts the run as SIGTERM does: the abort method returns the loop
// (else a line would say that the output may still be fixed), one line
// says why, and ddhost ends by SIGXCPU, with no core file where the limit
// would let one be written. The SIGXCPU that follow, one a second, change
// nothing. (Unaborted, the run would take far longer than the limit; the
// limit leaves room for loading the library and reading the script first,
// which take about a second of processor time in a sanitizer build and more
// on a busy machine: a signal before the run would end ddhost untold.)
TEST_F(DdhostSignalTest, TheSoftLimitOfProcessorTimeAbortsTheRun) {
  auto limits = CoreFilesKept();
  limits.emplace_back(RLIMIT_CPU, rlimit{6, 60});  // seconds; SIGKILL at the hard limit
  const int out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  Pipe err;
  std::string said;
  int status = -1;
  {
    Ddhost ddhost({{"run", "loop_test", "--script", LoopTestScript(temp_, 100'000)},
                   "/dev/null",
                   out,
                   err.fd[1],
                   false,
                   false,
                   limits,
                   temp_.path()});
    ::close(out);
    err.Close(1);
    ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
    status = ddhost.Status();
  }
  ASSERT_TRUE(WIFSIGNALED(status)) << said;
  EXPECT_EQ(WTERMSIG(status), SIGXCPU);
  EXPECT_FALSE(WCOREDUMP(status));
  EXPECT_EQ(said, AbortedBy("SIGXCPU"));
}

// Ctrl-C (SIGINT) while a prompt's write to standard error waits (a full
// pipe) does not make standard error fail: once the pipe is read, the
// prompt is there whole, and the run's last line after it. The signal is
// sent, and taken, before the pipe is read, so that it comes in the write.
TEST_F(DdhostSignalTest, ACtrlCWhileAPromptWaitsToBeWrittenKeepsTheLastLine) {
  const int master = OpenTerminal();
  ASSERT_GE(master, 0);
  const int out = ::open((temp_ / "out.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Pipe err;
  const std::string filler = err.Fill();
  std::string said;
  int status = -1;
  {
    Ddhost ddhost({{"run", "loop_test"}, ::ptsname(master), out, err.fd[1], true});
    ::close(out);
    err.Close(1);
    ASSERT_TRUE(ddhost.Until([&ddhost] { return ddhost.InWait(); }));
    ::kill(ddhost.pid(), SIGINT);
    ASSERT_TRUE(ddhost.Until([&ddhost] { return !ddhost.Pending(SIGINT); }));
    ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
    status = ddhost.Status();
  }
  ::close(master);
  ASSERT_TRUE(WIFSIGNALED(status)) << said;
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  ASSERT_EQ(said.substr(0, filler.size()), filler);
  EXPECT_EQ(said.substr(filler.size()), "\n[loop_test] Acknowledge:\n" + std::string(kLoopTestWarning) +
                                            "\n(Enter to confirm, or abort) > " + AbortedBy("SIGINT"));
}

// A second signal after the run's last line, while ddhost tells that its
// output could not be written (and waits for standard error, a full pipe,
// which is read soon after), changes nothing: ddhost ends by the first,
// which aborted the run.
TEST_F(DdhostSignalTest, ASecondSignalAfterTheRunsLastLineChangesNothing) {
  for (const auto& [first, second] : {std::pair{SIGINT, SIGTERM}, std::pair{SIGTERM, SIGUSR1}}) {
    SCOPED_TRACE(std::string(::sigabbrev_np(first)) + ", then " + ::sigabbrev_np(second));
    Pipe out, err;
    const std::string run_line = AbortedBy(std::string("SIG") + ::sigabbrev_np(first));
    const std::string filler = err.Fill(run_line.size());  // room for that line, and none after it
    std::string written, said;
    int status = -1;
    {
      Ddhost ddhost({{"run", "loop_test", "--script", LongLoopTest()}, "/dev/null", out.fd[1], err.fd[1]});
      out.Close(1);
      err.Close(1);
      ASSERT_TRUE(ddhost.ReadUntil(out.fd[0], written, "\"Transcript\"")) << written;
      ::kill(ddhost.pid(), first);
      out.Close(0);  // the reader goes: the rest cannot be written
      ASSERT_TRUE(ddhost.Until([&] { return err.Full() && ddhost.Sleeps(); }));
      ::kill(ddhost.pid(), second);
      ASSERT_TRUE(ddhost.Until([&ddhost, second = second] { return !ddhost.Pending(second); }));
      ASSERT_TRUE(ddhost.ReadToEnd({{err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), first);
    EXPECT_EQ(said, filler + run_line + "ddhost: cannot write the output: " + std::strerror(EPIPE) + "\n");
  }
}

// Nor does a second signal that comes once the run's last line is told,
// while ddhost tears its session down (the library, which raises it as it
// is unloaded): ddhost ends by the first, which came during the run.
TEST_F(DdhostSignalTest, ASecondSignalWhileTheSessionIsTornDownChangesNothing) {
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGUSR1}}) {
    const std::string name = std::string("SIG") + ::sigabbrev_np(first);
    SCOPED_TRACE(name + ", then SIG" + ::sigabbrev_np(second));
    Pipe out, err;
    std::string written, said;
    int status = -1;
    {
      Ddhost ddhost({.args = {"--library", M4Q_FAKE_COMPONENT, "run", "fake_method"},
                     .out = out.fd[1],
                     .err = err.fd[1],
                     .env = {"FAKE_COMPONENT_METHOD=fake_method",
                             "FAKE_COMPONENT_SIGNALS=" + std::to_string(first) + " " + std::to_string(second)}});
      out.Close(1);
      err.Close(1);
      ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), first);
    EXPECT_EQ(said, "ddhost: " + name +
                        " came when fake_method had no prompt or abort check left: the run went to its end\n"
                        "unloaded\n");
    EXPECT_EQ(Json::parse(written)["Outcome"]["Returned"], true);
  }
}

// A fault while standard error is a pipe that nobody reads (full) during a
// run with 4 mA fixed: the line that the output may still be fixed waits
// no longer than a stalled reader is waited for, also where a SIGTERM
// comes while it waits, and ddhost ends by the fault's signal.
TEST_F(DdhostSignalTest, AFaultWhileStandardErrorIsStalledEndsDdhostByItsSignal) {
  Pipe out, err;
  err.Fill();
  int status = -1;
  {
    Ddhost ddhost({{"run", "loop_test", "--script", LongLoopTest()}, "/dev/null", out.fd[1], err.fd[1]});
    out.Close(1);
    err.Close(1);
    ASSERT_TRUE(ddhost.Until([&] { return out.Full() && ddhost.Sleeps(); }));
    ::kill(ddhost.pid(), SIGSEGV);
    ASSERT_TRUE(ddhost.Until([&ddhost] { return !ddhost.Pending(SIGSEGV); }));
    ::kill(ddhost.pid(), SIGTERM);
    // Nothing read until ddhost has ended, within a generous limit.
    ASSERT_TRUE(ddhost.Ended(60'000)) << "ddhost still waits for standard error";
    status = ddhost.Status();
  }
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
}

// A library that faults when a command other than a run calls it (a dump):
// one line names the signal and the library, and ddhost ends by the signal.
// Where standard error is a pipe that nobody reads (full), and no run signal
// came, the line waits no longer than a stalled reader is waited for: it is
// dropped, and ddhost still ends by the signal.
TEST_F(DdhostSignalTest, AFaultInAnyCommandNamesTheSignalAndTheLibrary) {
  for (const bool stalled : {false, true}) {
    SCOPED_TRACE(stalled ? "standard error a full pipe that nobody reads" : "standard error read");
    Pipe out, err;
    const std::string filler = stalled ? err.Fill() : "";
    std::string said, written;
    int status = -1;
    {
      Ddhost ddhost({.args = {"--library", M4Q_FAKE_COMPONENT, "dump"},
                     .out = out.fd[1],
                     .err = err.fd[1],
                     .env = {"FAKE_COMPONENT_FAULT=1"}});
      out.Close(1);
      err.Close(1);
      // Where stalled, nothing is read until ddhost has ended, within a
      // generous limit.
      if (stalled) {
        ASSERT_TRUE(ddhost.Ended(60'000)) << "ddhost still waits for standard error";
      }
      ASSERT_TRUE(ddhost.ReadToEnd({{out.fd[0], &written}, {err.fd[0], &said}})) << said;
      status = ddhost.Status();
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << said;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    if (stalled) {
      EXPECT_EQ(said, filler);
    } else {
      EXPECT_EQ(said,
                "ddhost: SIGSEGV (Segmentation fault) ended ddhost, with the component library " M4Q_FAKE_COMPONENT
                " loaded\n");
    }
  }
}

// A background job at a terminal with `stty tostop` is stopped by SIGTTOU
// at its first write; `kill %1` sends its group SIGTERM and SIGCONT. The
// run is then aborted and ends as in the foreground: its writes to the
// terminal go through, the JSON is whole, its line says why, and ddhost
// ends by SIGTERM.
TEST_F(DdhostSignalTest, ABackgroundJobAtATerminalWithTostopEndsAsInTheForeground) {
  const int master = OpenTerminal();
  ASSERT_GE(master, 0);
  termios modes{};
  ASSERT_EQ(::tcgetattr(master, &modes), 0);
  modes.c_lflag |= TOSTOP;
  modes.c_oflag &= ~OPOST;  // the text as written
  ASSERT_EQ(::tcsetattr(master, TCSANOW, &modes), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  std::string said;
  int status = -1;
  {
    Ddhost ddhost({.args = {"run", "loop_test", "--script", LongLoopTest()},
                   .in = ::ptsname(master),
                   .out = terminal,
                   .err = terminal,
                   .background = true});
    ::close(terminal);
    const std::string stat = "/proc/" + std::to_string(ddhost.pid()) + "/stat";
    ASSERT_TRUE(ddhost.Until([&] { return ReadText(stat).find(") T ") != std::string::npos; }));  // stopped
    ::kill(-ddhost.pid(), SIGTERM);
    ::kill(-ddhost.pid(), SIGCONT);
    ASSERT_TRUE(ddhost.ReadToEnd({{master, &said}}, 60'000)) << said;
    status = ddhost.Status();
  }
  ::close(master);
  ASSERT_TRUE(WIFSIGNALED(status)) << said;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  ASSERT_THAT(said, EndsWith("\n" + AbortedBy("SIGTERM")));
  ExpectLoopReturned(Json::parse(said.substr(0, said.size() - AbortedBy("SIGTERM").size())));
}

// The line says what the signal did: where the run asked after it came, it
// was aborted; where it did not, the run went to its end. Without a signal,
// the signals' actions are put back as they were. In a child, which keeps
// what it caught.
TEST(RunSignals, TheLineSaysWhetherTheRunWasAbortedAndNothingCaughtIsPutBack) {
  const int failed_step = InChild([] {
    {
      ddhost::RunSignals none;
      if (none.Requested() || none.Notice("m")) return 1;
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    if (after.sa_handler != SIG_DFL) return 2;
    ddhost::RunSignals signals;
    std::raise(SIGTERM);
    if (signals.Notice("m") != "SIGTERM came when m had no prompt or abort check left: the run went to its end")
      return 3;
    if (!signals.Requested()) return 4;
    if (signals.Notice("m") != "the run of m was aborted by SIGTERM, as by the user's Abort") return 5;
    return 0;
  });
  EXPECT_EQ(failed_step, 0);
}

// A prompt's wait for a line at a terminal: a line typed is read. A signal
// ends the wait, also one that comes between the look at the signals and
// the wait, and one that comes once another reader of the terminal has
// taken the line between the wait and the read: the read does not wait
// then, and the wait begins again. So where standard input is the
// terminal's slave side, read through a description of its own, and where
// it is its master side (the line typed on the slave side), read through
// standard input itself, whose read that waits a tick ends. In a child,
// which a wait that does not end leaves to its alarm, and a read that
// waits for ever to its time limit.
TEST(RunSignals, ASignalEndsTheWaitForALineWhereverItComes) {
  struct Case {
    const char* name;
    std::optional<WaitStep> signal_at;
    bool typed;  // a line is typed before the wait
    bool taken;  // another reader takes it where the signal comes
  };
  const Case cases[] = {
      {"a line typed", std::nullopt, true, false},
      {"a signal before the wait", WaitStep::kBeforeWait, false, false},
      {"a line taken by another reader, then a signal", WaitStep::kFoundReady, true, true},
  };
  for (const bool master_side : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (master_side ? ", the master side" : ", the slave side"));
      const int failed_step = InChild(
          [&c, master_side] {
            ::alarm(10);
            const int master = OpenTerminal();
            if (master < 0) return 10;
            const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            termios modes{};
            if (slave < 0 || ::tcgetattr(slave, &modes) != 0) return 11;
            modes.c_oflag &= ~OPOST;  // a line typed on the slave side comes as it is
            const int in = master_side ? master : slave, typing = master_side ? slave : master;
            if (::tcsetattr(slave, TCSANOW, &modes) != 0 || ::dup2(in, STDIN_FILENO) != STDIN_FILENO) return 11;
            bool stepped = false;
            ddhost::RunSignals signals;
            wait_step = [&](WaitStep step) {
              if (step != c.signal_at || stepped) return;
              stepped = true;
              char line[64];
              if (c.taken && ::read(in, line, sizeof line) <= 0) ::_exit(12);
              std::raise(SIGTERM);
            };
            const ddhost::TerminalInput input;
            if (c.typed && ::write(typing, "4.5\n", 4) != 4) return 13;
            std::string line;
            const bool read = static_cast<bool>(std::getline(std::cin, line));
            if (!c.signal_at) return read && line == "4.5" && !signals.Requested() ? 0 : 1;
            return !read && stepped && signals.Requested() ? 0 : 2;
          },
          std::chrono::seconds{60});
      EXPECT_EQ(failed_step, 0);
    }
  }
}

// A read that waits, where a signal would restart it or every signal is
// held (a fault's handler), is ended by a tick; once the ticks go, the
// tick's signal is as it was: its action, held or not, nothing pending.
// In a child, which a read that waits for ever leaves to its time limit.
TEST(Ticks, EndAReadThatWaitsAndLeaveTheirSignalAsItWas) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "every signal held" : "no signal held");
    const int failed_step = InChild(
        [held] {
          struct sigaction own {};
          own.sa_handler = [](int) {};
          own.sa_flags = SA_RESTART;
          sigemptyset(&own.sa_mask);
          sigset_t before, after;
          sigfillset(&before);
          if (::sigaction(SIGURG, &own, nullptr) != 0 ||
              ::pthread_sigmask(held ? SIG_BLOCK : SIG_UNBLOCK, &before, nullptr) != 0) {
            return 10;
          }
          ::pthread_sigmask(SIG_BLOCK, nullptr, &before);
          Pipe empty;
          {
            const ddhost::Ticks ticks;
            char byte;
            if (::read(empty.fd[0], &byte, 1) != -1 || errno != EINTR) return 1;
          }
          struct sigaction now {};
          ::sigaction(SIGURG, nullptr, &now);
          if (now.sa_handler != own.sa_handler || (now.sa_flags & SA_RESTART) == 0) return 2;
          ::pthread_sigmask(SIG_BLOCK, nullptr, &after);
          sigset_t pending;
          ::sigpending(&pending);
          if (sigismember(&after, SIGURG) != sigismember(&before, SIGURG) || sigismember(&pending, SIGURG)) return 3;
          return 0;
        },
        std::chrono::seconds{60});
    EXPECT_EQ(failed_step, 0) << "-1: the read waited for ever; 2: the action not put back; 3: the mask not put back";
  }
}

// Each signal that ends ddhost while a method run is in progress, with
// command 40 at 4 mA accepted and the run waiting for a reader of its
// output (a pipe that is full): a signal from outside whose default action
// ends the process aborts the run as SIGTERM does, and ddhost ends by it; a
// fault, sent from outside or raised inside ddhost (ddhost_faults), cannot
// let the run go on, tells that the output may still be fixed and then the
// fault's line, which names the signal and the library, and ends ddhost by
// its signal; memory that runs out where nothing can catch it tells that
// line before its own. Where no run is in progress, a fault tells its line
// alone.
enum class Ending {
  kAborted,             // the run was aborted by the signal: its line, and the leave sent
  kMayBeFixed,          // the line that the output may still be fixed at 4 mA, then the fault's
  kMayBeFixedNoMemory,  // that line, then "ddhost: out of memory"
  kFault,               // no run in progress: the fault's line
  kNoMemory,            // no run in progress: "ddhost: out of memory" alone
};

struct EndingCase {
  std::string name;  // of the signal, as ddhost names it
  int sent;          // the signal sent to ddhost
  Ending told;
  std::optional<int> ends_by;    // the signal that ends ddhost; none: exit code 1
  const char* raised = nullptr;  // ddhost_faults raises this fault when `sent` (SIGWINCH) comes
  bool run = true;               // a run of loop_test, else a dump
};

std::vector<EndingCase> EndingCases() {
  std::vector<EndingCase> cases = {
      // Sent from outside, default action: the process ends.
      {"SIGHUP", SIGHUP, Ending::kAborted, SIGHUP},
      {"SIGINT", SIGINT, Ending::kAborted, SIGINT},
      {"SIGQUIT", SIGQUIT, Ending::kAborted, SIGQUIT},
      {"SIGTERM", SIGTERM, Ending::kAborted, SIGTERM},
      {"SIGXCPU", SIGXCPU, Ending::kAborted, SIGXCPU},
      {"SIGALRM", SIGALRM, Ending::kAborted, SIGALRM},
      {"SIGVTALRM", SIGVTALRM, Ending::kAborted, SIGVTALRM},
      {"SIGPROF", SIGPROF, Ending::kAborted, SIGPROF},
      {"SIGUSR1", SIGUSR1, Ending::kAborted, SIGUSR1},
      {"SIGUSR2", SIGUSR2, Ending::kAborted, SIGUSR2},
      {"SIGPOLL", SIGIO, Ending::kAborted, SIGIO},
      {"SIGPWR", SIGPWR, Ending::kAborted, SIGPWR},
      {"SIGSTKFLT", SIGSTKFLT, Ending::kAborted, SIGSTKFLT},
      {"SIGRTMIN", SIGRTMIN, Ending::kAborted, SIGRTMIN},
      {"SIGRTMAX", SIGRTMAX, Ending::kAborted, SIGRTMAX},
      // Faults, sent from outside.
      {"SIGSEGV", SIGSEGV, Ending::kMayBeFixed, SIGSEGV},
      {"SIGBUS", SIGBUS, Ending::kMayBeFixed, SIGBUS},
      {"SIGILL", SIGILL, Ending::kMayBeFixed, SIGILL},
      {"SIGFPE", SIGFPE, Ending::kMayBeFixed, SIGFPE},
      {"SIGABRT", SIGABRT, Ending::kMayBeFixed, SIGABRT},
      {"SIGSYS", SIGSYS, Ending::kMayBeFixed, SIGSYS},
      {"SIGTRAP", SIGTRAP, Ending::kMayBeFixed, SIGTRAP},
      // Faults raised inside ddhost.
      {"a stack overflow", SIGWINCH, Ending::kMayBeFixed, SIGSEGV, "stack overflow"},
      {"abort()", SIGWINCH, Ending::kMayBeFixed, SIGABRT, "abort"},
      {"an error that reaches std::terminate", SIGWINCH, Ending::kMayBeFixed, SIGABRT, "error"},
      {"memory that runs out in a destructor", SIGWINCH, Ending::kMayBeFixedNoMemory, std::nullopt, "out of memory"},
      // No run in progress.
      {"SIGSEGV, no run", SIGSEGV, Ending::kFault, SIGSEGV, nullptr, false},
      {"a stack overflow, no run", SIGWINCH, Ending::kFault, SIGSEGV, "stack overflow", false},
      {"memory that runs out in a destructor, no run", SIGWINCH, Ending::kNoMemory, std::nullopt, "out of memory",
       false},
  };
  // The real-time signals between the bounds, named as kill -l names them.
  for (int signal = SIGRTMIN + 1; signal < SIGRTMAX; ++signal) {
    const std::string name = signal - SIGRTMIN <= (SIGRTMAX - SIGRTMIN) / 2
                                 ? "SIGRTMIN+" + std::to_string(signal - SIGRTMIN)
                                 : "SIGRTMAX-" + std::to_string(SIGRTMAX - signal);
    cases.push_back({name, signal, Ending::kAborted, signal});
  }
  return cases;
}

// The line that says that loop_test left the output possibly fixed at 4 mA,
// by a command 40 that the device accepted.
std::string MayBeFixedAt4mA() {
  return "ddhost: loop_test ended, and the output may still be fixed at 4 mA: the device accepted command 40 with "
         "that current, and none that leaves fixed-current mode after it\n";
}

// The line of a fault that ended ddhost with the component library loaded.
std::string FaultLine(int signal) {
  return std::string("ddhost: SIG") + ::sigabbrev_np(signal) + " (" + ::sigdescr_np(signal) +
         ") ended ddhost, with the component library " M4Q_COMPONENT_LIBRARY " loaded\n";
}

// The children of a batch start side by side and wait, each at its full
// pipe; then each in turn takes its signal and is read to its end (a run
// signal's child is read at once: it gives up a reader that takes none of
// its output for a while).
TEST_F(DdhostSignalTest, EachSignalThatEndsARunTellsWhatTheUserMustKnowAndEndsDdhostByIt) {
  constexpr std::size_t kBatch = 6;
  const std::string script = LongLoopTest();
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  struct Child {
    explicit Child(const EndingCase& c) : c(c) {}
    const EndingCase& c;
    Pipe out, err;
    std::unique_ptr<Ddhost> ddhost;
  };
  const std::vector<EndingCase> cases = EndingCases();
  const std::string may_be_fixed = MayBeFixedAt4mA();
  for (std::size_t first = 0; first < cases.size(); first += kBatch) {
    std::vector<std::unique_ptr<Child>> children;
    for (std::size_t i = first; i < std::min(first + kBatch, cases.size()); ++i) {
      const EndingCase& c = cases[i];
      auto& child = *children.emplace_back(std::make_unique<Child>(c));
      // No core file of a fault (it may be written); one of a run signal is
      // let be written, and none must be.
      const bool fault = c.told != Ending::kAborted;
      const rlimit cores = fault ? rlimit{0, core.rlim_max} : rlimit{core.rlim_max, core.rlim_max};
      Ddhost::Setup setup{
          c.run ? std::vector<std::string>{"run", "loop_test", "--script", script} : std::vector<std::string>{"dump"},
          "/dev/null",
          child.out.fd[1],
          child.err.fd[1],
          false,
          false,
          {{RLIMIT_CORE, cores}},
          temp_.path()};
      if (c.raised) {
        setup.program = M4Q_DDHOST_FAULTS;
        setup.env = {std::string("M4Q_RAISED_FAULT=") + c.raised};
      }
      child.ddhost = std::make_unique<Ddhost>(setup);
      child.out.Close(1);
      child.err.Close(1);
    }
    for (const auto& child : children) {
      const EndingCase& c = child->c;
      SCOPED_TRACE(c.name);
      Ddhost& ddhost = *child->ddhost;
      std::string written, said;
      ASSERT_TRUE(ddhost.Until([&] { return child->out.Full() && ddhost.Sleeps(); }));
      ::kill(ddhost.pid(), c.sent);
      ASSERT_TRUE(ddhost.ReadToEnd({{child->out.fd[0], &written}, {child->err.fd[0], &said}})) << said;
      const int status = ddhost.Status();
      if (c.ends_by) {
        ASSERT_TRUE(WIFSIGNALED(status)) << said;
        EXPECT_EQ(WTERMSIG(status), *c.ends_by);
      } else {
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), 1);
      }
      switch (c.told) {
        case Ending::kAborted:
          EXPECT_FALSE(WCOREDUMP(status));
          EXPECT_EQ(said, AbortedBy(c.name));
          ExpectLoopReturned(Json::parse(written));  // whole
          break;
        case Ending::kMayBeFixed:
          // Only the C++ library's own words on an error that reaches
          // std::terminate may come before it.
          if (c.raised != nullptr && std::string_view(c.raised) == "error") {
            EXPECT_THAT(said, EndsWith(may_be_fixed + FaultLine(*c.ends_by)));
          } else {
            EXPECT_EQ(said, may_be_fixed + FaultLine(*c.ends_by));
          }
          break;
        case Ending::kMayBeFixedNoMemory: EXPECT_EQ(said, std::string(may_be_fixed) + "ddhost: out of memory\n"); break;
        case Ending::kFault: EXPECT_EQ(said, FaultLine(*c.ends_by)); break;
        case Ending::kNoMemory: EXPECT_EQ(said, "ddhost: out of memory\n"); break;
      }
    }
  }
}

}  // namespace
}  // namespace m4q::testing
