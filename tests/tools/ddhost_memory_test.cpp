// ddhost as memory runs out. ddhost_fail_nth_alloc is ddhost with the tests'
// allocator linked in (fail_nth_alloc.cpp), which works in every build; with
// M4Q_FAIL_ALLOCATION=N+limit, from the N-th allocation on, it refuses a
// large block that would take the live heap past what it was then, as a
// process at its memory limit does. Wherever memory runs out, ddhost never
// ends by an error that nothing caught: it ends as without a limit, or with
// exit code 1 and lines on standard error that say what happened, one of
// them that memory ran out. (RLIMIT_AS would not do here: the sanitizer builds reserve
// more address space than any limit.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fixed_addresses.h"
#include "tests/tools/cut_short.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/preloaded_allocator.h"

namespace m4q::testing {
namespace {

// The runs take fixed addresses (tests/support/fixed_addresses.h), so that
// an allocation counted in one run is the same one in the next.
class DdhostMemoryTest : public DdhostFixture {
 protected:
  DdhostMemoryTest() { program_ = M4Q_DDHOST_FAIL_NTH_ALLOC; }

  // How many allocations ddhost makes with the arguments, and what it gives.
  std::size_t Allocations(const std::vector<std::string>& args, Outcome* outcome = nullptr) {
    const Outcome o = Run(args, {"M4Q_ALLOCATION_COUNT=" + (temp_ / "count").string()});
    if (outcome) *outcome = o;
    return std::stoull(ReadText(temp_ / "count"));
  }
  Outcome RunOutAt(const std::vector<std::string>& args, std::size_t allocation) {
    return Run(args, {"M4Q_FAIL_ALLOCATION=" + std::to_string(allocation) + "+limit"});
  }

  // At each of `moments` allocations spread from `from` to `to`: ddhost ends
  // as without a limit, or with exit code 1 and only its own lines, which
  // tell that memory ran out. Gives how many of them ended with exit code 1.
  std::size_t RunOutAcross(const std::vector<std::string>& args, const Outcome& unlimited, std::size_t from,
                           std::size_t to, std::size_t moments) {
    std::size_t failed = 0;
    for (std::size_t i = 0; i < moments; ++i) {
      const std::size_t at = from + (to - from) * i / moments;
      SCOPED_TRACE("memory runs out at allocation " + std::to_string(at) + " of " + std::to_string(to));
      const Outcome o = RunOutAt(args, at);
      if (o.exit_code == unlimited.exit_code && o.out == unlimited.out && o.err == unlimited.err) continue;
      ++failed;
      EXPECT_EQ(o.exit_code, 1);
      EXPECT_THAT(o.err, ::testing::MatchesRegex("(ddhost: [^\n]*\n)+"));
      EXPECT_THAT(o.err, ::testing::HasSubstr("out of memory"));
    }
    return failed;
  }

  const FixedAddresses fixed_addresses_;
};

// Out of memory before the run, while the library is loaded and registered
// or the script is read: one line that says so, exit code 1; or, where what
// needed memory is done by then, the whole run as without a limit.
TEST_F(DdhostMemoryTest, RunningOutOfMemoryBeforeTheRunEndsWithOneLine) {
  std::string answers = "null, 4, null";
  for (int i = 0; i < 600; ++i) answers += ", null";
  const std::vector<std::string> args = {"run", "loop_test", "--script",
                                         Write("exit.json", R"({"answers": [)" + answers + "]}")};
  Outcome unlimited;
  Allocations(args, &unlimited);
  ASSERT_EQ(unlimited.exit_code, 0) << unlimited.err;
  std::vector<std::string> no_run = args;
  no_run[1] = "no_such_method";  // all but the run
  const std::size_t before_the_run = Allocations(no_run);
  EXPECT_GT(RunOutAcross(args, unlimited, 1, before_the_run, 16), 0u);
}

// The long run of the loop test, with the output fixed at 4 mA and then
// "Simulate Alarm" chosen again and again, two messages each time (the
// primary variable not used): wherever in the run memory runs out, ddhost
// ends as without a limit, or tells it and ends with exit code 1, having run
// the abort methods that the body left pending (its lines tell them).
TEST_F(DdhostMemoryTest, ARunWhoseMemoryRunsOutEndsWithItsLines) {
  std::string answers = "null, 0, null";
  for (int i = 0; i < 150; ++i) answers += ", 2, null";
  const std::string script =
      Write("alarms.json", R"({"replies": {"40": [{"ResponseCode": 0}]}, "answers": [)" + answers + "]}");
  const std::vector<std::string> args = {"run", "loop_test", "--script", script, "--set", "primary_variable_code=250"};
  std::vector<std::string> no_run = args;
  no_run[1] = "no_such_method";  // all but the run
  const std::size_t before_the_run = Allocations(no_run);
  Outcome unlimited;
  const std::size_t allocations = Allocations(args, &unlimited);
  ASSERT_GT(allocations, before_the_run);
  RunOutAcross(args, unlimited, before_the_run + 1, allocations, 8);
}

// Memory that runs out at the start of the run's JSON, once at each
// allocation from the run's first until its first step is written whole,
// and from then on at its last allocations, after the body: the output is
// the JSON whole or the start of it (never "\"Transcript\": [,"), and where
// it is cut short, the whole line says so (cut_short.h).
TEST_F(DdhostMemoryTest, MemoryThatRunsOutLeavesTheJsonWholeOrItsStart) {
  const std::vector<std::string> args = {"run", "self_test", "--script",
                                         std::string(M4Q_GOLDEN_SCRIPTS) + "/self_test.json"};
  std::vector<std::string> no_run = args;
  no_run[1] = "no_such_method";  // all but the run
  const std::size_t before_the_run = Allocations(no_run);
  Outcome unlimited;
  const std::size_t allocations = Allocations(args, &unlimited);
  ASSERT_EQ(unlimited.exit_code, 0) << unlimited.err;
  const std::size_t first_step_end = unlimited.out.find("\n    }");
  ASSERT_NE(first_step_end, std::string::npos);
  const std::string first_step = unlimited.out.substr(0, first_step_end);
  // The first allocation from which on all fail, and the first step is
  // still written whole: the outputs of such runs grow with it.
  std::size_t lo = before_the_run + 1, hi = allocations;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const Outcome o = Run(args, {"M4Q_FAIL_ALLOCATION=" + std::to_string(mid) + "+"});
    if (o.out.starts_with(first_step)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  ASSERT_LT(hi - before_the_run, 2000u) << "the first step is written far into the run";
  for (std::size_t at = before_the_run + 1; at <= hi; ++at) {
    const std::string setting = std::to_string(at);
    SCOPED_TRACE("M4Q_FAIL_ALLOCATION=" + setting);
    const Outcome o = Run(args, {"M4Q_FAIL_ALLOCATION=" + setting});
    if (o.exit_code != 0) {
      EXPECT_EQ(o.exit_code, 1);
      ExpectWholeOrToldCutShort(o);
    }
  }
  for (const std::size_t back : {1, 5, 20}) {
    const std::string setting = std::to_string(allocations - back) + "+";
    SCOPED_TRACE("M4Q_FAIL_ALLOCATION=" + setting);
    const Outcome o = Run(args, {"M4Q_FAIL_ALLOCATION=" + setting});
    EXPECT_EQ(o.exit_code, 1);
    ExpectWholeOrToldCutShort(o);
  }
}

// Makes this process a PID and mount namespace's parent (a user namespace's
// too, where no other may be made): the next process that it forks is the
// first of the namespace. False where the system lets it make none.
bool PidNamespaceForTheNextChild() {
  if (::unshare(CLONE_NEWPID | CLONE_NEWNS) == 0) return true;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNS) != 0) return false;
  WriteText("/proc/self/setgroups", "deny");
  WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  return true;
}

// The count of a run's allocations is the same whatever number the process
// has: the name that ddhost loads the library by (/proc/PID/fd/N) is no
// longer than a string holds without taking memory where PID has 4 digits,
// and longer where it has 5, and a count that changed with that made the
// runs that fail from the N-th allocation on fail none, as the numbers came
// round on a busy machine. Runs as PID 9999 and 10000, in a PID namespace
// of the test's own whose /proc shows them so.
TEST_F(DdhostMemoryTest, TheCountOfAllocationsIsTheSameWhateverTheProcessNumber) {
  const std::vector<std::string> args = {"run", "self_test", "--script",
                                         std::string(M4Q_GOLDEN_SCRIPTS) + "/self_test.json"};
  constexpr int kNoNamespace = 77;
  const int exit_code = InChild([&] {
    if (!PidNamespaceForTheNextChild()) return kNoNamespace;
    return InChild([&] {  // the namespace's first process
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return kNoNamespace;
      }
      std::vector<std::size_t> counts;
      for (const pid_t pid : {9999, 10000}) {
        WriteText("/proc/sys/kernel/ns_last_pid", std::to_string(pid - 1));
        if (ReadText("/proc/sys/kernel/ns_last_pid") != std::to_string(pid - 1) + "\n") return kNoNamespace;
        Outcome o;
        counts.push_back(Allocations(args, &o));  // ddhost, the next process forked, is `pid`
        if (o.exit_code != 0) return 10;
      }
      if (counts[0] == counts[1]) return 0;
      std::fprintf(stderr, "allocations as PID 9999: %zu, as PID 10000: %zu\n", counts[0], counts[1]);
      return 11;
    });
  });
  if (exit_code == kNoNamespace) GTEST_SKIP() << "the system lets no test make a PID namespace with its own /proc";
  EXPECT_EQ(exit_code, 0) << "10: a run failed, 11: the counts differ (above)";
}

// The allocator's settings, on both sides of what it takes: a form it
// takes, at 0, fails nothing, and the run is the one without it; any other
// form ends the program before its main with a line that says so. The
// preloaded allocator (not in a sanitizer build) does not follow what is
// freed, so it refuses N+limit, which only the linked one takes.
TEST_F(DdhostMemoryTest, TheAllocatorTakesOnlyTheFormsItKnows) {
  const std::vector<std::string> args = {"--help"};
  const Outcome unset = Run(args);
  ASSERT_EQ(unset.exit_code, 0) << unset.err;
  constexpr std::string_view kUnknown = "fail_nth_alloc: M4Q_FAIL_ALLOCATION: not N, N+ nor N+limit\n";
  constexpr std::string_view kNotPreloaded =
      "fail_nth_alloc: M4Q_FAIL_ALLOCATION: N+limit needs the allocator linked in (ddhost_fail_nth_alloc)\n";
  struct Case {
    std::string setting;
    bool preloaded;
    std::string_view refusal;  // empty: taken
  };
  std::vector<Case> cases;
  for (const bool preloaded : {false, true}) {
    for (const char* taken : {"", "0", "0+"}) cases.push_back({taken, preloaded, ""});
    for (const char* unknown : {"x", "+", "-1", "0x", "0 ", "0++", "0+limits", "0+Limit", "0limit"}) {
      cases.push_back({unknown, preloaded, kUnknown});
    }
    cases.push_back({"0+limit", preloaded, preloaded ? kNotPreloaded : ""});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE("M4Q_FAIL_ALLOCATION=\"" + c.setting + "\"" + (c.preloaded ? ", preloaded" : ", linked"));
    std::vector<std::string> env = {"M4Q_FAIL_ALLOCATION=" + c.setting};
    program_ = M4Q_DDHOST_FAIL_NTH_ALLOC;
    if (c.preloaded) {
#ifdef M4Q_FAIL_NTH_ALLOC
      program_ = M4Q_DDHOST;
      env.push_back(PreloadedAllocator(temp_.path()));
#else
      continue;  // a sanitizer build: no allocator can be preloaded before its own
#endif
    }
    const Outcome o = Run(args, env);
    if (c.refusal.empty()) {
      EXPECT_EQ(o.exit_code, 0);
      EXPECT_EQ(o.out, unset.out);
      EXPECT_EQ(o.err, unset.err);
    } else {
      EXPECT_EQ(o.exit_code, 125);
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, c.refusal);
    }
  }
}

// What a form fails, from the first allocation of main on: N+ fails every
// allocation, so that even the usage is told as memory run out; N+limit
// serves the small blocks that the usage takes, and refuses a large one that
// a listing of the items takes.
TEST_F(DdhostMemoryTest, EachFormFailsWhatItSays) {
  struct Case {
    const char* setting;
    const char* command;
    bool runs_out;
  };
  for (const Case& c : {Case{"1+", "--help", true}, Case{"1+limit", "--help", false}, Case{"1+limit", "items", true}}) {
    SCOPED_TRACE(std::string("M4Q_FAIL_ALLOCATION=") + c.setting + " ddhost " + c.command);
    const Outcome unset = Run({c.command});
    ASSERT_EQ(unset.exit_code, 0) << unset.err;
    const Outcome o = Run({c.command}, {std::string("M4Q_FAIL_ALLOCATION=") + c.setting});
    if (c.runs_out) {
      EXPECT_EQ(o.exit_code, 1);
      EXPECT_EQ(o.out, "");
      EXPECT_THAT(o.err, ::testing::HasSubstr("out of memory"));
    } else {
      EXPECT_EQ(o.exit_code, 0);
      EXPECT_EQ(o.out, unset.out);
      EXPECT_EQ(o.err, unset.err);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
