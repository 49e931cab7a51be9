// The trial load, as ddhost's user meets it: a library that ends the process
// that loads it, writes to standard output, starts processes or faults, as
// it is loaded or at its first calls, is refused in one line before any
// output, and leaves no process behind.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "host/excerpt.h"
#include "host/fd.h"
#include "host/quantity_text.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/test_environment.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/held_by_all.h"
#include "tests/tools/inheritable_outside_bounding.h"
#include "tests/tools/process_list.h"
#include "tests/tools/refused_calls.h"
#include "tests/tools/trial_load_fixture.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/pid_namespace.h"
#include "tools/io/signals.h"
#include "tools/library/last_word.h"
#include "tools/library/library.h"

namespace m4q::testing {
namespace {

namespace fs = std::filesystem;

// The parent of the process, from /proc/PID/stat; 0 where it has gone.
pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end = stat.rfind(')');
  pid_t parent = 0;
  char state = 0;
  if (end == std::string::npos || std::sscanf(stat.c_str() + end + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

// Each misdeed is told in its own line (none by the trial's time limit),
// with exit code 1 and nothing on standard output, and no process of the
// library outlives ddhost; without one, the library loads.
TEST_F(TrialLoadTest, ALibraryThatMisbehavesIsRefusedInOneLineAndLeavesNoProcess) {
  const std::string head = "ddhost: cannot load the component library " + library_.string() + ": ";
  const std::string tried = " when tried in a process of its own\n";
  const std::string left = head + "it left a process of its own behind" + tried;
  // The line of a library that ended its process by the code as it was
  // loaded.
  const auto exited = [&](int code) {
    return head + "it ended the process (exit code " + std::to_string(code) + ") while it was loaded" + tried;
  };
  struct Case {
    const char* misdeed;  // UNRULY_COMPONENT
    std::string line;
  };
  const Case cases[] = {
      {"exit", exited(0)},
      {"exit3", exited(3)},
      {"fork,exit", exited(0)},
      {"crash", head + "it crashed the process (Segmentation fault) while it was loaded" + tried},
      // SIGXCPU raised long before the limit of processor time is no limit.
      {"xcpu", head + "it crashed the process (CPU time limit exceeded) while it was loaded" + tried},
      {"write", head + "it wrote \"written by the library\\n\" to standard output" + tried},
      {"printf", head + "it wrote \"printed by the library\\n\" to standard output" + tried},
      {"closefds",
       head + "it closed the descriptor that the process reports on, so the process could not report" + tried},
      {"replacefds",
       head + "it closed the descriptor that the process reports on, so the process could not report" + tried},
      // Another pipe in its place is a file of the same device.
      {"repipefds",
       head + "it closed the descriptor that the process reports on, so the process could not report" + tried},
      // A line logged on every pipe that it has spoils the report, whether
      // it runs into the child's last word or, ended by a NUL, does not, or
      // is a numbered record, which no other process wrote as the child's
      // word; which is told where the process ended well after its report,
      // not where it ended before.
      {"logpipes", head + "it wrote on the descriptor that the process reports on, so the report was spoiled" + tried},
      {"logpipes0", head + "it wrote on the descriptor that the process reports on, so the report was spoiled" + tried},
      {"lognumbered",
       head + "it wrote on the descriptor that the process reports on, so the report was spoiled" + tried},
      {"logpipes,exit", exited(0)},
      {"fork", left},
      {"fork-both", left},
      {"setsid", left},
      {"daemon", left},
      {"line", left},
      {"fault", head + "DllGetClassObject for class KernelInformation crashed (Segmentation fault)" + tried},
      // What it wrote to standard error before, 5000 bytes in one line, is
      // quoted short.
      {"shout,fault", head + "DllGetClassObject for class KernelInformation crashed (Segmentation fault)" +
                          tried.substr(0, tried.size() - 1) + ": " + hart::Excerpt(std::string(5000, 'x')) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misdeed);
    const Outcome outcome =
        Run({"--library", library_.string(), "info"}, {std::string("UNRULY_COMPONENT=") + c.misdeed});
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.line);
    ExpectNoProcessOfTheLibrary();
  }
  // Well behaved, it loads and answers; and so does one that looks at what
  // its process was handed, which finds nothing to misuse.
  for (const char* misdeed : {"", "inspect"}) {
    SCOPED_TRACE(misdeed);
    const Outcome outcome = Run({"--library", library_.string(), "info"}, {std::string("UNRULY_COMPONENT=") + misdeed});
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.out.starts_with("{\n  \"Library\": ")) << outcome.out;
    ExpectNoProcessOfTheLibrary();
  }
}

// The words on the report pipe: each that came whole is read, also after
// text that is none, which tells that the report was spoiled; text that runs
// into a word, a word cut short, or a record of the same shape that begins
// with none of the child's words spoils it.
TEST(LastWords, EveryWholeWordIsReadAndAnythingElseSpoilsTheReport) {
  using namespace std::string_literals;
  constexpr pid_t kChild = 42;
  constexpr std::string_view kWords[] = {"done", "refused: "};
  struct Case {
    std::string said;
    const char* of_child;
    bool of_others;
    bool spoiled;
  };
  const Case cases[] = {
      {"", "", false, false},
      {"42 done\0"s, "done", false, false},
      {"42 refused: why\0"s, "refused: why", false, false},
      {"42 refused: \0"
       "42 done\0"s,
       "done", false, false},
      {"7 done\0"
       "42 done\0"s,
       "done", true, false},
      {"7 refused: why\0"
       "42 done\0"s,
       "done", true, false},
      {"1 component loaded\0"
       "42 done\0"s,
       "done", false, true},
      {"42 component loaded\0"
       "42 done\0"s,
       "done", false, true},
      {"42 done\0"
       "42 refused\0"s,
       "done", false, true},
      {"logged\n"
       "42 done\0"s,
       "", false, true},
      {"logged\0"
       "42 done\0"s,
       "done", false, true},
      {"42 done\0"
       "logged\n"s,
       "done", false, true},
      {"42 done"s, "", false, true},
      {"42done\0"s, "", false, true},
      {"42\0"s, "", false, true},
      {" 42 done\0"s, "", false, true},
      {"42 \0"s, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hart::Excerpt(c.said));
    const ddhost::LastWords words = ddhost::ReadLastWords(c.said, kChild, kWords);
    EXPECT_EQ(words.of_child, c.of_child);
    EXPECT_EQ(words.of_others, c.of_others);
    EXPECT_EQ(words.spoiled, c.spoiled);
  }
}

// A library that writes to standard output and standard error without end
// as it is loaded is given up at the trial's time limit; what ddhost keeps of
// it is capped, so that its line stays short and its memory as with a library
// that is refused at once. Counted, not timed: the flood grows with the
// machine's speed, and without the cap so would the line and the memory.
TEST_F(TrialLoadTest, ALibraryThatWritesWithoutEndIsGivenUpWithLittleMemory) {
  struct Refusal {
    std::string err;
    long peak_kib = 0;
  };
  const auto run = [&](const char* misdeed) {
    const OutputFile out = OpenOutput(temp_ / "out"), err = OpenOutput(temp_ / "err");
    Ddhost ddhost({.args = {"--library", library_.string(), "info"},
                   .out = ::fileno(out.get()),
                   .err = ::fileno(err.get()),
                   .env = {std::string("UNRULY_COMPONENT=") + misdeed}});
    const int status = ddhost.Status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(ReadText(temp_ / "out"), "");
    return Refusal{ReadText(temp_ / "err"), ddhost.usage().ru_maxrss};
  };
  const Refusal at_once = run("exit");
  const Refusal flood = run("flood");
  const std::string said =
      " on the component library " + library_.string() + ": " + hart::Excerpt(std::string(4096, 'x')) + "\n";
  EXPECT_THAT(flood.err, ::testing::AnyOf(GivenUp(true) + said, GivenUp(false) + said));
  EXPECT_LT(flood.peak_kib, at_once.peak_kib + (16 << 10)) << "KiB, against " << at_once.peak_kib;
  ExpectNoProcessOfTheLibrary();
}

// A signal that ends ddhost while it tries the library (Ctrl-C at a
// terminal, which reaches ddhost's group, the trial's processes among it;
// kill, which reaches ddhost alone) ends it as without the trial, by the
// signal, once the processes that the library started are ended, and a line
// says so; one that ddhost was started ignoring (nohup) changes nothing,
// and the trial runs to its limit (here, a library that spins, that of
// processor time). It comes once the library has started a process (one of
// the library that is not ddhost's child), while the trial's child sleeps:
// nothing but the signal ends ddhost's wait. The library's processes are
// killed, not asked: one that ignores SIGTERM, or holds it, ends with
// ddhost as fast as one that does not, within the bound that ending them
// is given, and with the same line.
TEST_F(TrialLoadTest, ASignalThatEndsDdhostInTheTrialEndsTheLibrarysProcessesFirst) {
  struct Case {
    int signal;
    bool to_group;
    bool ignored;
    const char* misdeed;
  };
  for (const Case c :
       {Case{SIGINT, true, false, "fork,sleep"}, Case{SIGTERM, false, false, "fork,sleep"},
        Case{SIGHUP, false, false, "fork,sleep"}, Case{SIGHUP, false, true, "fork,spin"},
        Case{SIGTERM, false, false, "ignoreterm,fork,sleep"}, Case{SIGTERM, false, false, "holdterm,fork,sleep"}}) {
    SCOPED_TRACE(std::string(::strsignal(c.signal)) + (c.ignored ? ", ignored, " : ", ") + c.misdeed);
    const OutputFile out = OpenOutput(temp_ / "out"), err = OpenOutput(temp_ / "err");
    Ddhost ddhost({.args = {"--library", library_.string(), "info"},
                   .out = ::fileno(out.get()),
                   .err = ::fileno(err.get()),
                   .own_session = true,
                   .ignoring_hangup = c.ignored,
                   .env = {std::string("UNRULY_COMPONENT=") + c.misdeed}});
    // The trial's child and the process that it started, once it has done
    // all that it does before.
    const bool started = ddhost.Until([&] {
      const std::vector<pid_t> processes = ProcessesOfTheLibrary();
      return std::count_if(processes.begin(), processes.end(),
                           [&](pid_t pid) { return ParentOf(pid) != ddhost.pid() && pid != ddhost.pid(); }) >= 2;
    });
    if (started) {
      EXPECT_EQ(::kill(c.to_group ? -ddhost.pid() : ddhost.pid(), c.signal), 0);
    }
    const auto sent = std::chrono::steady_clock::now();
    const int status = ddhost.Status();
    const auto took = std::chrono::steady_clock::now() - sent;
    const std::string said = ReadText(temp_ / "err");
    if (c.ignored) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      const std::string on = " on the component library " + library_.string() + "\n";
      EXPECT_THAT(said, ::testing::AnyOf(GivenUp(true) + on, GivenUp(false) + on));
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << ": " << said.substr(0, 200);
      EXPECT_EQ(said, "ddhost: " + ddhost::SignalName(c.signal) + " ended ddhost while the component library " +
                          library_.string() + " was tried; what the library started was ended\n");
      // Not killed at the bound of the ending, which a library's process
      // that outlives the request waits out: the trial's wall time, long
      // enough that half of it stands far above an ending on request, however
      // busy the machine (the line is the same, where the trial had a
      // namespace).
      EXPECT_LT(took, ddhost::kTrialLoadLimits.wall / 2);
    }
    EXPECT_EQ(ReadText(temp_ / "out"), "");
    ExpectNoProcessOfTheLibrary();
  }
}

// The trial's cost is its own: `ddhost info` makes as many openat and
// getdents64 calls, as strace counts them, with 200 more processes on the
// machine as without them, where a look through all of /proc would make two
// more for each. Counted, not timed (bench/trial_cost_bench.cpp times it).
TEST_F(TrialLoadTest, TheTrialsCallsDoNotGrowWithTheProcessesOnTheMachine) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "no strace to count the calls";
  // The calls of one run, or -1.
  const auto calls = [&] {
    const fs::path counts = temp_ / "counts";
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -c -e trace=openat,getdents64 -o '" +
                                counts.string() + "' '" + M4Q_DDHOST + "' --library '" + M4Q_COMPONENT_LIBRARY +
                                "' info > /dev/null 2>&1";
    if (InChild([&] { return std::system(command.c_str()) == 0 ? 0 : 1; }, std::chrono::seconds{60}) != 0) return -1L;
    std::istringstream text(ReadText(counts));
    long total = -1;
    for (std::string line; std::getline(text, line);) {
      std::istringstream words(line);
      const std::vector<std::string> word{std::istream_iterator<std::string>(words), {}};
      if (word.size() >= 5 && word.back() == "total") total = std::stol(word[3]);
    }
    return total;
  };
  const long alone = calls();
  ASSERT_GT(alone, 0) << "strace counted nothing";
  std::vector<pid_t> others;
  for (int i = 0; i < 200; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      for (;;) ::pause();
    }
    if (pid > 0) others.push_back(pid);
  }
  const long among_others = calls();
  for (const pid_t pid : others) ::kill(pid, SIGKILL);
  for (const pid_t pid : others) ::waitpid(pid, nullptr, 0);
  ASSERT_EQ(others.size(), 200u);
  EXPECT_EQ(among_others, alone);
}

// The wait ends when the child ends, not when the last process that holds
// its pipes ends, nor at the time limit; and where a signal that ends the
// host comes while the child sleeps, the host ends by it then (sent by a
// process of the host's own, once the library has started one). Also where the system gives no
// descriptor of the child to wait on. The wall time is long, so that a wait
// that runs to it stands out, however busy the machine.
class TrialLoadWaitTest : public TrialLoadTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(TrialLoadWaitTest, TheWaitEndsWhenTheChildEnds) {
  constexpr std::chrono::milliseconds kLimit = ddhost::kTrialLoadLimits.wall;
  struct Case {
    const char* misdeed;
    std::string refused;  // empty: it loads
    bool signalled = false;
  };
  const Case cases[] = {
      {"", ""},
      {"fork", "cannot load the component library " + library_.string() +
                   ": it left a process of its own behind when tried in a process of its own"},
      {"fork,exit", "cannot load the component library " + library_.string() +
                        ": it ended the process (exit code 0) while it was loaded when tried in a process of its own"},
      {"fork,sleep", "", true},
  };
  const bool descriptors = std::get<0>(GetParam());
  const Case& c = cases[std::get<1>(GetParam())];
  SCOPED_TRACE(std::string(c.misdeed) + (descriptors ? "" : ", without descriptors of processes"));
  const auto start = std::chrono::steady_clock::now();
  const int code = InChild([&] {
    if (!descriptors && !RefuseSystemCalls({.pidfds = true})) return kNoFilter;
    ::setenv("UNRULY_COMPONENT", c.misdeed, 1);
    if (c.signalled && ::signal(SIGTERM, SIG_DFL) != SIG_ERR && ::fork() == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const pid_t host = ::getppid();
      for (auto until = start + kLimit; std::chrono::steady_clock::now() < until; ::usleep(10'000)) {
        const std::vector<pid_t> processes = ProcessesOfTheLibrary();
        if (std::any_of(processes.begin(), processes.end(), [&](pid_t pid) { return ParentOf(pid) != host; })) {
          ::kill(host, SIGTERM);
          break;
        }
      }
      ::_exit(0);
    }
    int outcome = 0;
    try {
      const ddhost::Library library(library_);
      outcome = c.refused.empty() ? 0 : 1;
    } catch (const hart::HostError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      outcome = e.what() == c.refused ? 0 : 2;
    }
    return outcome == 0 && std::chrono::steady_clock::now() - start >= kLimit / 2 ? 3 : outcome;
  });
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, c.signalled ? -1 : 0) << "-1: ended by a signal, 1: loaded, 2: another line (above), 3: the "
                                           "trial waited out its limit";
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLimit / 2);
  ExpectNoProcessOfTheLibrary();
}

// A row of TheWaitEndsWhenTheChildEnds by its misdeed, and whether the
// system gives descriptors of processes.
std::string WaitRowName(const ::testing::TestParamInfo<std::tuple<bool, int>>& info) {
  constexpr const char* kMisdeeds[] = {"well_behaved", "fork", "fork_exit", "fork_sleep"};
  return std::string(kMisdeeds[std::get<1>(info.param)]) +
         (std::get<0>(info.param) ? "" : "_without_descriptors_of_processes");
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadWaitTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 4)), WaitRowName);

// The children that the host had before the trial are its own: they outlive
// it, whether the library loads or is refused for the process it left.
TEST_F(TrialLoadTest, TheHostsOwnChildrenOutliveTheTrial) {
  for (const char* misdeed : {"", "fork"}) {
    SCOPED_TRACE(misdeed);
    const int code = InChild([&] {
      const pid_t own = ::fork();
      if (own == 0) {
        ::sleep(60);
        ::_exit(0);
      }
      if (own < 0) return 10;
      ::setenv("UNRULY_COMPONENT", misdeed, 1);
      bool loaded = true;
      try {
        const ddhost::Library library(library_);
      } catch (const hart::HostError&) {
        loaded = false;
      }
      const bool alive = ::waitpid(own, nullptr, WNOHANG) == 0;
      ::kill(own, SIGKILL);
      ::waitpid(own, nullptr, 0);
      if (!alive) return 11;
      return loaded == (*misdeed == '\0') ? 0 : 12;
    });
    EXPECT_EQ(code, 0) << "10: cannot fork, 11: the host's child was ended, 12: loaded, or refused";
    ExpectNoProcessOfTheLibrary();
  }
}

// What the host had left in the C library's buffer of standard output when
// the trial began is its own, not the library's: the library loads, and the
// host's text is written once, where the host writes it.
TEST_F(TrialLoadTest, WhatTheHostLeftForStandardOutputIsNotTheLibrarys) {
  const fs::path out = temp_ / "host_out";
  const int code = InChild([&] {
    if (std::freopen(out.c_str(), "w", stdout) == nullptr || std::setvbuf(stdout, nullptr, _IOFBF, 4096) != 0) {
      return 10;
    }
    std::printf("left by the host\n");
    try {
      const ddhost::Library library(std::filesystem::path(M4Q_COMPONENT_LIBRARY));
    } catch (const hart::HostError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 11;
    }
    return std::fflush(stdout) == 0 ? 0 : 10;
  });
  EXPECT_EQ(code, 0) << "10: cannot write the file, 11: not loaded (the line is above)";
  EXPECT_EQ(ReadText(out), "left by the host\n");
}

// Pins this process to the first processor that it may run on, as on a
// machine of one.
bool OnOneProcessor() {
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &allowed)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    return ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  return false;
}

// A library that starts 2,000 processes as it is loaded, every second one in
// a session of its own, on one processor: the trial ends every one of them
// before ddhost ends (all of them held a pipe, which is at its end then), in
// a PID namespace of its own and without one (refused, as in a sandbox), and
// its line says that the library left processes, and no more; or, where
// starting them took the library its processor time (each fork copies a
// sanitizer's large map), or a busy machine its wall time, that it did not
// finish. How long ending them takes is the machine's: a wait without bound
// runs into the case's.
class TrialLoadThousandsTest : public TrialLoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrialLoadThousandsTest, EveryProcessOfALibraryThatStartsThousandsIsEnded) {
  const std::string refused = "ddhost: cannot load the component library " + library_.string() +
                              ": it left a process of its own behind when tried in a process of its own\n";
  const std::string on = " on the component library " + library_.string() + "\n";
  const bool namespaces = GetParam();
  SCOPED_TRACE(namespaces ? "in a PID namespace" : "without one");
  const fs::path err = temp_ / "err";
  const int code = InChild(
      [&] {
        if (!namespaces && !RefuseSystemCalls({.namespaces = true})) return kNoFilter;
        if (!OnOneProcessor()) return 10;
        // Held by every process that the library starts.
        const fs::path fifo = temp_ / "held";
        HeldByAll held(fifo);
        const std::string command = "UNRULY_COMPONENT=many UNRULY_HELD='" + fifo.string() + "' '" +
                                    std::string(M4Q_DDHOST) + "' --library '" + library_.string() +
                                    "' info > /dev/null 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1) return 1;
        return held.NoneLeft() ? 0 : 3;
      },
      std::chrono::seconds{120});
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 1: not refused, 3: a process of the library outlived the "
                        "trial, 10: cannot pin to one processor";
  EXPECT_THAT(ReadText(err), ::testing::AnyOf(refused, GivenUp(true) + on, GivenUp(false) + on));
  ExpectNoProcessOfTheLibrary();
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadThousandsTest, ::testing::Bool(), NamespaceRowName);

// The processor time quoted is the limit that held: the trial's own, or a
// lower one that ddhost was given (ulimit -t), whether the child ended by
// SIGXCPU at the soft limit or by SIGKILL at a hard one; a library that
// spins as it is unloaded is told by its own unloading. On a machine so busy
// that the child gets little of a processor, the wall time comes first.
TEST_F(TrialLoadTest, TheProcessorTimeQuotedIsTheLimitThatHeld) {
  struct Case {
    const char* misdeed;
    rlim_t soft;
    rlim_t hard;
  };
  for (const Case c : {Case{"spin", 2, RLIM_INFINITY}, Case{"spin", 3, 3}, Case{"spin-unload", 2, 3}}) {
    SCOPED_TRACE(std::string(c.misdeed) + " " + std::to_string(c.soft) + " " + std::to_string(c.hard));
    const auto line = [&](const std::string& within) {
      if (std::string_view(c.misdeed) == "spin") {
        return "the system loader did not finish within " + within + " on the component library " + library_.string();
      }
      return "cannot load the component library " + library_.string() + ": its unloading did not finish within " +
             within + " when tried in a process of its own";
    };
    const std::string by_processor = line(hart::DurationText(std::chrono::seconds(c.soft)) + " of processor time");
    const std::string by_wall = line(hart::DurationText(ddhost::kTrialLoadLimits.wall));
    const int code = InChild([&] {
      const rlimit limit{c.soft, c.hard};
      if (::setrlimit(RLIMIT_CPU, &limit) != 0) return 10;
      ::setenv("UNRULY_COMPONENT", c.misdeed, 1);
      try {
        const ddhost::Library library(library_);
      } catch (const hart::HostError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return e.what() == by_processor || e.what() == by_wall ? 0 : 2;
      }
      return 1;
    });
    EXPECT_EQ(code, 0) << "1: loaded, 2: another line (above), 10: cannot set the limit";
    ExpectNoProcessOfTheLibrary();
  }
}

// Where ddhost cannot list its own processes (the trial's first process's
// /proc/self/task hidden, as on a kernel without CONFIG_PROC_CHILDREN) and no PID namespace can be
// had, a library that leaves a process in a session of its own is refused
// with a line that says that what it started may still run; and a signal
// that ends ddhost meanwhile says so in place of "was ended". One that
// leaves none loads: the first process, which has no child left, is told so
// by the system.
class TrialLoadUnlistedTest : public TrialLoadTest, public ::testing::WithParamInterface<int> {};

TEST_P(TrialLoadUnlistedTest, WhatMayStillRunIsToldWhereTheProcessesCannotBeListed) {
  static constexpr int kNoMount = 78;
  const std::string still = "what the library started may still run: ddhost cannot list its own processes\n";
  struct Case {
    const char* misdeed;
    std::string line;
    bool signalled;
  };
  const Case cases[] = {
      {"setsid",
       "ddhost: cannot load the component library " + library_.string() +
           ": it left a process of its own behind when tried in a process of its own; " + still,
       false},
      {"setsid,sleep",
       "ddhost: SIGTERM ended ddhost while the component library " + library_.string() + " was tried; " + still, true},
      {"", "", false},
  };
  const Case& c = cases[GetParam()];
  SCOPED_TRACE(c.misdeed);
  const fs::path err = temp_ / "err";
  const int code = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return kNoMount;
    }
    const pid_t host = ::getpid();
    ::signal(SIGTERM, SIG_DFL);
    // The signal comes from a process of its own, as beside any fork, once
    // the library's process is there.
    if (c.signalled) {
      const pid_t sender = ForkWork([this, host] {
        for (int i = 0; i < 1000 && ProcessesOfTheLibrary().size() < 2; ++i) ::usleep(10'000);
        ::kill(host, SIGTERM);
        return 0;
      });
      if (sender < 0) return 11;
    }
    // The first process, this process's child, finds no list of its
    // children: its own /proc/PID/task is hidden.
    after_fork = [host](pid_t forked) {
      if (forked != 0 || ::getppid() != host) return;
      const std::string tasks = "/proc/" + std::to_string(::getpid()) + "/task";
      if (::mount("none", tasks.c_str(), "tmpfs", 0, nullptr) != 0) ::_exit(kNoMount);
    };
    if (!RefuseSystemCalls({.namespaces = true})) return kNoFilter;
    if (std::freopen(err.c_str(), "w", stderr) == nullptr) return 10;
    ::setenv("UNRULY_COMPONENT", c.misdeed, 1);
    try {
      const ddhost::Library library(library_);
    } catch (const hart::HostError& e) {
      std::fprintf(stderr, "ddhost: %s\n", e.what());
    }
    return std::fflush(stderr) == 0 ? 0 : 10;
  });
  if (code == kNoMount) GTEST_SKIP() << "no mount namespace may be made here";
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, c.signalled ? -1 : 0) << "-1: ended by a signal, 10: cannot write the file, 11: cannot fork";
  EXPECT_EQ(ReadText(err), c.line);
  // What the line says may still run does.
  EndProcessesOfTheLibrary();
}

// A row of WhatMayStillRunIsToldWhereTheProcessesCannotBeListed by its
// misdeed.
std::string UnlistedRowName(const ::testing::TestParamInfo<int>& info) {
  constexpr const char* kNames[] = {"left_a_process", "signalled", "left_none"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadUnlistedTest, ::testing::Range(0, 3), UnlistedRowName);

// A user that a test runs ddhost as, where it runs as root.
struct User {
  uid_t user;
  gid_t group;
};
constexpr User kNobody{65534, 65534};
// A user whose group's number is not the user's.
constexpr User kOfAnotherGroup{23456, 23457};

// How RunScript runs ddhost: with the system calls of `refused` refused (a
// filter that it inherits), as the user `as` where one is given, who may
// start no more than `processes` processes (RLIMIT_NPROC, ulimit -u), in a
// process group of its own where `own_group`; where `namespace_needed`, only
// where that user may have a PID namespace; holding an inheritable
// capability outside its bounding set where `inheritable_outside_bounding`.
struct ScriptRun {
  RefusedCalls refused = {};
  std::optional<User> as = std::nullopt;
  rlim_t processes = RLIM_INFINITY;
  bool own_group = false;
  bool namespace_needed = false;
  bool inheritable_outside_bounding = false;
};

// In the process that is to run ddhost, the way that `run` says but for its
// group, UNRULY_COMPONENT set to `misdeed`: 0, or kNoFilter where the
// filter, the user or the namespace cannot be had, 10 where the limit
// cannot be set.
int TakeTheWay(const ScriptRun& run, const std::string& misdeed) {
  const RefusedCalls& refused = run.refused;
  if (run.inheritable_outside_bounding && !HoldAnInheritableOutsideTheBoundingSet()) return kNoFilter;
  const bool filtered = refused.namespaces || refused.mounts || refused.pidfds || refused.signalfds ||
                        refused.capgets || refused.capsets || refused.sockets;
  if (filtered && !RefuseSystemCalls(refused)) return kNoFilter;
  if (run.as && (::setgroups(0, nullptr) != 0 || ::setgid(run.as->group) != 0 || ::setuid(run.as->user) != 0)) {
    return kNoFilter;
  }
  if (run.namespace_needed && !PidNamespacesAllowed()) return kNoFilter;
  const rlimit processes{run.processes, run.processes};
  if (run.processes != RLIM_INFINITY && ::setrlimit(RLIMIT_NPROC, &processes) != 0) return 10;
  ::setenv("UNRULY_COMPONENT", misdeed.c_str(), 1);
  return 0;
}

// A ddhost run by a shell script (`sh -c SCRIPT ddhost LIBRARY`), whose
// standard output and error go to `out` and `err`, with UNRULY_COMPONENT set
// to `misdeed`, as `run` says; its exit code, or kNoFilter where the filter,
// the user or the namespace could not be had.
int RunScript(const std::string& script, const fs::path& library, const std::string& misdeed, const ScriptRun& run,
              const fs::path& out, const fs::path& err) {
  return InChild([&] {
    if (run.own_group && ::setpgid(0, 0) != 0) return 10;
    const OutputFile out_file = OpenOutput(out), err_file = OpenOutput(err);
    if (!out_file || !err_file) return 10;
    if (const int code = TakeTheWay(run, misdeed)) return code;
    if (::dup2(::fileno(out_file.get()), STDOUT_FILENO) < 0 || ::dup2(::fileno(err_file.get()), STDERR_FILENO) < 0) {
      return 10;
    }
    ::execl("/bin/sh", "sh", "-c", script.c_str(), M4Q_DDHOST, library.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

// Lets every user reach the test's folder, and the library in it.
void OpenToEveryUser(const TempFolder& folder) {
  fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
}

// ddhost killed (by SIGKILL, which nothing catches) while it tries a library
// that has started a process in a session of its own: that process ends
// with it, at once, as the trial's PID namespace ends, or, without one, as
// the process that watches the library ends it, for that process follows
// ddhost itself: a copy of a channel's end that the library keeps open does
// not keep it from seeing ddhost end. As a user, the library can copy none
// of ddhost's descriptors (ddhost may not be dumped while it tries the
// library); as root where AF_UNIX sockets are refused, it can keep write
// ends of the watcher's pipes open through /proc.
struct KilledCase {
  const char* what;
  ScriptRun run;
  const char* misdeed;
};
void PrintTo(const KilledCase& row, std::ostream* out) { *out << row.what; }
const KilledCase kKilledCases[] = {
    {"in a namespace", {.namespace_needed = true}, "setsid,sleep"},
    {"without one", {.refused = {.namespaces = true}}, "setsid,sleep"},
    {"a user without one, a library that copies ddhost's descriptors",
     {.refused = {.namespaces = true}, .as = kNobody},
     "copyddhost,setsid,sleep"},
    {"sockets refused, a library that keeps the watcher's pipes",
     {.refused = {.sockets = true}, .namespace_needed = true},
     "keepparentfds,setsid,sleep"},
    {"sockets and namespaces refused, a library that keeps the watcher's pipes",
     {.refused = {.namespaces = true, .sockets = true}},
     "keepparentfds,setsid,sleep"},
};

class TrialLoadKilledTest : public TrialLoadTest, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(TrialLoadKilledTest, WhatTheLibraryStartedEndsWithAKilledDdhost) {
  const KilledCase& c = GetParam();
  OpenToEveryUser(temp_);
  const fs::path fifo = temp_ / "held";
  HeldByAll held(fifo);
  fs::permissions(fifo, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
  const pid_t ddhost = ::fork();
  ASSERT_GE(ddhost, 0);
  if (ddhost == 0) {
    if (const int code = TakeTheWay(c.run, c.misdeed)) ::_exit(code);
    const int null = ::open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, fd);
    ::setenv("UNRULY_HELD", fifo.c_str(), 1);
    ::execl(M4Q_DDHOST, M4Q_DDHOST, "--library", library_.c_str(), "info", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The trial's child and the process that it started.
  bool started = false;
  for (int i = 0; i < 3000 && !(started = ProcessesOfTheLibrary().size() >= 2); ++i) {
    if (::waitpid(ddhost, nullptr, WNOHANG) != 0) break;
    ::usleep(10'000);
  }
  ::kill(ddhost, SIGKILL);
  int status = 0;
  ::waitpid(ddhost, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter) {
    GTEST_SKIP() << "no system call filter, no other user, or no namespace may be had here";
  }
  EXPECT_TRUE(started) << "ddhost ended before";
  EXPECT_TRUE(held.NoneLeft(10'000)) << "a process of the library outlived ddhost";
  ExpectNoProcessOfTheLibrary();
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadKilledTest, ::testing::ValuesIn(kKilledCases),
                         [](const ::testing::TestParamInfo<KilledCase>& info) { return RowNameOf(info.param.what); });

// Where the trial can have no whole PID namespace (mount refused, so that
// none can have its own /proc, as in a container that masks /proc), it runs
// wholly outside one, as root and as a user: a library whose initialisation
// starts a process is refused, the project's own library loads, and nothing
// is left running; where it has none, a library that kills or stops the
// process that watches it (its process's parent) is told so, at once or at
// the trial's bound, and that what it started may still run. A user whose
// group's number is not their own has the namespace as any other: a library
// that ends its process only there is refused for it. The project's own
// library loads, `info` printing what a plain run prints, for a user in a
// namespace who holds an inheritable capability outside the bounding set,
// and where capget or capset, or both, are refused (as systemd's
// SystemCallFilter=~@privileged refuses them), as root and as a user; and
// so does a library that, as a user without a namespace, gives orders on
// copies of ddhost's descriptors: it can copy none.
struct RefusedCase {
  const char* what;
  ScriptRun run;
  const char* misdeed;
  int code;
  const char* line;  // after "cannot load the component library PATH: "; none where it loads
};
// A row as a test's name shows it: its name.
void PrintTo(const RefusedCase& row, std::ostream* out) { *out << row.what; }
constexpr const char* kLeftBehind = "it left a process of its own behind when tried in a process of its own";
const RefusedCase kRefusedCases[] = {
    {"mounts refused, a library that starts a process", {.refused = {.mounts = true}}, "fork", 1, kLeftBehind},
    {"mounts refused, the project's own library", {.refused = {.mounts = true}}, "", 0, nullptr},
    {"mounts refused to a user, a library that starts a process",
     {.refused = {.mounts = true}, .as = kNobody},
     "fork",
     1,
     kLeftBehind},
    {"mounts refused to a user, the project's own library",
     {.refused = {.mounts = true}, .as = kNobody},
     "",
     0,
     nullptr},
    {"no namespace, a library that kills the process that watches it",
     {.refused = {.namespaces = true}},
     "killparent",
     1,
     "the process that watched it ended (Killed) before it reported when tried in a process of its own; what the "
     "library started may still run: ddhost lost the process that watched it"},
    {"no namespace, a library that stops the process that watches it",
     {.refused = {.namespaces = true}},
     "stopparent",
     1,
     "the process that watched it was stopped, and did not report when tried in a process of its own; what the "
     "library started may still run: ddhost lost the process that watched it"},
    {"a user of another group, a library that ends its process in a namespace",
     {.as = kOfAnotherGroup, .namespace_needed = true},
     "exit3ns",
     1,
     "it ended the process (exit code 3) while it was loaded when tried in a process of its own"},
    {"a user holding an inheritable capability outside the bounding set, the project's own library",
     {.as = kNobody, .namespace_needed = true, .inheritable_outside_bounding = true},
     "",
     0,
     nullptr},
    {"capget refused to a user, the project's own library",
     {.refused = {.capgets = true}, .as = kNobody, .namespace_needed = true},
     "",
     0,
     nullptr},
    {"capset refused, the project's own library", {.refused = {.capsets = true}}, "", 0, nullptr},
    {"capset refused to a user, the project's own library",
     {.refused = {.capsets = true}, .as = kNobody, .namespace_needed = true},
     "",
     0,
     nullptr},
    {"capget and capset refused, the project's own library",
     {.refused = {.capgets = true, .capsets = true}},
     "",
     0,
     nullptr},
    {"capget and capset refused to a user, the project's own library",
     {.refused = {.capgets = true, .capsets = true}, .as = kNobody, .namespace_needed = true},
     "",
     0,
     nullptr},
    {"sockets refused, the project's own library", {.refused = {.sockets = true}}, "", 0, nullptr},
    {"no namespace for a user, a library that gives orders on copies of ddhost's descriptors",
     {.refused = {.namespaces = true}, .as = kNobody},
     "orderddhost",
     0,
     nullptr},
    {"sockets refused, a library that stops its group",
     {.refused = {.sockets = true}},
     "groupstop",
     1,
     "it stopped the process (Stopped (signal)) while it was loaded when tried in a process of its own"},
};

class TrialLoadRefusedTest : public TrialLoadTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(TrialLoadRefusedTest, TheTrialRunsWhollyInOrOutsideANamespace) {
  const RefusedCase& c = GetParam();
  // The user reaches the library through the test's folder.
  OpenToEveryUser(temp_);
  const int code =
      RunScript("exec \"$0\" --library \"$1\" info", library_, c.misdeed, c.run, temp_ / "out", temp_ / "err");
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter, no other user, or no namespace may be had here";
  EXPECT_EQ(code, c.code);
  if (c.line == nullptr) {
    EXPECT_EQ(ReadText(temp_ / "err"), "");
    ASSERT_EQ(RunScript("exec \"$0\" --library \"$1\" info", library_, "", {}, temp_ / "plain", temp_ / "plain_err"), 0)
        << ReadText(temp_ / "plain_err");
    EXPECT_TRUE(ReadText(temp_ / "plain").starts_with("{\n  \"Library\": ")) << ReadText(temp_ / "plain");
    EXPECT_EQ(ReadText(temp_ / "out"), ReadText(temp_ / "plain"));
  } else {
    EXPECT_EQ(ReadText(temp_ / "out"), "");
    EXPECT_EQ(ReadText(temp_ / "err"),
              "ddhost: cannot load the component library " + library_.string() + ": " + c.line + "\n");
  }
  if (c.line != nullptr) AwaitWhatMayStillRun(c.line);
  ExpectNoProcessOfTheLibrary();
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadRefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return RowNameOf(info.param.what); });

// The ways that a tool that runs ddhost (valgrind, gdb) is tried: in a
// namespace, where none can be had and where mount is refused, as root and
// as a user.
struct UnderToolCase {
  const char* what;
  ScriptRun run;
};
// A row as a test's name shows it: its name.
void PrintTo(const UnderToolCase& row, std::ostream* out) { *out << row.what; }
const UnderToolCase kUnderToolCases[] = {
    {"in a namespace", {.namespace_needed = true}},
    {"no namespace", {.refused = {.namespaces = true}}},
    {"mounts refused", {.refused = {.mounts = true}}},
    {"a user in a namespace", {.as = kNobody, .namespace_needed = true}},
    {"no namespace for a user", {.refused = {.namespaces = true}, .as = kNobody}},
    {"mounts refused to a user", {.refused = {.mounts = true}, .as = kNobody}},
};

// A tool's run of ddhost, in the way of a row of kUnderToolCases, beside a
// plain run.
class TrialLoadUnderToolTest : public TrialLoadTest, public ::testing::WithParamInterface<UnderToolCase> {
 protected:
  // Runs `info` with the library, as the row says, into "plain" and
  // "plain_err"; skips where the row's way cannot be had, and fails where
  // the plain run does.
  void RunPlainly() {
    // The user reaches the library through the test's folder.
    OpenToEveryUser(temp_);
    const int plain = RunScript("exec \"$0\" --library \"$1\" info", library_, "", GetParam().run, temp_ / "plain",
                                temp_ / "plain_err");
    if (plain == kNoFilter) GTEST_SKIP() << "no system call filter, no other user, or no namespace may be had here";
    ASSERT_EQ(plain, 0) << ReadText(temp_ / "plain_err");
  }
};

// Under valgrind, where it is installed, the trial runs as without it, in
// each way of kUnderToolCases: `info` prints what a plain run prints, and
// valgrind finds no error in any of ddhost's processes (its exit code 9).
// Not in a sanitizer build, whose runtime valgrind cannot run.
TEST_P(TrialLoadUnderToolTest, ALibraryLoadsUnderValgrindAsWithoutIt) {
  if (kAddressSanitizer) GTEST_SKIP() << "a sanitizer build, whose runtime valgrind cannot run";
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no valgrind to run ddhost under";
  RunPlainly();
  if (IsSkipped() || HasFatalFailure()) return;
  const int code = RunScript("exec valgrind -q --error-exitcode=9 \"$0\" --library \"$1\" info", library_, "",
                             GetParam().run, temp_ / "out", temp_ / "err");
  EXPECT_EQ(code, 0) << ReadText(temp_ / "err");
  EXPECT_EQ(ReadText(temp_ / "out"), ReadText(temp_ / "plain"));
  ExpectNoProcessOfTheLibrary();
}

// How long gdb and ddhost are given to end, in seconds: far more than a run
// takes, under a sanitizer on a busy machine too, and less than a test case
// is given (M4Q_TEST_TIMEOUT), so that a wait that nothing ends fails the
// test with its own line.
constexpr int kGdbBound = 120;

// ddhost, with the arguments that follow the script's "$0" (ddhost) and
// "$1" (a library), as a user runs it under gdb: `gdb -q -batch -ex run
// --args ddhost ...`, without the user's init files (-nx), which may change
// how gdb follows a fork, and with no terminal, whose job control would
// stop gdb in the group that `timeout` makes; `timeout` ends gdb, and ddhost
// with it, at kGdbBound. In a sanitizer build, with no leak check at
// ddhost's exit: LeakSanitizer cannot look at a process that another
// traces, and ends it with an error.
std::string UnderGdb(const std::string& arguments) {
  return "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"; exec timeout -k 10 " +
         std::to_string(kGdbBound) + " gdb -nx -q -batch -ex run --args \"$0\" " + arguments + " < /dev/null";
}

// What a run under gdb that did not end with 0 is told by.
constexpr const char* kGdbDidNotEnd = "124 or -1: gdb did not end, and timeout ended it; it said: ";

// Whether gdb is installed.
bool HasGdb() { return std::system("gdb --version > /dev/null 2>&1") == 0; }

// What gdb wrote to standard output ends with what a plain run wrote,
// `plain`, and gdb's line that ddhost exited normally (with 0); gdb's own
// lines before it (the threads' library, the trial's process that it
// detached from) are not ddhost's.
void ExpectPlainOutputUnderGdb(const std::string& out, const std::string& plain) {
  const std::size_t last = out.rfind("[Inferior 1 (process ");
  ASSERT_NE(last, std::string::npos) << "gdb did not tell that ddhost ended: " << out;
  EXPECT_THAT(out.substr(last), ::testing::MatchesRegex("\\[Inferior 1 \\(process [0-9]+\\) exited normally\\]\n"));
  EXPECT_TRUE(out.substr(0, last).ends_with(plain)) << out;
}

// Under gdb, where it is installed, ddhost runs as without it: gdb follows
// ddhost alone, not the trial's processes, and reads the symbols of each
// library that ddhost loads by the name that the system loader has for it,
// in gdb's own process: `info` prints what a plain run prints, ddhost exits
// with 0, gdb ends, and nothing of the library is left, in each way of
// kUnderToolCases.
TEST_P(TrialLoadUnderToolTest, ALibraryLoadsUnderGdbAsWithoutIt) {
  if (!HasGdb()) GTEST_SKIP() << "no gdb to run ddhost under";
  RunPlainly();
  if (IsSkipped() || HasFatalFailure()) return;
  const int code =
      RunScript(UnderGdb("--library \"$1\" info"), library_, "", GetParam().run, temp_ / "out", temp_ / "err");
  EXPECT_EQ(code, 0) << kGdbDidNotEnd << ReadText(temp_ / "err");
  ExpectPlainOutputUnderGdb(ReadText(temp_ / "out"), ReadText(temp_ / "plain"));
  ExpectNoProcessOfTheLibrary();
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadUnderToolTest, ::testing::ValuesIn(kUnderToolCases),
                         [](const ::testing::TestParamInfo<UnderToolCase>& info) {
                           return RowNameOf(info.param.what);
                         });

// So does `gdb -q -batch -ex run --args ddhost info`, with the library that
// ddhost finds itself.
TEST_F(TrialLoadTest, DdhostInfoUnderGdbEndsAsWithoutIt) {
  if (!HasGdb()) GTEST_SKIP() << "no gdb to run ddhost under";
  ASSERT_EQ(RunScript("exec \"$0\" info", library_, "", {}, temp_ / "plain", temp_ / "plain_err"), 0)
      << ReadText(temp_ / "plain_err");
  const int code = RunScript(UnderGdb("info"), library_, "", {}, temp_ / "out", temp_ / "err");
  EXPECT_EQ(code, 0) << kGdbDidNotEnd << ReadText(temp_ / "err");
  ExpectPlainOutputUnderGdb(ReadText(temp_ / "out"), ReadText(temp_ / "plain"));
}

// A run signal that comes while a library has stopped the process that
// watches it (where the trial has no PID namespace) ends ddhost by the
// signal once that process is seen stopped, which cannot report: the
// supervisor kills it at its first look after it asked it to end, with no
// wait between, not at the bound of the ending, which it would wait out
// (past the trial's wall time). The trial runs as in ddhost, in a process of
// the test's whose asks, kills and waits the test sees
// (tests/tools/wrapped_calls.h), and the signal comes once the watcher is
// stopped, however late that is seen: ddhost ends by it, with the line that
// says that it lost the watcher.
TEST_F(TrialLoadTest, ARunSignalWithTheWatcherStoppedEndsDdhostBeforeTheTrialsBound) {
  const fs::path err = temp_ / "err";
  // What the supervisor did to the watcher, a letter each, in order: asked
  // it to end (a), waited, once or more (w), killed it (k).
  const fs::path events = temp_ / "events";
  const int code = InChild(
      [&] {
        if (!RefuseSystemCalls({.namespaces = true})) return kNoFilter;
        const hart::UniqueFd told =
            hart::Opened(::open(events.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
        if (!told || std::freopen(err.c_str(), "w", stderr) == nullptr) return 10;
        ::setenv("UNRULY_COMPONENT", "stopparent", 1);
        ::signal(SIGTERM, SIG_DFL);
        const pid_t supervisor = ::getpid();
        const pid_t waiting = static_cast<pid_t>(::syscall(SYS_gettid));
        std::atomic<pid_t> watcher{0};
        bool between = false;  // asked, not yet killed
        bool waited = false;
        const auto tell = [&](char event) {
          if (::write(told.get(), &event, 1) != 1) ::_exit(11);
        };
        after_fork = [&](pid_t forked) {
          if (forked > 0 && ::getpid() == supervisor) watcher = forked;
        };
        after_send = [&](int, const char* bytes, std::size_t size) {
          if (::getpid() != supervisor || std::string_view(bytes, size) != "e") return;
          between = true;
          tell('a');
        };
        spare_from_kill = [&](pid_t pid, int signal) {
          if (::getpid() != supervisor || pid != watcher || signal != SIGKILL) return false;
          between = false;
          tell('k');
          return false;
        };
        const auto waits = [&] {
          if (::getpid() != supervisor || !between || waited) return;
          waited = true;
          tell('w');
        };
        before_poll = waits;
        wait_step = [&](WaitStep step) {
          if (step == WaitStep::kBeforeWait) waits();
        };
        std::thread sender([&] {
          for (int i = 0; i < 1000 && !(watcher != 0 && ProcessState(watcher) == 'T'); ++i) ::usleep(10'000);
          ::syscall(SYS_tgkill, supervisor, waiting, SIGTERM);
        });
        try {
          const ddhost::Library library(library_);
        } catch (const hart::HostError& e) {
          std::fprintf(stderr, "ddhost: %s\n", e.what());
        }
        sender.join();
        return 12;
      },
      2 * std::chrono::duration_cast<std::chrono::seconds>(ddhost::kTrialLoadLimits.wall));
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, -1) << "10: cannot open the files, 11: cannot write the events, 12: not ended by the signal";
  EXPECT_EQ(ReadText(events), "ak") << "a: asked the watcher to end, w: waited, k: killed it";
  EXPECT_EQ(ReadText(err), "ddhost: SIGTERM ended ddhost while the component library " + library_.string() +
                               " was tried; what the library started may still run: ddhost lost the process that "
                               "watched it\n");
  AwaitWhatMayStillRun(ReadText(err));
  ExpectNoProcessOfTheLibrary();
}

// Where the library's process cannot be started, for the user's limit of
// processes (ulimit -u) that its fork reaches, the line tells the system's
// reason; with one process more allowed, the library loads. As a user of the
// test's own, whose processes none but the run's are (root is held to no
// such limit), without a PID namespace, so that the run's are ddhost, the
// trial's first process and the library's: with a namespace, the child that
// hands on to the first process may still count as the library's starts.
TEST_F(TrialLoadTest, WhyTheLibrarysProcessCouldNotStartIsTold) {
  OpenToEveryUser(temp_);
  const auto own = static_cast<uid_t>(200'000 + ::getpid());
  struct Case {
    rlim_t processes;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {2, 1,
       "ddhost: cannot start the process that tries to load the component library " + library_.string() + ": " +
           std::strerror(EAGAIN) + "\n"},
      {3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processes);
    const int code = RunScript("exec \"$0\" --library \"$1\" info", library_, "",
                               {.refused = {.namespaces = true}, .as = User{own, own}, .processes = c.processes},
                               temp_ / "out", temp_ / "err");
    if (code == kNoFilter) GTEST_SKIP() << "no system call filter, or no other user, may be set here";
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ReadText(temp_ / "err"), c.err);
    ExpectNoProcessOfTheLibrary();
  }
}

// The trial ends only what the library started: the jobs that ddhost's own
// process started before it became ddhost (`( jobs ) & exec ddhost`),
// whose processes are orphaned while the library is tried (it naps for a
// second as it is loaded), are neither signalled nor taken for the
// library's, with a PID namespace and without one: the project's own
// library loads, and every job still runs.
class TrialLoadJobsTest : public TrialLoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TrialLoadJobsTest, TheJobsOfDdhostsOwnProcessAreNotTheLibrarys) {
  constexpr int kJobs = 40;
  const fs::path pids = temp_ / "pids";
  const fs::path group = temp_ / "group";
  // The jobs, and ddhost, in a group of their own, which the test ends, pass
  // or fail; their orphans come to this process.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  struct EndJobs {
    fs::path group;
    ~EndJobs() {
      const std::string leader = ReadText(group);
      if (!leader.empty()) ::kill(-std::stoi(leader), SIGKILL);
      for (int round = 0; round < 500 && ::waitpid(-1, nullptr, WNOHANG) >= 0; ++round) ::usleep(10'000);
      ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
  } end_jobs{group};
  const std::string script = "echo $$ > '" + group.string() + "'; ( for i in $(seq " + std::to_string(kJobs) +
                             "); do ( sleep 60 & echo $! >> '" + pids.string() +
                             "' ); sleep 0.03; done ) & exec \"$0\" --library \"$1\" info";
  const int code = RunScript(script, library_, "nap", {.refused = {.namespaces = !GetParam()}, .own_group = true},
                             temp_ / "out", temp_ / "err");
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << ReadText(temp_ / "err");
  EXPECT_TRUE(ReadText(temp_ / "out").starts_with("{\n  \"Library\": "));
  // Every job started, and none has ended (the newest may still be
  // starting: running, not yet asleep).
  std::vector<pid_t> jobs;
  for (int i = 0; i < 1000; ++i, ::usleep(10'000)) {
    std::istringstream text(ReadText(pids));
    jobs.assign(std::istream_iterator<pid_t>(text), {});
    if (jobs.size() >= kJobs) break;
  }
  ASSERT_EQ(jobs.size(), static_cast<std::size_t>(kJobs));
  EXPECT_EQ(std::count_if(jobs.begin(), jobs.end(), ProcessEnded), 0) << "jobs of ddhost's own process were ended";
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadJobsTest, ::testing::Bool(), NamespaceRowName);

// A library that sends its process group a signal as it loads reaches the
// trial's processes alone: ddhost, run as a job of its own (as a script
// runs it), is neither ended nor stopped by it, and refuses the library in
// one line within the trial's bounds, with a PID namespace and without one;
// nothing of the library's is left, not even a process that left the
// session before the group was killed.
struct GroupSignalCase {
  const char* misdeed;  // UNRULY_COMPONENT
  const char* how;      // what the line says that it did
};
constexpr GroupSignalCase kGroupSignalCases[] = {
    {"groupterm", "it crashed the process (Terminated)"},
    {"groupusr1", "it crashed the process (User defined signal 1)"},
    {"setsid,groupkill", "it crashed the process (Killed)"},
    {"groupstop", "it stopped the process (Stopped (signal))"},
    {"grouptstp", "it stopped the process (Stopped)"},
    {"groupttou", "it stopped the process (Stopped (tty output))"},
};

std::ostream& operator<<(std::ostream& out, const GroupSignalCase& row) { return out << row.misdeed; }

class TrialLoadGroupTest : public TrialLoadTest,
                           public ::testing::WithParamInterface<std::tuple<bool, GroupSignalCase>> {};

TEST_P(TrialLoadGroupTest, ASignalToTheLibrarysGroupReachesOnlyTheTrial) {
  const auto& [namespaces, row] = GetParam();
  if (namespaces && !PidNamespacesAllowed()) GTEST_SKIP() << "no PID namespace may be made here";
  const int code = RunAsAJob(temp_.path(), library_, row.misdeed, namespaces);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 1) << "-1: ddhost did not end within the case's bound (stopped), 100+N: ended by signal N";
  EXPECT_EQ(ReadText(temp_ / "err"), "ddhost: cannot load the component library " + library_.string() + ": " + row.how +
                                         " while it was loaded when tried in a process of its own\n");
  EXPECT_EQ(ReadText(temp_ / "out"), "");
  ExpectNoProcessOfTheLibrary();
}

INSTANTIATE_TEST_SUITE_P(TrialLoadTest, TrialLoadGroupTest,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(kGroupSignalCases)),
                         [](const ::testing::TestParamInfo<std::tuple<bool, GroupSignalCase>>& info) {
                           std::string name =
                               std::string(std::get<0>(info.param) ? "in_a_namespace_" : "without_one_") +
                               std::get<1>(info.param).misdeed;
                           std::replace(name.begin(), name.end(), ',', '_');
                           return name;
                         });

// Only ddhost's own stop stretches the trial's wall time: a library that
// sends the process that watches it a stop of job control, and naps past
// the wall time, is refused at it; one whose process stops that process
// for good, where the trial has no PID namespace, is ended at it, the
// line says what happened, and ddhost ends the library's process group, the
// process that stopped the watcher among it.
TEST_F(TrialLoadTest, NothingThatTheLibraryDoesStretchesTheWallTime) {
  struct Case {
    const char* misdeed;
    std::string line;
  };
  const std::string head = "ddhost: cannot load the component library " + library_.string() + ": ";
  const Case cases[] = {
      {"tstpparent,longnap", GivenUp(false) + " on the component library " + library_.string() + "\n"},
      {"stopwatcher,longnap", head + "the process that watched it was stopped, and did not report when tried in a "
                                     "process of its own; what the library started may still run: ddhost lost the "
                                     "process that watched it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.misdeed);
    const int code = RunAsAJob(temp_.path(), library_, c.misdeed, false);
    if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadText(temp_ / "err"), c.line);
    AwaitWhatMayStillRun(c.line);
    ExpectNoProcessOfTheLibrary();
  }
}

}  // namespace
}  // namespace m4q::testing
