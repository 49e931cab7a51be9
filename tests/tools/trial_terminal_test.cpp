// The trial load at a terminal, as its user meets it: the library's process
// has no terminal, so a library that sets one as it loads loads, and the
// terminal's keys (Ctrl-C, Ctrl-Z) are ddhost's alone, at any moment of the
// trial and whatever the library does to its process group; the shell that
// runs ddhost keeps its terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/fd.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/interactive_shell.h"
#include "tests/tools/process_list.h"
#include "tests/tools/trial_load_fixture.h"

namespace m4q::testing::trial_terminal {
namespace {

namespace fs = std::filesystem;

// A ddhost that tries the library at a pseudo-terminal of the test's, its
// standard output and error in files.
class TrialAtATerminalTest : public TrialLoadTest {
 protected:
  void SetUp() override {
    TrialLoadTest::SetUp();
    ASSERT_TRUE(master_ && ::grantpt(master_.get()) == 0 && ::unlockpt(master_.get()) == 0 &&
                ::ptsname_r(master_.get(), terminal_, sizeof terminal_) == 0)
        << "cannot open a pseudo-terminal: " << std::strerror(errno);
  }

  // `info` with the library that does `misdeed`, at the terminal: in a
  // session of its own, which has the terminal, its group in front, or as
  // a job in the background of a session that has it.
  Ddhost::Setup AtTheTerminal(const std::string& misdeed, bool background) const {
    return {.args = {"--library", library_.string(), "info"},
            .in = terminal_,
            .out = ::fileno(out_.get()),
            .err = ::fileno(err_.get()),
            .own_session = !background,
            .env = {"UNRULY_COMPONENT=" + misdeed},
            .background = background};
  }

  // Whether the library's process (not ddhost's own) has started.
  bool LibrarysProcessStarted(const Ddhost& ddhost) const {
    const std::vector<pid_t> processes = ProcessesOfTheLibrary();
    return std::any_of(processes.begin(), processes.end(), [&](pid_t pid) { return pid != ddhost.pid(); });
  }

  // The library loaded: ddhost, which ended with `status`, said all, and
  // nothing else.
  void ExpectLoaded(int status) const {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(temp_ / "err"), "");
    EXPECT_TRUE(ReadText(temp_ / "out").starts_with("{\n  \"Library\": "));
    ExpectNoProcessOfTheLibrary();
  }

 private:
  const hart::UniqueFd master_ = hart::Opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  char terminal_[64] = {};
  const OutputFile out_ = OpenOutput(temp_ / "out");
  const OutputFile err_ = OpenOutput(temp_ / "err");
};

// The library's process has no terminal (inspect), in front or in the
// background: a library that sets the terminal as it loads (tcsetattr on
// its standard input, or on /dev/tty) where it has one finds none there,
// and loads, neither stopped (SIGTTOU) nor refused.
TEST_F(TrialAtATerminalTest, TheLibrarysProcessHasNoTerminal) {
  for (const bool background : {false, true}) {
    SCOPED_TRACE(background ? "in the background" : "in front");
    Ddhost ddhost(AtTheTerminal("inspect", background));
    ExpectLoaded(ddhost.Status());
  }
  for (const char* misdeed : {"termios", "devtty"}) {
    SCOPED_TRACE(misdeed);
    Ddhost ddhost(AtTheTerminal(misdeed, false));
    ExpectLoaded(ddhost.Status());
  }
}

// A background job whose library sets the terminal as it loads is tried
// without a terminal, and loaded; then, in ddhost's own process, which has
// the terminal, the library stops the job (SIGTTOU), as it would stop any
// program of a background job that sets it: the trial has ended by then.
TEST_F(TrialAtATerminalTest, ABackgroundJobThatSetsTheTerminalStopsAsAJobOnceTried) {
  for (const char* misdeed : {"termios", "devtty"}) {
    SCOPED_TRACE(misdeed);
    Ddhost ddhost(AtTheTerminal(misdeed, true));
    EXPECT_TRUE(ddhost.Until([&] { return ProcessState(ddhost.pid()) == 'T'; }));
    // ddhost has loaded it, and nothing of the trial is left.
    EXPECT_EQ(ProcessesOfTheLibrary(), std::vector<pid_t>{ddhost.pid()});
  }
}

// A job stopped while its library is tried (SIGTSTP to its group) for
// longer than three times the trial's wall time goes on where it was once
// continued, as it would with the library in ddhost's own process: the time
// that it was stopped is not the library's, however long (a stretch that
// stopped at the wall time and half a minute more would have ended the trial
// at once), and the library, which naps as it loads, loads.
TEST_F(TrialAtATerminalTest, AJobStoppedLongerThanTheTrialsWallTimeGoesOnWhenContinued) {
  const auto started = std::chrono::steady_clock::now();
  Ddhost ddhost(AtTheTerminal("nap", true));
  // The library naps in its process, which is not ddhost's.
  ASSERT_TRUE(ddhost.Until([&] { return LibrarysProcessStarted(ddhost); }));
  ASSERT_EQ(::kill(-ddhost.pid(), SIGTSTP), 0);
  ASSERT_TRUE(ddhost.Until([&] { return ProcessState(ddhost.pid()) == 'T'; }));
  std::this_thread::sleep_until(started + 3 * ddhost::kTrialLoadLimits.wall + std::chrono::seconds(5));
  ASSERT_EQ(ProcessState(ddhost.pid()), 'T');
  ASSERT_EQ(::kill(-ddhost.pid(), SIGCONT), 0);
  ExpectLoaded(ddhost.Status());
}

// ddhost run by an interactive bash at a terminal, as its user runs it, with
// a library that stops its process group, one that kills its group's
// leader, and one that ignores Ctrl-C and Ctrl-Z; all but the first nap as
// they load.
struct ShellCase {
  const char* misdeed;
  int code;         // how ddhost ends when let go on
  const char* how;  // what its line says, where it is refused
};
constexpr ShellCase kShellCases[] = {
    {"groupstop", 1, "it stopped the process (Stopped (signal))"},
    {"killleader,nap5", 0, nullptr},
    {"deaf,nap5", 0, nullptr},
};

std::ostream& operator<<(std::ostream& out, const ShellCase& row) { return out << row.misdeed; }

class TrialInAShellTest : public TrialLoadTest {
 protected:
  void SetUp() override {
    TrialLoadTest::SetUp();
    if (!InteractiveShell::Available()) GTEST_SKIP() << "no bash to run ddhost from";
    ASSERT_TRUE(shell_.ReadUntil(InteractiveShell::kPrompt)) << shell_.screen();
  }

  // Types the line that runs `program` (a ddhost) with the library doing
  // `misdeed`, its output in files.
  void Run(const std::string& misdeed, const std::string& program = M4Q_DDHOST) {
    shell_.Type("UNRULY_COMPONENT=" + misdeed + " " + Quoted(program) + " --library " + Quoted(library_) + " info > " +
                Quoted(temp_ / "out") + " 2> " + Quoted(temp_ / "err") + "\n");
  }

  // The path as a word of the shell's, whatever it holds.
  static std::string Quoted(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // Waits until the library's process has started.
  void UntilTheLibrarysProcessStarts() const {
    for (int i = 0; i < 30'000 && ProcessesOfTheLibrary().empty(); ++i) ::usleep(10'000);
    ASSERT_FALSE(ProcessesOfTheLibrary().empty()) << "the library's process did not start";
  }

  // The status of the last job, as the shell tells it once it is back.
  void ExpectTheShellTells(int code) {
    shell_.Type("echo \"END $?\"\n");
    EXPECT_TRUE(shell_.ReadUntil("END " + std::to_string(code) + "\r\n")) << shell_.screen();
  }

  // ddhost's end, as told by `row` (or, with `code` 130, by Ctrl-C).
  void ExpectTheEnd(const ShellCase& row, int code) const {
    const std::string head = "ddhost: cannot load the component library " + library_.string() + ": ";
    if (code == 130) {
      EXPECT_EQ(ReadText(temp_ / "err"), "ddhost: SIGINT ended ddhost while the component library " +
                                             library_.string() + " was tried; what the library started was ended\n");
    } else if (row.how != nullptr) {
      EXPECT_EQ(ReadText(temp_ / "err"), head + row.how + " while it was loaded when tried in a process of its own\n");
    } else {
      EXPECT_EQ(ReadText(temp_ / "err"), "");
      EXPECT_TRUE(ReadText(temp_ / "out").starts_with("{\n  \"Library\": "));
    }
    ExpectNoProcessOfTheLibrary();
  }

  InteractiveShell shell_;
};

class TrialInAShellKeysTest : public TrialInAShellTest, public ::testing::WithParamInterface<ShellCase> {};

// Ctrl-C ends ddhost as it would end it without a trial: by SIGINT, after
// its line, and nothing of the library's is left.
TEST_P(TrialInAShellKeysTest, CtrlCEndsDdhostWithItsLine) {
  Run(GetParam().misdeed);
  UntilTheLibrarysProcessStarts();
  shell_.Type("\x03");
  ASSERT_TRUE(shell_.ReadUntil(InteractiveShell::kPrompt)) << shell_.screen();
  ExpectTheShellTells(130);
  ExpectTheEnd(GetParam(), 130);
}

// Ctrl-Z stops ddhost's job at once, the library's processes with it; the
// shell tells it stopped and has its terminal back, and fg continues the
// job, which goes on to its end.
TEST_P(TrialInAShellKeysTest, CtrlZStopsTheJobAndFgContinuesIt) {
  Run(GetParam().misdeed);
  UntilTheLibrarysProcessStarts();
  const pid_t ddhost = shell_.Job("ddhost");
  shell_.Type("\x1a");
  ASSERT_TRUE(shell_.ReadUntil("Stopped")) << shell_.screen();
  ASSERT_TRUE(shell_.ReadUntil(InteractiveShell::kPrompt)) << shell_.screen();
  EXPECT_EQ(ProcessState(ddhost), 'T');
  for (const pid_t process : ProcessesOfTheLibrary()) EXPECT_EQ(ProcessState(process), 'T') << process;
  EXPECT_EQ(shell_.Front(), shell_.pid());
  shell_.Type("fg\n");
  ExpectTheShellTells(GetParam().code);
  ExpectTheEnd(GetParam(), GetParam().code);
  EXPECT_EQ(shell_.Front(), shell_.pid());
}

INSTANTIATE_TEST_SUITE_P(TrialInAShell, TrialInAShellKeysTest, ::testing::ValuesIn(kShellCases),
                         [](const ::testing::TestParamInfo<ShellCase>& info) {
                           std::string name = info.param.misdeed;
                           std::replace(name.begin(), name.end(), ',', '_');
                           return name;
                         });

// Ctrl-Z at any moment of a trial's start, then fg or bg: the shell keeps
// its terminal, and ddhost goes on to its end, the library (which naps as
// it loads) loaded. The moments: as soon as ddhost runs, and a few
// milliseconds on; and, with a start that is slow (the throwaway process
// that looks for the trial's namespaces waits a second there, within its
// bound), while it waits.
struct StartCase {
  const char* program;
  std::chrono::milliseconds after;
  const char* resume;  // fg or bg
};
const StartCase kStartCases[] = {
    {M4Q_DDHOST, std::chrono::milliseconds{0}, "fg"},        {M4Q_DDHOST, std::chrono::milliseconds{0}, "bg"},
    {M4Q_DDHOST, std::chrono::milliseconds{3}, "fg"},        {M4Q_DDHOST, std::chrono::milliseconds{20}, "bg"},
    {M4Q_DDHOST_SLOW, std::chrono::milliseconds{200}, "fg"}, {M4Q_DDHOST_SLOW, std::chrono::milliseconds{600}, "bg"},
};

class TrialInAShellStartTest : public TrialInAShellTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(TrialInAShellStartTest, CtrlZAtAnyMomentOfTheStart) {
  const StartCase& row = GetParam();
  Run("nap", row.program);
  // The name that the system keeps of the program, its first 15 bytes.
  const pid_t ddhost = shell_.Job(fs::path(row.program).filename().string().substr(0, 15));
  ASSERT_GT(ddhost, 0) << "ddhost did not start";
  std::this_thread::sleep_for(row.after);
  shell_.Type("\x1a");
  ASSERT_TRUE(shell_.ReadUntil("Stopped")) << shell_.screen();
  ASSERT_TRUE(shell_.ReadUntil(InteractiveShell::kPrompt)) << shell_.screen();
  EXPECT_EQ(shell_.Front(), shell_.pid());
  shell_.Type(std::string(row.resume) + "\n");
  if (std::string_view(row.resume) == "bg") shell_.Type("wait %1\n");
  ExpectTheShellTells(0);
  ExpectTheEnd({"nap", 0, nullptr}, 0);
  EXPECT_EQ(shell_.Front(), shell_.pid());
}

INSTANTIATE_TEST_SUITE_P(TrialInAShell, TrialInAShellStartTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                           return std::string(fs::path(info.param.program).filename() == "ddhost" ? "" : "slow_") +
                                  std::to_string(info.param.after.count()) + "ms_" + info.param.resume;
                         });

}  // namespace
}  // namespace m4q::testing::trial_terminal
