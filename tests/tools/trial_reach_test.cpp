// What the library's processes can reach of the trial's and of ddhost's:
// a signal that they queue to the process that watches them, with any
// value, and bytes that they write to its descriptors, give no order; a
// process of theirs that holds another process of the trial (ptrace, a
// stop) delays the end by no more than the trial's bounds; ddhost, run as a
// job in the background of a session that has a terminal, is never stopped,
// tells no signal that no one sent it, ends in one true line, and the
// session keeps its terminal; nothing of the library's outlives ddhost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/fd.h"
#include "tests/support/child_work.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/refused_calls.h"
#include "tests/tools/trial_load_fixture.h"

namespace m4q::testing::trial_reach {
namespace {

namespace fs = std::filesystem;

constexpr int kNoTerminal = 78;

// How a run as a job ended: the wait status, and what ddhost wrote.
struct JobEnd {
  int status = -1;
  std::string out;
  std::string err;
};

class TrialReachTest : public TrialLoadTest {
 protected:
  // In a process of the test's that leads a session of its own with a
  // pseudo-terminal as its controlling terminal, its group in front, with
  // a PID namespace for the trial or, where `namespaces` is false, without
  // one (refused): runs `info` with the library doing `misdeed`, with the
  // environment `env` on top, as a job in the background (a group of its
  // own), once for each of `rows`, and hands each end to `check`, which
  // returns what is wrong with it ("" where nothing is). The first such
  // fault ends the runs: 0 where there was none, kNoFilter or kNoTerminal
  // where the case cannot be set up, 1 where a fault was found (it is in the
  // file "fault").
  template <class Row>
  int RunAsBackgroundJobs(bool namespaces, const std::vector<Row>& rows,
                          const std::function<std::vector<std::string>(const Row&)>& env,
                          const std::function<std::string(const Row&, const JobEnd&)>& check) {
    const fs::path fault = temp_ / "fault";
    return InChild(
        [&] {
          if (!namespaces && !RefuseSystemCalls({.namespaces = true})) return kNoFilter;
          // The terminal hangs up as this process lets go of its master
          // side, on its way out.
          ::signal(SIGHUP, SIG_IGN);
          const hart::UniqueFd master = hart::Opened(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
          char terminal[64] = {};
          if (!master || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
              ::ptsname_r(master.get(), terminal, sizeof terminal) != 0 || ::setsid() < 0) {
            return kNoTerminal;
          }
          const hart::UniqueFd controlling = hart::Opened(::open(terminal, O_RDWR | O_CLOEXEC));
          if (!controlling || ::tcgetpgrp(controlling.get()) != ::getpgrp()) return kNoTerminal;
          for (const Row& row : rows) {
            JobEnd end;
            {
              const OutputFile out = OpenOutput(temp_ / "out"), err = OpenOutput(temp_ / "err");
              Ddhost ddhost({.args = {"--library", library_.string(), "info"},
                             .in = terminal,
                             .out = ::fileno(out.get()),
                             .err = ::fileno(err.get()),
                             .env = env(row),
                             .own_group = true});
              end.status = ddhost.Status(kJobBoundMs);
            }
            end.out = ReadText(temp_ / "out");
            end.err = ReadText(temp_ / "err");
            std::string wrong = check(row, end);
            if (wrong.empty() && ::tcgetpgrp(controlling.get()) != ::getpgrp()) wrong = "the session lost its terminal";
            AwaitWhatMayStillRun(end.err);
            if (wrong.empty() && !ProcessesOfTheLibrary().empty()) wrong = "a process of the library is left";
            if (!wrong.empty()) {
              std::ofstream(fault) << wrong << "\nddhost's wait status " << end.status << ", its error output:\n"
                                   << end.err;
              EndProcessesOfTheLibrary();
              return 1;
            }
          }
          return 0;
        },
        std::chrono::seconds{600});
  }

  // Fails where a run found a fault (RunAsBackgroundJobs), with the fault.
  void ExpectNoFault(int code) const {
    if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
    if (code == kNoTerminal) GTEST_SKIP() << "no pseudo-terminal may be had here";
    EXPECT_EQ(code, 0) << ReadText(temp_ / "fault");
  }

  // The line of a library refused at the trial, without "ddhost: ".
  std::string Refused(const std::string& why) const {
    return "ddhost: cannot load the component library " + library_.string() + ": " + why;
  }

  // A job's bound: the trial's bounds and more; one that is stopped never
  // ends, and is killed at it.
  static constexpr int kJobBoundMs = 90'000;
};

class TrialReachNamespaceTest : public TrialReachTest, public ::testing::WithParamInterface<bool> {};

// A signal that the library queues to the process that watches it, any
// signal with any value, is passed on to the library's own process: one
// that the system ignores there by default, or a stop of job control (the
// supervisor's to pass on), changes nothing, and the library loads; any
// other ends that process, and the library is refused for the crash that
// it caused, unless it had loaded first. None is taken for an order: ddhost
// is neither stopped nor given up at the trial's bound, tells of no signal
// of its own, and the session keeps its terminal.
struct Queued {
  int signal;
  int value;
};

TEST_P(TrialReachNamespaceTest, ASignalQueuedToTheWatcherGivesNoOrder) {
  if (GetParam() && !PidNamespacesAllowed()) GTEST_SKIP() << "no PID namespace may be made here";
  std::vector<Queued> rows;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP && (signal < 32 || signal >= SIGRTMIN)) rows.push_back({signal, 3});
  }
  for (const int signal : {SIGRTMIN, SIGRTMIN + 1}) {
    for (const int value : {0, 1, 2, 20}) rows.push_back({signal, value});
  }
  const auto env = [](const Queued& row) {
    return std::vector<std::string>{"UNRULY_COMPONENT=queueparent",
                                    "UNRULY_QUEUED=" + std::to_string(row.signal) + " " + std::to_string(row.value)};
  };
  const auto check = [&](const Queued& row, const JobEnd& end) -> std::string {
    const std::string what = "signal " + std::to_string(row.signal) + " with " + std::to_string(row.value) + ": ";
    if (!WIFEXITED(end.status)) return what + "ddhost did not end by itself";
    const bool harmless = row.signal == SIGCHLD || row.signal == SIGCONT || row.signal == SIGURG ||
                          row.signal == SIGWINCH || row.signal == SIGTSTP || row.signal == SIGTTIN ||
                          row.signal == SIGTTOU;
    const bool loaded = WEXITSTATUS(end.status) == 0 && end.err.empty() && end.out.starts_with("{\n");
    if (loaded) return "";
    if (harmless) return what + "not loaded";
    // SIGXCPU too, sent long before the limit of processor time; the line
    // names the call where the signal came, or none as it was loaded.
    const std::string crash = std::string(" (") + ::strsignal(row.signal) + ")";
    if (WEXITSTATUS(end.status) != 1 || !end.out.empty() || !end.err.starts_with("ddhost: ") ||
        end.err.find(" component library " + library_.string()) == std::string::npos ||
        end.err.find(crash) == std::string::npos || end.err.find('\n') + 1 != end.err.size()) {
      return what + "not refused for the crash that it caused";
    }
    return "";
  };
  ExpectNoFault(RunAsBackgroundJobs<Queued>(GetParam(), rows, env, check));
}

// As root, bytes written to every descriptor of the process that watches
// the library that opens through /proc (its standard output and error and
// the library's report among them) give no order: ddhost refuses the
// library in one line, for what it did to its output, and is neither
// stopped nor told of a signal.
TEST_P(TrialReachNamespaceTest, BytesWrittenToTheWatchersDescriptorsGiveNoOrder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may open every descriptor of the process that watches it";
  if (GetParam() && !PidNamespacesAllowed()) GTEST_SKIP() << "no PID namespace may be made here";
  const auto env = [](const int&) { return std::vector<std::string>{"UNRULY_COMPONENT=writeparentfds"}; };
  const auto check = [&](const int&, const JobEnd& end) -> std::string {
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 1) return "ddhost did not refuse the library";
    if (!end.err.starts_with(Refused("it wrote")) || end.err.find('\n') + 1 != end.err.size()) {
      return "not refused for what it wrote";
    }
    return "";
  };
  ExpectNoFault(RunAsBackgroundJobs<int>(GetParam(), {0}, env, check));
}

// A process of the library's that holds the library's process with ptrace,
// or, as root, the process that watches it, delays the end by no more than
// the trial's bounds: the library is refused at the trial's wall time, or
// the watcher is lost there, and nothing of the library's is left, without
// a namespace too.
TEST_P(TrialReachNamespaceTest, AProcessThatHoldsAnotherOfTheTrialDelaysNoMoreThanItsBounds) {
  if (GetParam() && !PidNamespacesAllowed()) GTEST_SKIP() << "no PID namespace may be made here";
  struct Hold {
    const char* misdeed;
    std::string line;
  };
  std::vector<Hold> rows = {{"ptracebody", GivenUp(false) + " on the component library " + library_.string() + "\n"}};
  if (::geteuid() == 0) {
    rows.push_back(
        {"ptraceparent", Refused("the process that watched it did not report when asked to end when tried in a process "
                                 "of its own") +
                             (GetParam() ? ""
                                         : "; what the library started may still run: ddhost lost the process that "
                                           "watched it") +
                             "\n"});
  }
  const auto env = [](const Hold& row) {
    return std::vector<std::string>{"UNRULY_COMPONENT=" + std::string(row.misdeed)};
  };
  const auto check = [](const Hold& row, const JobEnd& end) -> std::string {
    if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 1) return std::string(row.misdeed) + ": not refused";
    return end.err == row.line ? "" : std::string(row.misdeed) + ": another line";
  };
  ExpectNoFault(RunAsBackgroundJobs<Hold>(GetParam(), rows, env, check));
}

INSTANTIATE_TEST_SUITE_P(TrialReach, TrialReachNamespaceTest, ::testing::Bool(), NamespaceRowName);

}  // namespace
}  // namespace m4q::testing::trial_reach
