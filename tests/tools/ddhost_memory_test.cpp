// ddhost as memory runs out. ddhost_budget is ddhost with an allocator that,
// from a chosen allocation on, refuses a large block that would take the live
// heap past what it was then, as a process at its memory limit does
// (allocation_budget.cpp). Wherever memory runs out, ddhost never ends by an
// error that nothing caught: it ends as without a limit, or with exit code 1
// and lines on standard error that say what happened, one of them that
// memory ran out. (RLIMIT_AS would not do here: the sanitizer builds reserve
// more address space than any limit.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/ddhost_runner.h"

namespace m4q::testing {
namespace {

class DdhostMemoryTest : public DdhostRunner {
 protected:
  DdhostMemoryTest() { program_ = M4Q_DDHOST_BUDGET; }

  // How many allocations ddhost makes with the arguments, and what it gives.
  std::size_t Allocations(const std::vector<std::string>& args, Outcome* outcome = nullptr) {
    const Outcome o = Run(args, {"M4Q_ALLOCATIONS=" + (temp_ / "count").string()});
    if (outcome) *outcome = o;
    return std::stoull(ReadText(temp_ / "count"));
  }
  Outcome RunOutAt(const std::vector<std::string>& args, std::size_t allocation) {
    return Run(args, {"M4Q_MEMORY_RUNS_OUT_AT=" + std::to_string(allocation)});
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

}  // namespace
}  // namespace m4q::testing
