// The throwaway process that looks for the trial's namespaces
// (tools/io/namespace_probe.h): held where it tries them (a test seam in its
// unshare, wrapped_calls.h), it is killed at its bound and reaped, and the
// trial runs without a namespace; it dies with the process that started it,
// also where that one ended before it set its death signal. Each case runs
// in a process of its own with a bound of its own.
#include "tools/io/namespace_probe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <variant>

#include "host/fd.h"
#include "tests/support/test_environment.h"
#include "tests/tools/process_list.h"
#include "tests/tools/refused_calls.h"
#include "tests/tools/wrapped_calls.h"
#include "tools/io/supervised_child.h"

namespace m4q::testing {
namespace {

using namespace std::chrono_literals;

// The bound of each case's process: the probe's bound, a trial, and the
// seconds that a busy machine takes.
constexpr std::chrono::seconds kCaseBound{30};

// The PID namespace of this process, as /proc names it.
std::string OwnPidNamespace() {
  char link[PATH_MAX];
  const ssize_t size = ::readlink("/proc/self/ns/pid", link, sizeof link);
  return size > 0 ? std::string(link, static_cast<std::size_t>(size)) : std::string();
}

// Holds the process that calls unshare, as a stop would (SIGSTOP, which no
// signal mask holds).
void StopHere() { ::raise(SIGSTOP); }

// A probe held in its unshare (where namespaces can be had, so that one that
// answered would tell them) is killed at its bound and reaped before
// NamespacesToHave returns none: the caller has no child left. A trial whose
// probe is held so runs without a namespace: its body ends well in the
// supervisor's PID namespace, and nothing is left of it.
TEST(NamespaceProbe, OneHeldIsKilledAtItsBoundAndTheTrialRunsWithoutANamespace) {
  const int code = InChild(
      [] {
        if (!PidNamespacesAllowed()) return kNoFilter;
        before_unshare = StopHere;
        // As the first process calls it: one thread, every signal held.
        sigset_t every;
        sigset_t before;
        sigfillset(&every);
        ::sigprocmask(SIG_BLOCK, &every, &before);
        const unsigned long namespaces = ddhost::NamespacesToHave(ddhost::CapabilitiesOfThisProcess());
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (namespaces != 0) return 10;
        if (!ChildrenOf(::getpid()).empty()) return 11;
        const ddhost::ChildOutcome outcome = ddhost::Supervise(
            [](int report) {
              const std::string text = OwnPidNamespace();
              if (::write(report, text.data(), text.size()) < 0) ::_exit(90);
            },
            {10s, 5s});
        before_unshare = nullptr;
        const auto* exited = std::get_if<ddhost::Exited>(&outcome.end);
        if (exited == nullptr || exited->code != 0) return 12;
        if (outcome.said[ddhost::kReportPipe] != OwnPidNamespace()) return 13;
        return outcome.leftovers.found ? 14 : 0;
      },
      kCaseBound);
  if (code == kNoFilter) GTEST_SKIP() << "no namespace may be made here";
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: namespaces told, 11: the probe is left (not reaped, or "
                        "not killed), 12: the trial did not end well (not within its wall time), 13: the body ran in "
                        "a namespace, 14: a process was left (the probe taken for the body's)";
}

// Where the probe is held, and the process that started it is killed, the
// probe ends too: held in its unshare, once it has set its death signal;
// and where that process ended before the probe set it (here the probe
// kills it itself, as it starts), at once, before it tries a namespace.
struct DeathCase {
  const char* what;
  bool parent_killed_first;
};
void PrintTo(const DeathCase& row, std::ostream* out) { *out << row.what; }
const DeathCase kDeathCases[] = {
    {"held in its unshare", false},
    {"its parent killed before it set its death signal", true},
};

class TheProbeDiesWithItsParent : public ::testing::TestWithParam<DeathCase> {};

// What the probe tells the case: its number and its parent's.
struct ProbeAndParent {
  pid_t probe = 0;
  pid_t parent = 0;
};

TEST_P(TheProbeDiesWithItsParent, InAnyRow) {
  const DeathCase& c = GetParam();
  const int code = InChild(
      [&] {
        // The probe comes to this process as its parent ends.
        if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return 10;
        int told[2];
        if (::pipe2(told, O_CLOEXEC) != 0) return 10;
        const hart::UniqueFd reading(told[0]);
        const pid_t starter = ::fork();
        if (starter == 0) {
          const auto tell = [&] {
            const ProbeAndParent said{::getpid(), ::getppid()};
            if (::write(told[1], &said, sizeof said) != sizeof said) ::_exit(90);
          };
          // In the probe, the one process that this one forks.
          after_fork = [&](pid_t forked) {
            if (forked != 0 || !c.parent_killed_first) return;
            tell();
            const pid_t parent = ::getppid();
            ::kill(parent, SIGKILL);
            for (int i = 0; i < 5000 && ::getppid() == parent; ++i) ::usleep(1000);
          };
          before_unshare = [&] {
            if (!c.parent_killed_first) tell();
            StopHere();
          };
          ddhost::NamespacesToHave(ddhost::CapabilitiesOfThisProcess());
          ::_exit(0);
        }
        ::close(told[1]);
        if (starter < 0) return 10;
        ProbeAndParent said;
        pollfd told_end{reading.get(), POLLIN, 0};
        const bool heard = ::poll(&told_end, 1, 5000) == 1 && ::read(reading.get(), &said, sizeof said) == sizeof said;
        if (heard && !c.parent_killed_first && said.parent == starter) ::kill(starter, SIGKILL);
        bool ended = false;
        for (int i = 0; heard && i < 500 && !(ended = ProcessEnded(said.probe)); ++i) ::usleep(10'000);
        // Pass or fail, nothing is left: the starter is ended, and the probe,
        // which came to this process.
        ::kill(starter, SIGKILL);
        ::waitpid(starter, nullptr, 0);
        if (heard && !ended) ::kill(said.probe, SIGKILL);
        if (heard) ::waitpid(said.probe, nullptr, 0);
        if (!heard || said.parent != starter) return 11;
        return ended ? 0 : 12;
      },
      kCaseBound);
  EXPECT_EQ(code, 0) << "-1: the case's bound ran out, 10: cannot be a subreaper, or start a process, 11: the probe "
                        "did not tell, 12: the probe outlived its parent";
}

INSTANTIATE_TEST_SUITE_P(NamespaceProbe, TheProbeDiesWithItsParent, ::testing::ValuesIn(kDeathCases),
                         [](const ::testing::TestParamInfo<DeathCase>& info) { return RowNameOf(info.param.what); });

}  // namespace
}  // namespace m4q::testing
