// The supervision of a child (tools/io/supervised_child.h): the wait ends by
// its bounds, the wall time for a child that waits and the processor time
// for one that spins, however busy the machine; nothing that the child
// started is left running; a run signal that comes is handed back to the
// caller, who decides. Each case runs in a process of its own with a bound
// of its own, so that a wait without bound fails it within seconds.
#include "tools/io/supervised_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <variant>
#include <vector>

#include "host/fd.h"
#include "tests/support/test_environment.h"
#include "tests/tools/held_by_all.h"
#include "tests/tools/inheritable_outside_bounding.h"
#include "tests/tools/process_list.h"
#include "tests/tools/refused_calls.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/deadline.h"
#include "tools/io/leftover_processes.h"
#include "tools/io/pid_namespace.h"
#include "tools/io/signals.h"
#include "tools/io/trial_job_control.h"

namespace m4q::testing {
namespace {

using namespace std::chrono_literals;
using ddhost::ChildLimits;
using ddhost::ChildOutcome;

// The bound of each case's process: far above what any case takes on a busy
// machine, far below ctest's. A case that spins for a second of processor
// time may take many seconds where the machine gives it a small share.
constexpr std::chrono::seconds kCaseBound{10};
constexpr std::chrono::seconds kSpinningCaseBound{40};
// The bound of a case that runs a trial at each of many moments (each a
// fork, and a namespace made and ended), which takes 15 seconds on two
// processors that four busy loops share, and more in a sanitizer build.
constexpr std::chrono::seconds kManyTrialsCaseBound{120};

[[noreturn]] void SleepForEver() {
  for (;;) ::pause();
}

[[noreturn]] void Spin() {
  volatile unsigned long turns = 0;
  for (;;) turns = turns + 1;
}

// Spins until this process has used `used` of processor time, then is
// ended by SIGKILL, as the kernel ends it at its hard limit.
[[noreturn]] void SpinThenKill(std::chrono::milliseconds used) {
  volatile unsigned long turns = 0;
  for (timespec now{}; ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) == 0 &&
                       std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec) < used;) {
    turns = turns + 1;
  }
  ::raise(SIGKILL);
  ::_exit(0);
}

// Tells the supervisor (the test) that this process started, on the report
// pipe that it inherited: its number, as it knows itself (in a namespace of
// its own, a number that names another process outside).
void Report(int report) {
  const std::string text = std::to_string(::getpid()) + " ";
  if (::write(report, text.data(), text.size()) < 0) ::_exit(90);
}

// How many processes of a case reported.
std::size_t Reported(const ChildOutcome& outcome) {
  std::istringstream text(outcome.said[ddhost::kReportPipe]);
  std::size_t count = 0;
  for (pid_t pid = 0; text >> pid;) ++count;
  return count;
}

struct BoundCase {
  const char* what;
  std::function<void(int)> body;
  ChildLimits limits;
  enum { kExited, kKilled, kRaisedXcpu, kOutOfTime, kOutOfProcessorTime } end;
  rlim_t inherited = RLIM_INFINITY;  // the supervisor's own limit, soft and hard (ulimit -t)
};

// A child ends with its code; one that waits for ever is killed at the wall
// time, and one that spins at the limit of its processor time, long before
// the wall time, also where it ignores SIGXCPU (SIGKILL a second later). A
// SIGKILL is the processor time's end where it could have come from the
// limit: where the limit in force is the hard one that the supervisor had
// (ulimit -t), with half of it used at least (the kernel's count of it, by
// ticks, runs ahead of the time told); else after the soft limit, whose
// SIGXCPU the child ignored. One before (the OOM killer, a user's kill -9)
// is a crash, and so is a SIGXCPU that the child raises itself before half
// of its limit.
TEST(SupervisedChild, TheWaitEndsByItsBounds) {
  TempFolder temp;
  const std::string fifo = (temp / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const BoundCase cases[] = {
      {"returns", [](int) {}, {20s, 5s}, BoundCase::kExited},
      {"sleeps for ever", [](int) { SleepForEver(); }, {200ms, 5s}, BoundCase::kOutOfTime},
      {"waits for a FIFO's writer", [&](int) { ::open(fifo.c_str(), O_RDONLY); }, {200ms, 5s}, BoundCase::kOutOfTime},
      {"spins", [](int) { Spin(); }, {30s, 1s}, BoundCase::kOutOfProcessorTime},
      {"spins, ignoring SIGXCPU",
       [](int) {
         ::signal(SIGXCPU, SIG_IGN);
         Spin();
       },
       {30s, 1s},
       BoundCase::kOutOfProcessorTime},
      {"raises SIGXCPU at once", [](int) { std::raise(SIGXCPU); }, {20s, 2s}, BoundCase::kRaisedXcpu},
      {"is killed at once", [](int) { SpinThenKill(0ms); }, {20s, 2s}, BoundCase::kKilled},
      {"is killed before half of its processor time", [](int) { SpinThenKill(700ms); }, {20s, 2s}, BoundCase::kKilled},
      {"is killed after half of its processor time, before its soft limit",
       [](int) { SpinThenKill(1100ms); },
       {20s, 2s},
       BoundCase::kKilled},
      {"ignores SIGXCPU, and is killed after its soft limit",
       [](int) {
         ::signal(SIGXCPU, SIG_IGN);
         SpinThenKill(1100ms);
       },
       {20s, 1s},
       BoundCase::kOutOfProcessorTime},
      {"spins, under ulimit -t", [](int) { Spin(); }, {30s, 5s}, BoundCase::kOutOfProcessorTime, 1},
      {"is killed after half of the hard limit of ulimit -t",
       [](int) { SpinThenKill(1100ms); },
       {20s, 5s},
       BoundCase::kOutOfProcessorTime,
       2},
      {"is killed before half of the hard limit of ulimit -t",
       [](int) { SpinThenKill(700ms); },
       {20s, 5s},
       BoundCase::kKilled,
       2},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const int code = InChild(
        [&] {
          const rlimit inherited{c.inherited, c.inherited};
          if (::setrlimit(RLIMIT_CPU, &inherited) != 0) return 18;
          const auto start = std::chrono::steady_clock::now();
          const ChildOutcome outcome = ddhost::Supervise(c.body, c.limits);
          const auto took = std::chrono::steady_clock::now() - start;
          if (std::holds_alternative<ddhost::NotSupervised>(outcome.end)) return 10;
          switch (c.end) {
            case BoundCase::kExited: {
              const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
              if (exited == nullptr || exited->code != 0) return 11;
              break;
            }
            case BoundCase::kKilled:
            case BoundCase::kRaisedXcpu: {
              const auto* crashed = std::get_if<ddhost::Crashed>(&outcome.end);
              if (crashed == nullptr || crashed->signal != (c.end == BoundCase::kKilled ? SIGKILL : SIGXCPU)) return 17;
              break;
            }
            case BoundCase::kOutOfTime:
              if (!std::holds_alternative<ddhost::OutOfTime>(outcome.end) || took < c.limits.wall) return 12;
              break;
            case BoundCase::kOutOfProcessorTime:
              if (!std::holds_alternative<ddhost::OutOfProcessorTime>(outcome.end)) return 13;
              break;
          }
          // Not by the wall time where that is not the bound that ends it.
          if (c.end != BoundCase::kOutOfTime && took >= c.limits.wall) return 14;
          if (outcome.leftovers.found || !outcome.leftovers.AllEnded()) return 15;
          // It was reaped, killed or not.
          return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 16;
        },
        c.end == BoundCase::kOutOfProcessorTime || c.end == BoundCase::kKilled ? kSpinningCaseBound : kCaseBound);
    EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: not supervised, 11: not ended by its code, 12: not "
                          "killed at the wall time, 13: not ended at the processor time, 14: ended by the wall time, "
                          "15: left a process, 16: not reaped, 17: not told as killed, 18: cannot set the limit";
  }
}

// What the child starts is ended, however it went: a child of its, one in a
// session of its own whose parent ended (it came to the first process as
// their subreaper), a line of such, each in its session and the parent of
// the next, a process that forks and ends again and again; whether the child
// returned, waited for ever or spun, and whichever bound ended it, in a PID
// namespace and without one. Each process that the case started tells its
// number: none is alive afterwards, and the outcome says that it left one
// and that all ended.
struct LeftCase {
  const char* what;
  std::function<void(int)> body;
};

void Sleeper(int report) {
  if (::fork() == 0) {
    Report(report);
    SleepForEver();
  }
}

const LeftCase kLeftCases[] = {
    {"a child that sleeps", Sleeper},
    {"a child that sleeps, and the child waits",
     [](int report) {
       Sleeper(report);
       SleepForEver();
     }},
    {"a child that sleeps, and the child spins",
     [](int report) {
       Sleeper(report);
       Spin();
     }},
    {"a grandchild in a session of its own",
     [](int report) {
       if (::fork() == 0) {
         ::setsid();
         if (::fork() == 0) {
           Report(report);
           SleepForEver();
         }
         ::_exit(0);
       }
       ::wait(nullptr);
     }},
    {"a line of processes, each in a session of its own",
     [](int report) {
       for (int generation = 0; generation < 20; ++generation) {
         if (::fork() != 0) return;
         ::setsid();
         Report(report);
       }
       SleepForEver();
     }},
    {"a process that forks and ends, again and again",
     [](int report) {
       if (::fork() != 0) return;
       for (int generation = 0;; ++generation) {
         ::setsid();
         if (generation < 20) Report(report);
         if (::fork() != 0) ::_exit(0);
       }
     }},
};

// A row of a table, with a PID namespace or without one (refused, as in a
// sandbox).
template <class Row>
struct WithNamespace {
  const Row* row;
  bool namespaces;
};
template <class Row>
void PrintTo(const WithNamespace<Row>& row, std::ostream* out) {
  *out << row.row->what << (row.namespaces ? ", in a namespace" : ", without one");
}
template <class Row, std::size_t N>
std::vector<WithNamespace<Row>> EachWithNamespace(const Row (&rows)[N]) {
  std::vector<WithNamespace<Row>> product;
  for (const bool namespaces : {true, false}) {
    for (const Row& row : rows) product.push_back({&row, namespaces});
  }
  return product;
}
template <class Row>
std::string RowName(const ::testing::TestParamInfo<WithNamespace<Row>>& info) {
  return RowNameOf(info.param.row->what) + (info.param.namespaces ? "_in_a_namespace" : "_without_one");
}

// Sets up a row's namespace: where it is to have none, a filter refuses
// them; false where none may be set.
bool NamespaceAsAsked(bool namespaces) { return namespaces || RefuseSystemCalls({.namespaces = true}); }

class NothingThatTheChildStartedIsLeft : public ::testing::TestWithParam<WithNamespace<LeftCase>> {};

TEST_P(NothingThatTheChildStartedIsLeft, InAnyRow) {
  const LeftCase& c = *GetParam().row;
  const int code = InChild(
      [&] {
        if (!NamespaceAsAsked(GetParam().namespaces)) return kNoFilter;
        HeldByAll held;
        const ChildOutcome outcome = ddhost::Supervise(
            [&](int report) {
              c.body(report);
              // The child itself waits a little, so that what it started
              // has told its number.
              ::usleep(100'000);
            },
            {1s, 1s}, held.handed());
        if (std::holds_alternative<ddhost::NotSupervised>(outcome.end)) return 10;
        if (Reported(outcome) == 0) return 11;
        if (!held.NoneLeft()) return 12;
        return outcome.leftovers.found && outcome.leftovers.AllEnded() ? 0 : 13;
      },
      kSpinningCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: not supervised, 11: none started, 12: a process is left, "
                        "13: not told";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, NothingThatTheChildStartedIsLeft,
                         ::testing::ValuesIn(EachWithNamespace(kLeftCases)), RowName<LeftCase>);

// In a process of more threads, SIGCHLD goes to any thread that does not
// hold it, and a thread that does not handle it drops it: the wait for the
// child, and for what it left, ends as the child ends all the same, long
// before the wall time (with a thread that runs all the while, as one that
// takes the signal at once). Each round leaves a process to end.
TEST(SupervisedChild, TheWaitEndsWithTheChildWhereAnotherThreadTakesItsSignal) {
  const int code = InChild(
      [] {
        std::atomic<bool> stop{false};
        std::thread busy([&] {
          for (volatile unsigned long turns = 0; !stop.load(std::memory_order_relaxed);) turns = turns + 1;
        });
        int failed = 0;
        for (int round = 0; round < 20 && failed == 0; ++round) {
          const ChildOutcome outcome = ddhost::Supervise(
              [](int) {
                if (::fork() == 0) SleepForEver();
              },
              {60s, 5s});
          if (!std::holds_alternative<ddhost::Exited>(outcome.end)) failed = 10;
          if (!outcome.leftovers.found) failed = 11;
        }
        stop = true;
        busy.join();
        return failed;
      },
      kCaseBound);
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out (a wait that the child's end did not end), 10: not supervised, "
                        "11: what it left is not told";
}

// A run signal that would end the supervisor, coming during the wait (sent
// to the waiting thread once the child has started a process), ends the
// child and what it started, and is handed back: the supervisor is not
// ended by it, nor is it pending then; the caller decides. Also where the
// system gives no signalfd to wait on: the wait looks again.
class ARunSignalIsHandedBackToTheCaller : public ::testing::TestWithParam<bool> {};

TEST_P(ARunSignalIsHandedBackToTheCaller, WithOrWithoutASignalfd) {
  const bool signalfds = GetParam();
  const int code = InChild(
      [&] {
        if (!signalfds && !RefuseSystemCalls({.signalfds = true})) return kNoFilter;
        ::signal(SIGTERM, SIG_DFL);
        HeldByAll held;
        const pid_t waiting = static_cast<pid_t>(::syscall(SYS_gettid));
        std::thread sender([&] {
          if (held.Written(5000)) ::syscall(SYS_tgkill, ::getpid(), waiting, SIGTERM);
        });
        const auto start = std::chrono::steady_clock::now();
        const ChildOutcome outcome = ddhost::Supervise(
            [&](int report) {
              if (::fork() == 0) {
                Report(report);
                if (::write(held.write_end(), "x", 1) != 1) ::_exit(91);
                SleepForEver();
              }
              SleepForEver();
            },
            {20s, 5s}, held.handed());
        sender.join();
        const auto* came = std::get_if<ddhost::RunSignalCame>(&outcome.end);
        if (came == nullptr || came->signal != SIGTERM) return 10;
        if (std::chrono::steady_clock::now() - start >= 20s) return 11;
        if (Reported(outcome) == 0 || !held.NoneLeft()) return 12;
        sigset_t pending;
        if (::sigpending(&pending) != 0 || sigismember(&pending, SIGTERM) == 1) return 13;
        return outcome.leftovers.AllEnded() ? 0 : 14;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: ended by the signal or the case's bound, 10: not handed back, 11: not ended by it, "
                        "12: a process is left, 13: still pending, 14: not told that all ended";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, ARunSignalIsHandedBackToTheCaller, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "with_a_signalfd" : "without_one";
                         });

// The body runs in a PID namespace of its own, as the namespace's second
// process (its first is the supervisor's own), as root and as a user, whose
// user namespace maps the user to itself; where no namespace may be made,
// or its /proc may not be mounted (as in a container that masks /proc), in
// a process with no namespace at all, which starts processes of its own, and
// the process that it leaves is found and ended.
struct NamespaceCase {
  const char* what;
  bool as_user;
  RefusedCalls refused;
  bool in_namespace;
};
// A row as a test's name shows it: its name.
void PrintTo(const NamespaceCase& row, std::ostream* out) { *out << row.what; }
const NamespaceCase kNamespaceCases[] = {
    {"root", false, {}, true},
    {"a user", true, {}, true},
    {"namespaces refused", false, {.namespaces = true}, false},
    {"mounts refused to root", false, {.mounts = true}, false},
    {"mounts refused to a user", true, {.mounts = true}, false},
};

class TheBodyRunsInAPidNamespaceWhereOneCanBeHad : public ::testing::TestWithParam<NamespaceCase> {};

TEST_P(TheBodyRunsInAPidNamespaceWhereOneCanBeHad, OrWhollyOutsideOne) {
  constexpr uid_t kUser = 12345;
  const NamespaceCase& c = GetParam();
  const int code = InChild(
      [&] {
        if (c.as_user && (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)) return 10;
        if (!PidNamespacesAllowed()) return kNoFilter;
        if ((c.refused.namespaces || c.refused.mounts) && !RefuseSystemCalls(c.refused)) return kNoFilter;
        HeldByAll held;
        const ChildOutcome outcome = ddhost::Supervise(
            [&](int report) {
              const std::string text = std::to_string(::getpid()) + " " + std::to_string(::getuid()) + " ";
              if (::write(report, text.data(), text.size()) < 0) ::_exit(90);
              const pid_t child = ::fork();
              if (child == 0) SleepForEver();
              if (child < 0) ::_exit(91);
            },
            {10s, 5s}, held.handed());
        std::istringstream said(outcome.said[ddhost::kReportPipe]);
        pid_t number = 0;
        uid_t user = 0;
        if (!(said >> number >> user) || number != outcome.body) return 11;
        if (user != ::getuid()) return 12;
        if ((number == 2) != c.in_namespace) return 13;
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        if (exited == nullptr || exited->code != 0) return 14;
        if (!outcome.leftovers.found || !outcome.leftovers.AllEnded() || !held.NoneLeft()) return 15;
        return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 16;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no namespace may be made, or no system call refused, here";
  EXPECT_EQ(code, 0) << "10: cannot become the user, 11: not told the body's number, 12: another user, 13: "
                        "in a namespace, or not, against the case, 14: the body's fork failed, 15: what it left "
                        "was not found and ended, 16: a process of the supervisor's is not reaped";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, TheBodyRunsInAPidNamespaceWhereOneCanBeHad,
                         ::testing::ValuesIn(kNamespaceCases), [](const ::testing::TestParamInfo<NamespaceCase>& info) {
                           return RowNameOf(info.param.what);
                         });

// A signal sent to the first process (by another process of the user, an
// administrator's kill) reaches the body, and ends it as it ends any
// process, in a namespace and without one: the first process ignores none
// that it has no handler for, nor takes it for its own, a fault signal and
// SIGXCPU among them, which it holds from its start as every other. A
// SIGXCPU so sent, long before the limit of processor time, is a crash.
using SignalRow = std::tuple<bool, int>;  // in a namespace, the signal
class ASignalToTheFirstProcessReachesTheBody : public ::testing::TestWithParam<SignalRow> {};

// Whether the process is in a PID namespace other than this process's.
bool InAPidNamespaceOfItsOwn(pid_t pid) {
  std::error_code gone;
  const std::filesystem::path its = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", gone);
  return !gone && its != std::filesystem::read_symlink("/proc/self/ns/pid");
}

TEST_P(ASignalToTheFirstProcessReachesTheBody, WithOrWithoutANamespace) {
  // Named, not bound: clang before 16 lets no lambda capture a structured
  // binding.
  const bool in_namespace = std::get<0>(GetParam());
  const int signal = std::get<1>(GetParam());
  const int code = InChild(
      [in_namespace, signal] {
        if (in_namespace ? !PidNamespacesAllowed() : !RefuseSystemCalls({.namespaces = true})) return kNoFilter;
        // The sender is a process of its own, as beside any fork.
        const pid_t supervisor = ::getpid();
        const pid_t sender = ForkWork([in_namespace, signal, supervisor] {
          // The first process, the supervisor's child, in a PID namespace
          // of its own or not as the row says (not the child that looks
          // for the namespaces by a throwaway process of its own, before it
          // clones the first process into them), and the body's process,
          // its child.
          for (int i = 0; i < 500; ++i, ::usleep(10'000)) {
            for (const pid_t first : ChildrenOf(supervisor)) {
              if (first != ::getpid() && InAPidNamespaceOfItsOwn(first) == in_namespace && !ChildrenOf(first).empty()) {
                ::kill(first, signal);
                return 0;
              }
            }
          }
          return 0;
        });
        if (sender < 0) return 11;
        const ChildOutcome outcome = ddhost::Supervise([](int) { SleepForEver(); }, {20s, 5s});
        int sent = 0;
        if (::waitpid(sender, &sent, 0) != sender) return 11;
        const auto* crashed = std::get_if<ddhost::Crashed>(&outcome.end);
        return crashed != nullptr && crashed->signal == signal ? 0 : 10;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no PID namespace may be made, or refused, here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: the body was not ended by the signal, 11: no sender";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, ASignalToTheFirstProcessReachesTheBody,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(SIGTERM, SIGSEGV, SIGXCPU)),
                         [](const ::testing::TestParamInfo<SignalRow>& info) {
                           return NamespaceRowName(
                                      ::testing::TestParamInfo<bool>(std::get<0>(info.param), info.index)) +
                                  "_" + ddhost::SignalName(std::get<1>(info.param));
                         });

// The body's process takes back the caller's signal mask as its own work
// begins, the fault signals and SIGXCPU let through even where the caller
// held them: the body ends by them at once, and at its limit of processor
// time.
TEST(SupervisedChild, TheBodyTakesTheCallersMaskWithTheFaultsLetThrough) {
  const int code = InChild(
      [] {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : {SIGUSR1, SIGXCPU, SIGSEGV, SIGABRT}) sigaddset(&held, signal);
        if (::pthread_sigmask(SIG_BLOCK, &held, nullptr) != 0) return 10;
        const ChildOutcome outcome = ddhost::Supervise(
            [](int report) {
              sigset_t mask;
              ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
              const std::string text =
                  std::to_string(sigismember(&mask, SIGUSR1)) + std::to_string(sigismember(&mask, SIGXCPU)) +
                  std::to_string(sigismember(&mask, SIGSEGV)) + std::to_string(sigismember(&mask, SIGABRT));
              if (::write(report, text.data(), text.size()) < 0) ::_exit(90);
            },
            {10s, 5s});
        return outcome.said[ddhost::kReportPipe] == "1000" ? 0 : 11;
      },
      kCaseBound);
  EXPECT_EQ(code, 0) << "10: cannot hold the signals, 11: the body's mask is not the caller's with the faults let "
                        "through";
}

// The first process reaps each process that comes to it as it comes: a
// body whose processes fork and end in chains (each ends once it has
// started the next, which comes to the first process as an orphan) leaves
// no more than a few of them unreaped at any moment, counted among the
// first process's children mid-trial, however long the trial runs; the
// chains end with the trial.
class TheFirstProcessReapsAsProcessesCome : public ::testing::TestWithParam<bool> {};

// Ends every child of this process, and those that come to it meanwhile as
// their subreaper, until it has none, within seconds.
void EndOwnChildren() {
  for (int round = 0; round < 500; ++round, ::usleep(10'000)) {
    for (const pid_t pid : ChildrenOf(::getpid())) ::kill(pid, SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) return;
  }
}

// How many of the process's children have ended but are not reaped.
std::size_t UnreapedChildrenOf(pid_t pid) {
  const std::vector<pid_t> children = ChildrenOf(pid);
  return static_cast<std::size_t>(
      std::count_if(children.begin(), children.end(), [](pid_t child) { return ProcessState(child) == 'Z'; }));
}

TEST_P(TheFirstProcessReapsAsProcessesCome, WithOrWithoutANamespace) {
  constexpr int kChains = 5;
  const int code = InChild(
      [&] {
        if (!NamespaceAsAsked(GetParam())) return kNoFilter;
        std::atomic<std::size_t> most{0};
        std::atomic<bool> looked{false};
        std::thread counter([&] {
          // Mid-trial: a second after the chains began, the number that
          // grows with them where none is reaped.
          ::usleep(1'500'000);
          const std::vector<pid_t> children = ChildrenOf(::getpid());
          if (!children.empty()) {
            most = UnreapedChildrenOf(children.front());
            looked = true;
          }
        });
        const ChildOutcome outcome = ddhost::Supervise(
            [](int) {
              for (int chain = 0; chain < kChains; ++chain) {
                if (::fork() != 0) continue;
                for (;;) {
                  ::usleep(5'000);
                  if (::fork() != 0) ::_exit(0);
                }
              }
              SleepForEver();
            },
            {3s, 5s});
        counter.join();
        if (!looked) return 10;
        if (most > kChains * 2) return 11;
        return std::holds_alternative<ddhost::OutOfTime>(outcome.end) && outcome.leftovers.AllEnded() ? 0 : 12;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: the first process was not found mid-trial, 11: exited "
                        "processes were left unreaped, 12: not ended at the wall time, or not all ended";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, TheFirstProcessReapsAsProcessesCome, ::testing::Bool(), NamespaceRowName);

// Each way that the first process can be lost before it reports is told as
// it is: killed by the body (which only a body without a namespace can do:
// in one, the kill is ignored and the body runs to the wall time), crashed,
// ended without its report, not ended when asked at the wall time, and
// killed at the bound, or stopped by the body (again only without a
// namespace), and so killed at the bound. Where it had a namespace, what the
// body started ended with it; without one, the outcome says that it may
// still run (and it does: the case ends it, as it comes to the case's
// process).
struct LostCase {
  const char* what;
  std::function<void(int)> body;
  // What the first process does once it has started the body's process;
  // nothing where empty.
  std::function<void()> first;
  // How it ends, in a namespace and without one: lost by this wait status,
  // or, where negative, as OtherEnd tells.
  int status_in_namespace;
  int status_without;
};
// The other ends: the body's at the wall time, or by its return, told as
// such, or the first process's, which did not report when asked at the wall
// time, and was seen stopped or not.
enum OtherEnd { kOutOfTime = -1, kSilent = -2, kStopped = -3, kExitedWell = -4 };

void SleeperThenSleep(int report) {
  Sleeper(report);
  SleepForEver();
}

const LostCase kLostCases[] = {
    {"the body kills the first process",
     [](int report) {
       Sleeper(report);
       ::usleep(100'000);
       ::kill(::getppid(), SIGKILL);
       SleepForEver();
     },
     nullptr, kOutOfTime, SIGKILL},
    {"the first process crashes", SleeperThenSleep,
     [] {
       ::signal(SIGSEGV, SIG_DFL);
       ::usleep(200'000);
       *static_cast<volatile int*>(nullptr) = 0;
     },
     SIGSEGV, SIGSEGV},
    {"the first process ends without its report", SleeperThenSleep,
     [] {
       ::usleep(200'000);
       ::_exit(0);
     },
     0, 0},
    {"the first process does not end when asked", SleeperThenSleep,
     [] {
       for (;;) ::pause();
     },
     kSilent, kSilent},
    {"the body stops the first process, and ends",
     [](int report) {
       Sleeper(report);
       ::usleep(100'000);
       ::kill(::getppid(), SIGSTOP);
       ::usleep(100'000);
     },
     nullptr, kExitedWell, kStopped},
};

class AFirstProcessLostIsToldAsItIs : public ::testing::TestWithParam<WithNamespace<LostCase>> {};

// Whether this process is the first process of a trial that `supervisor`
// supervises, once it has started the body's: in a namespace, it has no
// parent; without one, it is the supervisor's child, and the subreaper of
// the body's process (not yet as it forks the throwaway process that looks
// for the namespaces).
bool IsTheFirstProcess(pid_t supervisor) {
  const pid_t parent = ::getppid();
  int subreaper = 0;
  return parent == 0 || (parent == supervisor && ::prctl(PR_GET_CHILD_SUBREAPER, &subreaper) == 0 && subreaper != 0);
}

// Whether the outcome tells the `expected` end (a wait status, or
// OtherEnd); 0 where it does, else the case's code.
int ToldEnd(const ChildOutcome& outcome, int expected) {
  const auto* lost = std::get_if<ddhost::FirstProcessLost>(&outcome.end);
  switch (expected) {
    case kOutOfTime: return std::holds_alternative<ddhost::OutOfTime>(outcome.end) ? 0 : 11;
    case kExitedWell: {
      const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
      return exited != nullptr && exited->code == 0 ? 0 : 18;
    }
    case kSilent: return lost != nullptr && lost->silent && !lost->stopped ? 0 : 17;
    case kStopped: return lost != nullptr && lost->silent && lost->stopped ? 0 : 17;
    default: break;
  }
  if (lost == nullptr || lost->silent) return 12;
  if (lost->status != expected) {
    std::fprintf(stderr, "wait status %d\n", lost->status);
    return 13;
  }
  return 0;
}

TEST_P(AFirstProcessLostIsToldAsItIs, InAnyRow) {
  const LostCase& c = *GetParam().row;
  const bool namespaces = GetParam().namespaces;
  const int expected = namespaces ? c.status_in_namespace : c.status_without;
  const int code = InChild(
      [&] {
        if (!NamespaceAsAsked(namespaces)) return kNoFilter;
        // What a lost first process leaves comes to this process, which
        // ends it, pass or fail.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
        const pid_t supervisor = ::getpid();
        after_fork = [&](pid_t forked) {
          if (forked > 0 && IsTheFirstProcess(supervisor) && c.first) c.first();
        };
        HeldByAll held;
        const auto start = std::chrono::steady_clock::now();
        const ChildOutcome outcome = ddhost::Supervise(c.body, {1s, 5s}, held.handed());
        const auto took = std::chrono::steady_clock::now() - start;
        after_fork = nullptr;
        int failed = ToldEnd(outcome, expected);
        // Where it had a namespace, all ended with it; else any may run,
        // but where the first process reported.
        const bool watched = namespaces || expected == kOutOfTime || expected == kExitedWell;
        if (failed == 0 && outcome.leftovers.AllEnded() != watched) failed = 14;
        if (failed == 0 && namespaces && !held.NoneLeft()) failed = 15;
        if (failed == 0 && took > 1s + ddhost::kEndingLimit + 2 * ddhost::kReportLimit + 2s) failed = 16;
        EndOwnChildren();
        return failed;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: cannot be a subreaper, 11: not ended at the wall time, "
                        "12: not told as lost, 13: by another status (above), 14: what may still run told wrong, "
                        "15: a process of the namespace outlived it, 16: the ending took past its bound, 17: not "
                        "told that it did not report, or whether it was stopped, 18: not told that the body ended well";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, AFirstProcessLostIsToldAsItIs,
                         ::testing::ValuesIn(EachWithNamespace(kLostCases)), RowName<LostCase>);

// A run signal, or the wall time, that comes at any moment of the trial's
// start, while the child forks, clones the first process and hands on to
// it, ends the trial at the request, in a namespace and without one: the
// first process takes the request and reports, neither lost nor left to the
// bound of its ending (a dropped request is waited out, and the first
// process killed at that bound), nothing of the trial is left, and no
// process of the supervisor's is left unreaped. The signal comes at each
// moment of the first 3 ms after the fork; the wall time ends at each of the
// first milliseconds, several times over.
class AnEndAtAnyMomentOfTheStartEndsTheTrial : public ::testing::TestWithParam<bool> {};

// Supervises `body` within `limits`, its body handed what `held` holds,
// while another thread acts `after` the supervisor has forked its child
// (`act`, handed the child's number).
ChildOutcome SuperviseActingAfterTheFork(const std::function<void(int)>& body, ChildLimits limits,
                                         const HeldByAll& held, std::chrono::microseconds after,
                                         const std::function<void(pid_t child)>& act) {
  const pid_t supervisor = ::getpid();
  std::atomic<pid_t> child{0};
  after_fork = [&](pid_t forked) {
    if (forked > 0 && ::getpid() == supervisor) child = forked;
  };
  std::thread actor([&] {
    for (int i = 0; i < 10'000 && child == 0; ++i) ::usleep(100);
    std::this_thread::sleep_for(after);
    if (child > 0) act(child);
  });
  ChildOutcome outcome = ddhost::Supervise(body, limits, held.handed());
  actor.join();
  after_fork = nullptr;
  return outcome;
}

// The SIGKILLs that this process sends (through kill, which tools_test
// wraps) while the object lives: the supervisor sends one to its first
// process only where that did not end when asked, by the bound of its
// ending, and to a clone that its child did not hand on to.
class KillsSent {
 public:
  KillsSent() {
    spare_from_kill = [this](pid_t, int signal) {
      if (signal == SIGKILL && ::getpid() == sender_) ++count_;
      return false;
    };
  }
  KillsSent(const KillsSent&) = delete;
  KillsSent& operator=(const KillsSent&) = delete;
  ~KillsSent() { spare_from_kill = nullptr; }
  int count() const noexcept { return count_; }

 private:
  const pid_t sender_ = ::getpid();
  std::atomic<int> count_{0};
};

// How long a process of a trial that has ended may take to let go of what
// it held, at most: it has, once the trial's first process is reaped; the
// bound is for a machine that gives the test little of a processor.
constexpr int kLetGoMs = 3000;

// What a trial ended at the request must show: 0, else the case's code. The
// first process ended when asked and reported, so that the supervisor
// killed none at the bound of the ending.
int EndedAtTheRequest(const ChildOutcome& outcome, const KillsSent& kills, HeldByAll& held) {
  if (kills.count() != 0) return 11;
  if (!outcome.leftovers.AllEnded()) return 12;
  if (!held.NoneLeft(kLetGoMs)) return 13;
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD ? 0 : 14;
}

TEST_P(AnEndAtAnyMomentOfTheStartEndsTheTrial, WithOrWithoutANamespace) {
  const int code = InChild(
      [] {
        if (!NamespaceAsAsked(GetParam())) return kNoFilter;
        ::signal(SIGTERM, SIG_DFL);
        const pid_t supervisor = ::getpid();
        const pid_t waiting = static_cast<pid_t>(::syscall(SYS_gettid));
        const auto body = [](int report) {
          Sleeper(report);
          SleepForEver();
        };
        for (std::chrono::microseconds after{0}; after < 3ms; after += 30us) {
          HeldByAll held;
          const KillsSent kills;
          const ChildOutcome outcome = SuperviseActingAfterTheFork(
              body, {20s, 5s}, held, after, [&](pid_t) { ::syscall(SYS_tgkill, supervisor, waiting, SIGTERM); });
          const auto* came = std::get_if<ddhost::RunSignalCame>(&outcome.end);
          if (came == nullptr || came->signal != SIGTERM) return 10;
          if (const int failed = EndedAtTheRequest(outcome, kills, held)) return failed;
        }
        for (int round = 0; round < 50; ++round) {
          HeldByAll held;
          const KillsSent kills;
          const ChildLimits limits{std::chrono::milliseconds(round % 5), 5s};
          const ChildOutcome outcome = ddhost::Supervise(body, limits, held.handed());
          // Told only where the first process reported, killed on request.
          if (!std::holds_alternative<ddhost::OutOfTime>(outcome.end)) return 15;
          if (const int failed = EndedAtTheRequest(outcome, kills, held)) return failed;
        }
        return 0;
      },
      kManyTrialsCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: ended by the signal or the case's bound, 10: the signal not handed back, 11: the first "
                        "process was killed at the bound of its ending, 12: not told that all ended, 13: a process "
                        "of the trial is left, 14: a process of the supervisor's is not reaped, 15: not ended at the "
                        "wall time, on request";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, AnEndAtAnyMomentOfTheStartEndsTheTrial, ::testing::Bool(), NamespaceRowName);

// The child that the supervisor forked, killed (by another: it holds every
// signal) at any moment of its first milliseconds, while it clones the
// first process into a namespace and hands on to it, leaves no process of
// the trial, nor one of the supervisor's unreaped: a clone that it did not
// hand on to, whose answer it could not write or that it did not read, is
// ended and reaped, and its namespace ends with it; one that it handed on
// to ends at the wall time, as asked, not killed at the bound of its ending.
TEST(SupervisedChild, AChildKilledAtAnyMomentOfTheStartLeavesNoCloneBehind) {
  const int code = InChild(
      [] {
        if (!PidNamespacesAllowed()) return kNoFilter;
        for (std::chrono::microseconds after{0}; after < 3ms; after += 30us) {
          HeldByAll held;
          // Not yet reaped: the wait for it has begun, and reaps it once it
          // has ended.
          const ChildOutcome outcome = SuperviseActingAfterTheFork(SleeperThenSleep, {200ms, 5s}, held, after,
                                                                   [](pid_t child) { ::kill(child, SIGKILL); });
          const auto* lost = std::get_if<ddhost::FirstProcessLost>(&outcome.end);
          if (lost != nullptr && lost->silent) return 10;
          if (!held.NoneLeft(kLetGoMs)) return 11;
          if (::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD) return 12;
          if (std::holds_alternative<ddhost::NotSupervised>(outcome.end)) return 13;
        }
        return 0;
      },
      kManyTrialsCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no PID namespace may be made here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: the first process was killed at the bound of its "
                        "ending, 11: a process of the trial is left, 12: a process of the supervisor's is not reaped, "
                        "13: not supervised";
}

// A supervisor killed while its first process is made, once the first
// process has found it alive (after its death signal is set) and before it
// starts the body's process, leaves nothing running: the death signal,
// held, ends the body's process as soon as it starts, also in a namespace,
// whose first process would drop it where it came unheld. The first process
// is held up there (where it forks the body's process, once it has let go
// of the death signal that the supervisor's child took) while the case
// kills the supervisor.
class ASupervisorKilledWhileTheFirstProcessIsMade : public ::testing::TestWithParam<bool> {};

TEST_P(ASupervisorKilledWhileTheFirstProcessIsMade, LeavesNothingRunning) {
  const int code = InChild(
      [] {
        if (!NamespaceAsAsked(GetParam())) return kNoFilter;
        // What the supervisor leaves comes to this process, which ends it,
        // pass or fail.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
        int stalled[2];
        if (::pipe2(stalled, O_CLOEXEC) != 0) return 10;
        HeldByAll held;
        const pid_t supervisor = ::fork();
        if (supervisor == 0) {
          const pid_t self = ::getpid();
          before_fork = [&] {
            int death_signal = -1;
            if (::getpid() == self || ::prctl(PR_GET_PDEATHSIG, &death_signal) != 0 || death_signal != 0) return;
            if (::write(stalled[1], "s", 1) == 1) ::usleep(100'000);
          };
          ddhost::Supervise(SleeperThenSleep, {20s, 5s}, held.handed());
          ::_exit(0);
        }
        ::close(stalled[1]);
        pollfd stall{stalled[0], POLLIN, 0};
        char byte = 0;
        const bool held_up = ::poll(&stall, 1, 5000) == 1 && ::read(stalled[0], &byte, 1) == 1;
        ::kill(supervisor, SIGKILL);
        ::waitpid(supervisor, nullptr, 0);
        const bool none_left = held.NoneLeft(3000);
        EndOwnChildren();
        if (!held_up) return 11;
        return none_left ? 0 : 12;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: cannot be a subreaper, or make a pipe, 11: the first "
                        "process was not held up, 12: a process of the trial outlived the supervisor";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, ASupervisorKilledWhileTheFirstProcessIsMade, ::testing::Bool(),
                         NamespaceRowName);

// The body's process holds what the supervisor's own code would hold where
// it ran there, no more: of the supervisor's descriptors, the standard ones,
// the report and those handed to it (none that the supervisor holds
// inheritable or close-on-exec), and the supervisor's capabilities (none
// more in the user namespace that the trial makes for a user), as root and
// as a user, in a namespace and without one, also where close_range is
// refused. A supervisor that holds two inheritable capabilities, one
// outside its bounding set (which it drops itself, so that the row holds on
// any host), has its body start all the same, holding the other. Where
// capget is refused, the body in a user namespace holds none of the three
// sets; with no user namespace, it holds the supervisor's, as it does where
// capset is refused (for a user, the trial then has no namespace).
struct HoldingsCase {
  const char* what;
  bool as_user;
  RefusedCalls refused;                       // where the row refuses no namespace, they can be had
  bool inheritable_outside_bounding = false;  // as capsh --inh=cap_net_raw --drop=cap_net_raw makes one
};
void PrintTo(const HoldingsCase& row, std::ostream* out) { *out << row.what; }
const HoldingsCase kHoldingsCases[] = {
    {"root in a namespace", false, {}},
    {"a user in a namespace", true, {}},
    {"a user in a namespace, close_range refused", true, {.close_ranges = true}},
    {"a user in a namespace, an inheritable capability outside the bounding set", true, {}, true},
    {"a user in a namespace, capget refused", true, {.capgets = true}},
    {"root without one", false, {.namespaces = true}},
    {"a user without one", true, {.namespaces = true}},
    {"root without one, close_range refused", false, {.namespaces = true, .close_ranges = true}},
    {"root without one, capget refused", false, {.namespaces = true, .capgets = true}},
    {"root in a namespace, capset refused", false, {.capsets = true}},
    {"a user, capset refused", true, {.capsets = true}},
    {"root in a namespace, capget and capset refused", false, {.capgets = true, .capsets = true}},
    {"a user, capget and capset refused", true, {.capgets = true, .capsets = true}},
};

// The capability lines of /proc/self/status, whose numbers name this process.
std::string CapabilityLines() {
  std::istringstream status(ReadText("/proc/self/status"));
  std::string lines;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("Cap")) lines += line + "\n";
  }
  return lines;
}

// The capability lines that the body of row `c` is to hold where the
// supervisor holds `lines`: in the user namespace that the trial makes for
// a user (where capset may be made there), none of the three sets where
// capget is refused, else, as the body starts there with no inheritable
// capability, the supervisor's inheritable set within its bounding set;
// without one, the supervisor's.
std::string CapabilityLinesOfTheBody(const HoldingsCase& c, const std::string& lines) {
  unsigned long long inheritable = 0, permitted = 0, effective = 0, bounding = 0, ambient = 0;
  constexpr char kRead[] = "CapInh: %llx CapPrm: %llx CapEff: %llx CapBnd: %llx CapAmb: %llx";
  constexpr char kLines[] =
      "CapInh:\t%016llx\nCapPrm:\t%016llx\nCapEff:\t%016llx\nCapBnd:\t%016llx\nCapAmb:\t%016llx\n";
  if (std::sscanf(lines.c_str(), kRead, &inheritable, &permitted, &effective, &bounding, &ambient) != 5) {
    return "not read: " + lines;
  }
  if (c.as_user && !c.refused.namespaces && !c.refused.capsets) {
    if (c.refused.capgets) {
      inheritable = permitted = effective = 0;
    } else {
      inheritable &= bounding;
    }
  }
  char text[160];
  std::snprintf(text, sizeof text, kLines, inheritable, permitted, effective, bounding, ambient);
  return text;
}

// The descriptors of this process but `report`, in order, and its
// capability lines.
std::string Holdings(int report) {
  std::string text = "descriptors:";
  DIR* listing = ::opendir("/proc/self/fd");
  std::vector<int> fds;
  for (const dirent* entry = nullptr; listing != nullptr && (entry = ::readdir(listing)) != nullptr;) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != report && fd != ::dirfd(listing)) fds.push_back(fd);
  }
  if (listing != nullptr) ::closedir(listing);
  std::sort(fds.begin(), fds.end());
  for (const int fd : fds) text += " " + std::to_string(fd);
  return text + "\n" + CapabilityLines();
}

class TheBodyHoldsWhatTheSupervisorHolds : public ::testing::TestWithParam<HoldingsCase> {};

TEST_P(TheBodyHoldsWhatTheSupervisorHolds, NoMore) {
  constexpr uid_t kUser = 12345;
  const HoldingsCase& c = GetParam();
  TempFolder temp;
  const std::string said = (temp / "said").string();
  const int code = InChild(
      [&] {
        // Opened before the row becomes the user, who may not write in the
        // folder.
        std::ofstream said_text(said);
        if (c.inheritable_outside_bounding && !HoldAnInheritableOutsideTheBoundingSet()) return kNoFilter;
        if (c.as_user && (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0)) return 10;
        if (!c.refused.namespaces && !PidNamespacesAllowed()) return kNoFilter;
        const RefusedCalls& refused = c.refused;
        if ((refused.namespaces || refused.close_ranges || refused.capgets || refused.capsets) &&
            !RefuseSystemCalls(refused)) {
          return kNoFilter;
        }
        // One inheritable, one close-on-exec, and one handed on.
        const hart::UniqueFd inheritable = hart::Opened(::open("/dev/null", O_RDONLY));
        const hart::UniqueFd closed_on_exec = hart::Opened(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        const int handed[] = {::open("/dev/null", O_RDONLY | O_CLOEXEC)};
        if (!inheritable || !closed_on_exec || handed[0] < 0) return 11;
        const ChildOutcome outcome = ddhost::Supervise(
            [](int report) {
              const std::string text = Holdings(report);
              if (::write(report, text.data(), text.size()) < 0) ::_exit(90);
            },
            {10s, 5s}, handed);
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        if (exited == nullptr || exited->code != 0) return 12;
        const std::string expected =
            "descriptors: 0 1 2 " + std::to_string(handed[0]) + "\n" + CapabilityLinesOfTheBody(c, CapabilityLines());
        said_text << outcome.said[ddhost::kReportPipe] << "\n--- expected:\n" << expected;
        return outcome.said[ddhost::kReportPipe] == expected ? 0 : 13;
      },
      kCaseBound);
  if (code == kNoFilter) {
    GTEST_SKIP() << "no namespace may be made, no system call refused, or no capability held outside the bounding "
                    "set, here";
  }
  EXPECT_EQ(code, 0) << "10: cannot become the user, 11: cannot open a descriptor, 12: the body did not end well, "
                        "13: it holds more, or less (below)\n"
                     << ReadText(said);
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, TheBodyHoldsWhatTheSupervisorHolds, ::testing::ValuesIn(kHoldingsCases),
                         [](const ::testing::TestParamInfo<HoldingsCase>& info) { return RowNameOf(info.param.what); });

// A deadline that has passed, by a little or by much, leaves 0 milliseconds,
// never a negative number, which a wait (poll) takes for no bound at all;
// one to come leaves its milliseconds, rounded up.
TEST(Deadline, APassedDeadlineLeavesNoTimeAndNoneWithoutBound) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    Clock::duration from_now;
    int at_least;
    int at_most;
  };
  const Case cases[] = {
      {-1ns, 0, 0}, {-1ms, 0, 0}, {-1s, 0, 0}, {-24h, 0, 0}, {0ns, 0, 1}, {1500us, 1, 2}, {1s, 900, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<std::chrono::microseconds>(c.from_now).count());
    const auto before = Clock::now();
    const int left = ddhost::MillisecondsLeft(before + c.from_now);
    // A machine that gives the test little of a processor may hold it up
    // between the deadline's making and its look: as much less is left.
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    EXPECT_GE(left, std::max<long>(c.at_least - late, 0));
    EXPECT_LE(left, c.at_most);
  }
}

// Where no PID namespace can be had, and a process that the child left
// cannot be ended (the kernel holds it past every signal: here a kill that
// does nothing), the rounds that end the leftovers end by their bound, and
// the outcome says that one may still run; those that could be ended were.
TEST(SupervisedChild, TheRoundsThatEndTheLeftoversEndByTheirBound) {
  const int code = InChild(
      [] {
        if (!RefuseSystemCalls({.namespaces = true})) return kNoFilter;
        // What the first process leaves comes to this process, which ends
        // it, pass or fail.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 12;
        constexpr char kName[] = "unending";
        spare_from_kill = [&](pid_t pid, int) {
          return pid > 0 && ReadText("/proc/" + std::to_string(pid) + "/comm") == std::string(kName) + "\n";
        };
        HeldByAll held;
        const ChildOutcome outcome = ddhost::Supervise(
            [&](int report) {
              if (::fork() == 0) {
                ::setsid();
                if (::fork() == 0) {
                  ::prctl(PR_SET_NAME, kName);
                  Report(report);
                  // Not for ever: where this process is ended first, it
                  // ends all the same.
                  ::sleep(kCaseBound.count());
                  ::_exit(0);
                }
                ::_exit(0);
              }
              ::usleep(100'000);
            },
            {1s, 1s}, held.handed());
        spare_from_kill = nullptr;
        // The one spared came to this process as their subreaper, once the
        // first process ended.
        for (const pid_t pid : ChildrenOf(::getpid())) ::kill(pid, SIGKILL);
        while (::wait(nullptr) > 0) {
        }
        // Told only where the first process reported: its rounds ended by
        // their bound, before the supervisor's own, which kills it.
        return outcome.leftovers.alive == 1 && !outcome.leftovers.AllEnded() ? 0 : 10;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out (rounds without a bound), 10: not told as one that may still "
                        "run (or the rounds outlasted the supervisor's bound), 12: cannot be a subreaper";
}

// A request to end is a kill: a child that ignores SIGTERM, or holds it,
// is ended at the wall time as one that takes it is, with all that it
// started, in a PID namespace and without one. The first process kills the
// body's process (SIGKILL) as it takes the request, before it takes any
// signal that came with it: one that the supervisor sends it right after
// the request (SIGRTMAX), and that it forwards to the body's process, comes
// there only after the SIGKILL; a body that was let live on, to end by itself or at the bound
// of the ending, is forwarded it first. It reports the end as on request,
// not killed at the bound of its ending, and no process that the body
// started holds what it was handed.
struct DeafCase {
  const char* what;
  std::function<void(int)> body;
};

const DeafCase kDeafCases[] = {
    {"takes SIGTERM", SleeperThenSleep},
    {"ignores SIGTERM",
     [](int report) {
       ::signal(SIGTERM, SIG_IGN);
       SleeperThenSleep(report);
     }},
    {"holds SIGTERM",
     [](int report) {
       sigset_t term;
       sigemptyset(&term);
       sigaddset(&term, SIGTERM);
       ::sigprocmask(SIG_BLOCK, &term, nullptr);
       SleeperThenSleep(report);
     }},
};

class ARequestToEndIsAKill : public ::testing::TestWithParam<WithNamespace<DeafCase>> {};

TEST_P(ARequestToEndIsAKill, InAnyRow) {
  constexpr std::chrono::milliseconds kWall{500};
  const DeafCase& c = *GetParam().row;
  const int code = InChild(
      [&] {
        if (!NamespaceAsAsked(GetParam().namespaces)) return kNoFilter;
        // What a first process killed at its bound leaves comes to this
        // process, which ends it, pass or fail.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
        // The signals that the first process sends the body's process, one
        // byte each, in order; read once both have ended.
        int sent[2];
        if (::pipe2(sent, O_CLOEXEC | O_NONBLOCK) != 0) return 10;
        const hart::UniqueFd sent_read(sent[0]), sent_write(sent[1]);
        const pid_t supervisor = ::getpid();
        const int after_the_request = SIGRTMAX;
        pid_t body = 0;  // set in the first process alone, as it starts the body's
        after_fork = [&](pid_t forked) {
          if (forked > 0 && IsTheFirstProcess(supervisor)) body = forked;
        };
        spare_from_kill = [&](pid_t pid, int signal) {
          const auto byte = static_cast<char>(signal);
          if (body != 0 && pid == body && ::write(sent_write.get(), &byte, 1) != 1) ::_exit(91);
          return false;
        };
        after_send = [&](int, const char* bytes, std::size_t size) {
          if (::getpid() != supervisor || std::string_view(bytes, size) != "e") return;
          for (const pid_t first : ChildrenOf(supervisor)) ::kill(first, after_the_request);
        };
        HeldByAll held;
        const ChildOutcome outcome = ddhost::Supervise(c.body, {kWall, 5s}, held.handed());
        after_fork = nullptr;
        spare_from_kill = nullptr;
        after_send = nullptr;
        std::string signals;
        char byte = 0;
        while (::read(sent_read.get(), &byte, 1) == 1) signals += std::to_string(byte) + " ";
        int failed = 0;
        // Told only where the first process reported, killed on request.
        if (!std::holds_alternative<ddhost::OutOfTime>(outcome.end)) failed = 11;
        if (failed == 0 && Reported(outcome) == 0) failed = 12;
        if (failed == 0 && !outcome.leftovers.AllEnded()) failed = 15;
        if (failed == 0 && !held.NoneLeft(kLetGoMs)) failed = 13;
        if (failed == 0 && !signals.starts_with(std::to_string(SIGKILL) + " ")) {
          std::fprintf(stderr, "the signals sent to the body's process: %s\n", signals.c_str());
          failed = 14;
        }
        EndOwnChildren();
        return failed;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: cannot be a subreaper, or make a pipe, 11: not ended at "
                        "the wall time on request (the first process was killed at the bound of its ending), 12: "
                        "none started, 13: a process that the body started is left, 14: the body's process was not "
                        "killed as the request was taken (the signals that it was sent, above), 15: not told that "
                        "all ended";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, ARequestToEndIsAKill, ::testing::ValuesIn(EachWithNamespace(kDeafCases)),
                         RowName<DeafCase>);

// The time stopped, as a process measures its own stops: two stops add up,
// one still open counts up to the time asked about, an end without a stop
// open and a second beginning of an open stop change nothing.
TEST(JobStops, StopsAddUpAndAnOpenOneCounts) {
  using ddhost::JobStops;
  const JobStops::Clock::time_point t0{};
  JobStops stops;
  EXPECT_EQ(stops.Total(t0 + 5s), 0s);
  stops.End(t0 + 1s);
  EXPECT_EQ(stops.Total(t0 + 5s), 0s);
  stops.Begin(t0 + 1s);
  stops.Begin(t0 + 2s);
  EXPECT_EQ(stops.Total(t0 + 4s), 3s);
  stops.End(t0 + 4s);
  stops.Begin(t0 + 10s);
  stops.End(t0 + 12s);
  EXPECT_EQ(stops.Total(t0 + 20s), 5s);
  stops.Begin(t0 + 20s);
  EXPECT_EQ(stops.Total(t0 + 27s), 12s);
}

// Each stop of job control that comes to the supervisor during the wait
// stops it with the trial, and the time stopped is not the trial's, however
// long: a body stopped for three times the wall time, which ends soon after
// it is continued, ends by itself, not at the wall time; also where the
// supervisor's orders go on pipes, the system giving it no socket. The
// supervisor stops only once the first process has sent the body's group its
// stop, which it does a moment late here: a shell that sees the supervisor
// stopped finds the library's process stopped, or the stop pending there.
class EachStopOfJobControlCounts : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EachStopOfJobControlCounts, NotTheWallTime) {
  const int stop = std::get<0>(GetParam());
  const bool sockets = std::get<1>(GetParam());
  const int code = InChild(
      [&] {
        if (!sockets && !RefuseSystemCalls({.sockets = true})) return kNoFilter;
        // A group of its own, whose parent is in another group of the
        // session: not orphaned, so that a stop stops it.
        if (::setpgid(0, 0) != 0) return 20;
        int started[2], go[2];
        if (::pipe2(started, O_CLOEXEC) != 0 || ::pipe2(go, O_CLOEXEC) != 0) return 21;
        const pid_t supervisor = ::getpid();
        const pid_t stopper = ::fork();
        if (stopper == 0) {
          char byte = 0;
          if (::read(started[0], &byte, 1) != 1) ::_exit(1);
          // The body's process, the child of the supervisor's other child.
          pid_t body = 0;
          for (const pid_t first : ChildrenOf(supervisor)) {
            if (first != ::getpid() && !ChildrenOf(first).empty()) body = ChildrenOf(first).front();
          }
          ::kill(supervisor, stop);
          for (int i = 0; i < 1000 && ProcessState(supervisor) != 'T'; ++i) ::usleep(10'000);
          // Stopped, or sent the stop, which it takes once it runs.
          const std::string status = ReadText("/proc/" + std::to_string(body) + "/status");
          const std::size_t pending = status.find("ShdPnd:\t");
          const unsigned long long shared =
              pending == std::string::npos ? 0 : std::stoull(status.substr(pending + 8, 16), nullptr, 16);
          if (ProcessState(body) != 'T' && (shared >> (SIGSTOP - 1) & 1) == 0) {
            ::kill(supervisor, SIGCONT);
            ::_exit(2);
          }
          ::sleep(6);
          ::kill(supervisor, SIGCONT);
          ::sleep(1);
          ::_exit(::write(go[1], "g", 1) == 1 ? 0 : 1);
        }
        const int handed[] = {started[1], go[0]};
        // The first process stops the body's group a moment late.
        spare_from_kill = [](pid_t pid, int signal) {
          if (pid < 0 && signal == SIGSTOP) ::usleep(50'000);
          return false;
        };
        const ChildOutcome outcome = ddhost::Supervise(
            [&](int) {
              char byte = 0;
              if (::write(started[1], "s", 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(30);
            },
            {2s, 5s}, handed);
        spare_from_kill = nullptr;
        // A body that never started leaves the stopper waiting for it.
        const bool supervised = !std::holds_alternative<ddhost::NotSupervised>(outcome.end);
        if (!supervised) ::kill(stopper, SIGKILL);
        int status = 0;
        ::waitpid(stopper, &status, 0);
        if (!supervised) return 11;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return 12;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 22;
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        return exited != nullptr && exited->code == 0 ? 0 : 10;
      },
      kCaseBound + 10s);
  if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
  EXPECT_EQ(code, 0)
      << "10: ended otherwise than by itself (at the wall time), 11: not supervised, 12: the "
         "supervisor stopped before the body's process was sent its stop, 2x: the case could not be set up";
}

INSTANTIATE_TEST_SUITE_P(SupervisedChild, EachStopOfJobControlCounts,
                         ::testing::Combine(::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           return ddhost::SignalName(std::get<0>(info.param)).substr(3) +
                                  (std::get<1>(info.param) ? "" : "_on_pipes");
                         });

// Runs `work` in a process of its own within `bound` (InChild), in a PID
// namespace and without one (refused), and expects 0 of each; `codes` tells
// what the others mean.
void ExpectInEachWay(const std::function<int()>& work, std::chrono::seconds bound, const char* codes) {
  for (const bool namespaces : {true, false}) {
    SCOPED_TRACE(namespaces ? "in a namespace" : "without one");
    const int code = InChild([&] { return NamespaceAsAsked(namespaces) ? work() : kNoFilter; }, bound);
    if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
    EXPECT_EQ(code, 0) << codes;
  }
}

// The first process's report is the trial's end, not its exit, which the
// system may hold up for long (the teardown of a namespace): one that
// lingers past every bound once it has reported does not change how the
// body ended, in a namespace and without one.
TEST(SupervisedChild, TheReportIsTheEndHoweverLongTheFirstProcessLingers) {
  ExpectInEachWay(
      [&] {
        const pid_t supervisor = ::getpid();
        // The first process, once it told that it reported.
        after_send = [supervisor](int, const char* bytes, std::size_t size) {
          if (::getpid() != supervisor && std::string_view(bytes, size) == "r") ::sleep(10);
        };
        const ChildOutcome outcome = ddhost::Supervise([](int report) { Report(report); }, {3s, 5s});
        after_send = nullptr;
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        if (exited == nullptr || exited->code != 0) return 10;
        return Reported(outcome) == 1 && outcome.leftovers.AllEnded() ? 0 : 11;
      },
      kCaseBound,
      "-1: the case's bound ran out, 10: not told that the body ended well, 11: not told that "
      "it reported and left nothing");
}

// The wall time counts the body's work, not the system's setup: a trial
// whose namespaces take longer to be had than its wall time runs its body,
// which ends well.
TEST(SupervisedChild, TheSetupIsNotTheWallTime) {
  const int code = InChild(
      [] {
        if (!PidNamespacesAllowed()) return kNoFilter;
        // The throwaway process that looks for the namespaces is slow.
        before_unshare = [] { ::usleep(2'000'000); };
        const ChildOutcome outcome = ddhost::Supervise([](int report) { Report(report); }, {1500ms, 5s});
        before_unshare = nullptr;
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        return exited != nullptr && exited->code == 0 && Reported(outcome) == 1 ? 0 : 10;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no PID namespace may be made here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: the body did not run and end well";
}

// Ending what the body left takes as long as the work, however busy the
// machine: where each kill of a leftover takes long (here 20 ms, so that the
// hundred take twice kEndingLimit), the first process ends every one of
// them as long as they keep ending, and the supervisor waits for it as long
// as it works, at the wall time too, without a namespace.
TEST(SupervisedChild, EndingTheLeftoversTakesAsLongAsTheWork) {
  constexpr int kLeftovers = 100;
  for (const bool at_the_wall_time : {false, true}) {
    SCOPED_TRACE(at_the_wall_time ? "at the wall time" : "once the body ended");
    const int code = InChild(
        [&] {
          if (!RefuseSystemCalls({.namespaces = true})) return kNoFilter;
          const pid_t supervisor = ::getpid();
          spare_from_kill = [supervisor](pid_t pid, int signal) {
            if (signal == SIGKILL && pid > 0 && IsTheFirstProcess(supervisor)) ::usleep(20'000);
            return false;
          };
          HeldByAll held;
          const ChildOutcome outcome = ddhost::Supervise(
              [&](int report) {
                for (int i = 0; i < kLeftovers; ++i) {
                  if (::fork() == 0) SleepForEver();
                }
                Report(report);
                if (at_the_wall_time) SleepForEver();
              },
              {500ms, 5s}, held.handed());
          spare_from_kill = nullptr;
          EndOwnChildren();
          if (std::holds_alternative<ddhost::FirstProcessLost>(outcome.end)) return 10;
          if (!outcome.leftovers.found || !outcome.leftovers.AllEnded()) return 11;
          return held.NoneLeft(kLetGoMs) ? 0 : 12;
        },
        std::chrono::seconds{60});
    if (code == kNoFilter) GTEST_SKIP() << "no system call filter may be set here";
    EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: the supervisor gave the first process up, 11: not told "
                          "that all that it left ended, 12: a process that it left is left";
  }
}

// A run signal outranks a stop of job control that came with it: the wait
// ends by the run signal, the stop is neither passed on nor left pending,
// and the supervisor, in a group that a stop stops, is never stopped.
TEST(SupervisedChild, ARunSignalOutranksAStopThatCameWithIt) {
  const int code = InChild(
      [] {
        if (::setpgid(0, 0) != 0) return 20;
        const pid_t supervisor = ::getpid();
        bool sent = false;
        before_poll = [&] {
          if (::getpid() != supervisor || sent) return;
          sent = true;
          ::kill(supervisor, SIGTSTP);
          ::kill(supervisor, SIGINT);
        };
        const ChildOutcome outcome = ddhost::Supervise([](int) { SleepForEver(); }, {20s, 5s});
        before_poll = nullptr;
        sigset_t pending;
        if (::sigpending(&pending) != 0 || sigismember(&pending, SIGTSTP) == 1) return 11;
        const auto* came = std::get_if<ddhost::RunSignalCame>(&outcome.end);
        return came != nullptr && came->signal == SIGINT ? 0 : 10;
      },
      kCaseBound);
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out (the stop stopped it), 10: not ended by the run signal, 11: "
                        "the stop was left pending, 20: no group of its own";
}

// After a run signal, the supervisor waits for the first process no longer
// than the bounds of its ending, not until the wall time: one that does
// not answer is killed within seconds, in a namespace and without one.
TEST(SupervisedChild, ARunSignalEndsTheWaitWithinTheBoundsOfTheEnding) {
  ExpectInEachWay(
      [&] {
        const pid_t supervisor = ::getpid();
        // The first process no longer answers once it started the body's.
        after_fork = [supervisor](pid_t forked) {
          if (forked > 0 && IsTheFirstProcess(supervisor)) SleepForEver();
        };
        bool sent = false;
        before_poll = [&] {
          if (::getpid() != supervisor || sent) return;
          sent = true;
          ::kill(supervisor, SIGTERM);
        };
        const auto start = std::chrono::steady_clock::now();
        const ChildOutcome outcome = ddhost::Supervise([](int) { SleepForEver(); }, {60s, 5s});
        const auto took = std::chrono::steady_clock::now() - start;
        after_fork = nullptr;
        before_poll = nullptr;
        EndOwnChildren();
        if (!std::holds_alternative<ddhost::RunSignalCame>(outcome.end)) return 10;
        return took < 30s ? 0 : 11;
      },
      std::chrono::seconds{90},
      "-1: the case's bound ran out, 10: not ended by the run signal, 11: waited until the wall "
      "time");
}

// A flood of signals to the first process holds off no order: it takes a
// bounded share of them at a time, and the orders first. Here each signal
// that it passes on to the body's process brings another, without end, and
// the body is still ended at the wall time on request, and reported.
TEST(SupervisedChild, AFloodOfSignalsHoldsOffNoOrder) {
  ExpectInEachWay(
      [&] {
        const pid_t supervisor = ::getpid();
        spare_from_kill = [supervisor](pid_t pid, int signal) {
          if (signal == SIGURG && pid > 0 && pid != ::getpid() && IsTheFirstProcess(supervisor)) {
            ::kill(::getpid(), SIGURG);
          }
          return false;
        };
        const ChildOutcome outcome = ddhost::Supervise(
            [](int report) {
              Report(report);
              ::kill(::getppid(), SIGURG);
              SleepForEver();
            },
            {500ms, 5s});
        spare_from_kill = nullptr;
        EndOwnChildren();
        return std::holds_alternative<ddhost::OutOfTime>(outcome.end) ? 0 : 10;
      },
      kCaseBound,
      "-1: the case's bound ran out, 10: not ended at the wall time on request (the first "
      "process did not take the order)");
}

// The stop told at the end is the one in force then: a body that stopped
// itself, and was continued just before the first process took the order to
// end, is told as ended at the wall time, not as held stopped. The first
// process is held stopped while its body is continued and the order comes,
// so that it finds both at once.
TEST(SupervisedChild, TheStopToldIsTheOneInForceAtTheEnd) {
  const int code = InChild(
      [] {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return 20;
        const hart::UniqueFd ready_read(ready[0]), ready_write(ready[1]);
        const pid_t supervisor = ::getpid();
        const pid_t helper = ForkWork([&] {
          for (int i = 0; i < 1000; ++i, ::usleep(10'000)) {
            for (const pid_t first : ChildrenOf(supervisor)) {
              const std::vector<pid_t> bodies = ChildrenOf(first);
              if (first == ::getpid() || bodies.size() != 1 || ProcessState(bodies.front()) != 'T') continue;
              // Once the first process has taken the stop, it waits.
              const std::string status = ReadText("/proc/" + std::to_string(first) + "/status");
              if (ProcessState(first) != 'S' || status.find("ShdPnd:\t0000000000000000") == std::string::npos) continue;
              ::kill(first, SIGSTOP);
              for (int j = 0; j < 1000 && ProcessState(first) != 'T'; ++j) ::usleep(1'000);
              ::kill(bodies.front(), SIGCONT);
              return ::write(ready[1], "r", 1) == 1 ? 0 : 1;
            }
          }
          return 1;
        });
        if (helper < 0) return 20;
        // Once the order to end is given: the first process goes on.
        after_send = [&](int, const char* bytes, std::size_t size) {
          if (::getpid() != supervisor || std::string_view(bytes, size) != "e") return;
          pollfd done{ready_read.get(), POLLIN, 0};
          ::poll(&done, 1, 5000);
          for (const pid_t first : ChildrenOf(supervisor)) ::kill(first, SIGCONT);
        };
        const ChildOutcome outcome = ddhost::Supervise(
            [](int) {
              ::raise(SIGSTOP);
              SleepForEver();
            },
            {4s, 5s});
        after_send = nullptr;
        int status = 0;
        if (::waitpid(helper, &status, 0) != helper || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 21;
        if (std::holds_alternative<ddhost::Stopped>(outcome.end)) return 11;
        return std::holds_alternative<ddhost::OutOfTime>(outcome.end) ? 0 : 10;
      },
      kCaseBound);
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: not ended at the wall time, 11: told as held stopped, "
                        "2x: the case could not be set up";
}

}  // namespace
}  // namespace m4q::testing
