// ddhost runs of the golden scripts, each repeated with one allocation
// failing, of any size, wherever it comes: the allocator that
// fail_nth_alloc.cpp preloads fails the N-th allocation after main starts,
// once or from then on. Whatever fails, a run either ends as it does with
// memory to spare (exit code 0 and the very same output: nothing shown
// differs, no "!Nothing!", no "%0" left unfilled, no object numbered
// otherwise) or is told (exit code 1 and only ddhost's own lines on standard
// error, at least one); never exit code 0 with anything else.
//
// A run of dac_trim makes about 62 000 allocations and one ddhost process
// takes about 0.05 s in a Debug build (0.01 s in Release), so a sweep of
// every point takes about an hour of one core, more than the suite can
// afford in each of its builds; the rows below run about 480 processes, 20 s
// of one core in a Debug build, 5 s in Release. Each row sweeps points spread evenly over the run (every
// allocation from the first to the last has the same chance), and for a run
// failed once, also the points between two of them where the body went
// through one of its prompts, whose text is filled in from the variables'
// values. M4Q_ALLOCATION_SWEEP=all sweeps every point of every row instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tools/ddhost_process.h"

namespace m4q::testing {
namespace {

using ::testing::MatchesRegex;

#ifdef M4Q_FAIL_NTH_ALLOC
constexpr const char* kPreload = "LD_PRELOAD=" M4Q_FAIL_NTH_ALLOC;
#else
constexpr const char* kPreload = "";  // a sanitizer build: the sweep is skipped
#endif

struct SweepCase {
  const char* name;
  const char* method;
  const char* script;  // in tests/golden/scripts
  bool from_then_on;   // every allocation from the N-th on fails, not the N-th alone
  std::size_t points;  // spread evenly over the run
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

bool FullSweep() {
  const char* text = std::getenv("M4Q_ALLOCATION_SWEEP");
  return text != nullptr && std::string_view(text) == "all";
}

// The builtins that the run's body called, in order, as its output shows
// them; none where the output cannot be read (cut short).
std::vector<std::string> BodySteps(const std::string& out, std::string_view method) {
  const nlohmann::json run = nlohmann::json::parse(out, nullptr, false);
  std::vector<std::string> steps;
  if (run.is_discarded() || !run.contains("Transcript")) return steps;
  for (const auto& step : run["Transcript"]) {
    if (step.value("Method", "") == method) steps.push_back(step.value("Builtin", ""));
  }
  return steps;
}

// Whether the body went through one of its prompts from the last builtin
// that `before` shows on to the last that `after` shows.
bool PassedAPrompt(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  static const std::set<std::string, std::less<>> kPrompts = {"Acknowledge", "SelectFromList", "EditDeviceVariable",
                                                              "EditLocalVariable", "Delay"};
  if (before.empty() || after.size() < before.size()) return false;
  return std::any_of(after.begin() + static_cast<std::ptrdiff_t>(before.size()) - 1, after.end(),
                     [](const std::string& builtin) { return kPrompts.contains(builtin); });
}

// Where the output differs from the one expected: the first line that
// differs, with its number; empty where they are the same.
std::string FirstDifference(const std::string& out, const std::string& expected) {
  std::istringstream a(out), b(expected);
  std::string line, wanted;
  for (int number = 1;; ++number) {
    const bool more = static_cast<bool>(std::getline(a, line));
    const bool more_wanted = static_cast<bool>(std::getline(b, wanted));
    if (!more && !more_wanted) return {};
    if (line != wanted || more != more_wanted) {
      return "line " + std::to_string(number) + ": " + (more ? line : "(none)") + "\n  expected: " +
             (more_wanted ? wanted : "(none)");
    }
  }
}

class AllocationSweep : public DdhostFixture, public ::testing::WithParamInterface<SweepCase> {
 protected:
  std::vector<std::string> Args() const {
    return {"run", GetParam().method, "--script", std::string(M4Q_GOLDEN_SCRIPTS) + "/" + GetParam().script};
  }

  // The run without failure, and how many allocations it makes.
  std::size_t Baseline(Outcome& base) {
    const std::filesystem::path count = temp_ / "count";
    base = Run(Args(), {kPreload, "M4Q_ALLOCATION_COUNT=" + count.string()});
    return std::stoull(ReadText(count));
  }

  // The run with the allocation `n` failing: as without failure, or told.
  Outcome FailAt(std::size_t n, const Outcome& base) {
    const std::string point = std::to_string(n) + (GetParam().from_then_on ? "+" : "");
    SCOPED_TRACE("M4Q_FAIL_ALLOCATION=" + point);
    Outcome o = Run(Args(), {kPreload, "M4Q_FAIL_ALLOCATION=" + point});
    if (o.exit_code == 0) {
      EXPECT_EQ(FirstDifference(o.out, base.out), "") << "exit code 0 with an output that differs";
      EXPECT_EQ(o.err, base.err);
    } else {
      EXPECT_EQ(o.exit_code, 1);
      EXPECT_THAT(o.err, MatchesRegex("(ddhost: [^\n]*\n)+"));
    }
    return o;
  }
};

TEST_P(AllocationSweep, EndsAsWithoutFailureOrTellsIt) {
#ifndef M4Q_FAIL_NTH_ALLOC
  GTEST_SKIP() << "a sanitizer build: its allocator must come first in the process, so none can be preloaded "
                  "before it (ddhost_memory_test runs out of memory there, with the allocator linked into a ddhost)";
#else
  Outcome base;
  const std::size_t allocations = Baseline(base);
  ASSERT_EQ(base.exit_code, 0) << base.err;
  ASSERT_GT(allocations, 1000u);
  {
    Outcome again;
    ASSERT_EQ(Baseline(again), allocations) << "the count of allocations differs from run to run";
    ASSERT_EQ(FirstDifference(again.out, base.out), "");
  }
  if (FullSweep()) {
    for (std::size_t n = 1; n <= allocations; ++n) FailAt(n, base);
    return;
  }
  const std::size_t points = GetParam().points;
  std::size_t before = 0;
  std::vector<std::string> before_steps;
  std::size_t failed = 0;
  for (std::size_t i = 1; i <= points; ++i) {
    const std::size_t n = allocations * i / points;
    const Outcome o = FailAt(n, base);
    failed += o.exit_code != 0;
    std::vector<std::string> steps = o.exit_code != 0 ? BodySteps(o.out, GetParam().method) : std::vector<std::string>();
    if (!GetParam().from_then_on && PassedAPrompt(before_steps, steps)) {
      constexpr std::size_t kBetween = 8;  // the points swept between two that failed around a prompt
      for (std::size_t k = 1; k < kBetween; ++k) FailAt(before + (n - before) * k / kBetween, base);
    }
    before = n;
    before_steps = std::move(steps);
  }
  EXPECT_GT(failed, 0u) << "no failing allocation was told: is the allocator preloaded?";
#endif
}

INSTANTIATE_TEST_SUITE_P(Scripts, AllocationSweep,
                         ::testing::Values(SweepCase{"DacTrimOnce", "dac_trim", "dac_trim.json", false, 200},
                                           SweepCase{"DacTrimFromThenOn", "dac_trim", "dac_trim.json", true, 16},
                                           SweepCase{"LoopTestOnce", "loop_test", "loop_test-every_choice.json",
                                                     false, 60},
                                           SweepCase{"ScaledDacTrimOnce", "scaled_dac_trim",
                                                     "scaled_dac_trim-rescaled.json", false, 60}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
}  // namespace m4q::testing
