// ddhost runs of the golden scripts, each repeated with one allocation
// failing, of any size, wherever it comes: the allocator that
// fail_nth_alloc.cpp preloads fails the N-th allocation after main starts,
// once or from then on. Whatever fails, a run either ends as it does with
// memory to spare (exit code 0 and the very same output: nothing shown
// differs, no "!Nothing!", no "%0" left unfilled, no object numbered
// otherwise) or is told (exit code 1 and only ddhost's own lines on standard
// error, at least one); never exit code 0 with anything else.
//
// Whatever fails, the output is the JSON of the run whole, or the start of
// it, and where it is not whole a line says why (cut_short.h).
//
// A run that fails where the output may be fixed says so: either a line says
// that the output may still be fixed, or the run's JSON, written whole,
// shows that it left the output free (fixed_output.h reads it apart from the
// host). Where the JSON is not whole, the run was the run without failure up
// to the failing allocation; what the output was there is read from runs
// failing once just before and just after it, whose JSON is whole: the steps
// that they share with the run without failure bound the steps done when
// the allocation failed, and where the output may be fixed after each of
// them, the line is owed.
//
// A run of dac_trim makes about 62 000 allocations and one ddhost process
// takes about 0.05 s in a Debug build (0.01 s in Release), so a sweep of
// every point takes about an hour of one core, more than the suite can
// afford in each of its builds; the rows below run about 650 processes, 30 s
// of one core in a Debug build, 7 s in Release. Each row sweeps points spread evenly over its window
// of the run (every allocation in it has the same chance; a window is a
// part of the run's count, so that it falls at the same place in every
// build), and for a run failed once, also the points between two of them
// where the body went through one of its prompts, whose text is filled in
// from the variables' values. M4Q_ALLOCATION_SWEEP=all sweeps every point of
// every row's window instead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fixed_addresses.h"
#include "tests/support/fixed_output.h"
#include "tests/tools/cut_short.h"
#include "tests/tools/ddhost_process.h"
#include "tests/tools/preloaded_allocator.h"

namespace m4q::testing {
namespace {

using ::testing::MatchesRegex;

struct SweepCase {
  const char* name;
  const char* method;
  const char* script;  // in tests/golden/scripts, or the script itself where it starts with '{'
  bool from_then_on;   // every allocation from the N-th on fails, not the N-th alone
  std::size_t points;  // spread evenly over the window
  // The window: the part of the run's allocations swept, as fractions of
  // their count.
  double from = 0;
  double to = 1;
};

constexpr std::string_view kFixedTold = "the output may still be fixed";

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// This and the next two serve the sweep alone, which a sanitizer build skips.
[[maybe_unused]] bool FullSweep() {
  const char* text = std::getenv("M4Q_ALLOCATION_SWEEP");
  return text != nullptr && std::string_view(text) == "all";
}

// The builtins that the run's body called, in order, as its output shows
// them; none where the output cannot be read (cut short).
[[maybe_unused]] std::vector<std::string> BodySteps(const std::string& out, std::string_view method) {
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
[[maybe_unused]] bool PassedAPrompt(const std::vector<std::string>& before, const std::vector<std::string>& after) {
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
      return "line " + std::to_string(number) + ": " + (more ? line : "(none)") +
             "\n  expected: " + (more_wanted ? wanted : "(none)");
    }
  }
}

// The runs take fixed addresses (tests/support/fixed_addresses.h).
class AllocationSweep : public DdhostFixture, public ::testing::WithParamInterface<SweepCase> {
 protected:
  // The setting that preloads the allocator; none in a sanitizer build,
  // where the sweep is skipped.
  std::string Preload() const {
#ifdef M4Q_FAIL_NTH_ALLOC
    return PreloadedAllocator(temp_.path());
#else
    return "";
#endif
  }

  std::vector<std::string> Args() {
    const std::string script = GetParam().script;
    const std::string path =
        script.starts_with('{') ? Write("script.json", script) : std::string(M4Q_GOLDEN_SCRIPTS) + "/" + script;
    return {"run", GetParam().method, "--script", path};
  }

  // The run without failure, and how many allocations it makes.
  std::size_t Baseline(Outcome& base) {
    const std::filesystem::path count = temp_ / "count";
    base = Run(Args(), {Preload(), "M4Q_ALLOCATION_COUNT=" + count.string()});
    return std::stoull(ReadText(count));
  }

  // The run with the allocation `n` failing: as without failure, or told;
  // and where the output may be fixed, told so.
  Outcome FailAt(std::size_t n) {
    const std::string point = std::to_string(n) + (GetParam().from_then_on ? "+" : "");
    SCOPED_TRACE("M4Q_FAIL_ALLOCATION=" + point);
    Outcome o = Run(Args(), {Preload(), "M4Q_FAIL_ALLOCATION=" + point});
    if (o.exit_code == 0) {
      EXPECT_EQ(FirstDifference(o.out, base_.out), "") << "exit code 0 with an output that differs";
      EXPECT_EQ(o.err, base_.err);
      return o;
    }
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_THAT(o.err, MatchesRegex("(ddhost: [^\n]*\n)+"));
    ExpectWholeOrToldCutShort(o);
    if (o.err.find(kFixedTold) != std::string::npos) return o;
    if (const auto transcript = WholeTranscript(o)) {
      EXPECT_FALSE(LeftFixed(*transcript)) << "the run left the output possibly fixed, and no line says so";
    } else {
      EXPECT_FALSE(FixedAround(n)) << "the run failed where the output may be fixed, its JSON is not whole, and no "
                                      "line says so:\n"
                                   << o.err;
    }
    return o;
  }

  // The transcript of a run that failed and wrote its JSON whole.
  static std::optional<ddhost::Json> WholeTranscript(const Outcome& o) {
    if (o.exit_code == 0) return std::nullopt;
    ddhost::Json run = ddhost::Json::parse(o.out, nullptr, false);
    if (run.is_discarded() || !run.contains("Transcript")) return std::nullopt;
    return std::move(run["Transcript"]);
  }

  // Whether the output may be fixed, in the run without failure, after each
  // count of steps that a run failing at `n` can have done: bounded by runs
  // failing once before and after it, whose JSON is whole.
  bool FixedAround(std::size_t n) {
    const bool in_window = n >= First() && n <= Last();
    if (in_window && window_fixed_) return *window_fixed_;
    const std::size_t lo = in_window ? First() : n, hi = in_window ? Last() : n;
    const std::optional<std::size_t> before = StepsDone(lo, -1), after = StepsDone(hi, +1);
    if (!before || !after) {
      ADD_FAILURE() << "no run failing once near " << n << " wrote its JSON whole: what the output was is not known";
      return false;
    }
    bool fixed = true;
    const std::size_t from = *before == 0 ? 0 : *before - 1;  // the step being written may be the one left out
    const std::size_t to = std::min(*after + 2, base_steps_.size());
    for (std::size_t k = from; k <= to && fixed; ++k) {
      fixed = LeftFixed(ddhost::Json(base_steps_.begin(), base_steps_.begin() + static_cast<std::ptrdiff_t>(k)));
    }
    if (in_window) window_fixed_ = fixed;
    return fixed;
  }

  // The steps that a run failing once at a point from `n` on (`step` -1:
  // down, +1: up), the nearest whose JSON is whole, shares with the run
  // without failure; all of them past the end of the run.
  std::optional<std::size_t> StepsDone(std::size_t n, int step) {
    constexpr int kTries = 64;
    for (int i = 1; i <= kTries; ++i) {
      const std::ptrdiff_t m = static_cast<std::ptrdiff_t>(n) + step * i;
      if (m < 1) return 0;
      if (static_cast<std::size_t>(m) > allocations_) return base_steps_.size();
      const Outcome o = Run(Args(), {Preload(), "M4Q_FAIL_ALLOCATION=" + std::to_string(m)});
      const auto transcript = WholeTranscript(o);
      if (!transcript) continue;
      std::size_t shared = 0;
      while (shared < transcript->size() && shared < base_steps_.size() &&
             (*transcript)[shared] == base_steps_[shared]) {
        ++shared;
      }
      return shared;
    }
    return std::nullopt;
  }

  std::size_t First() const {
    return std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<double>(allocations_) * GetParam().from));
  }
  std::size_t Last() const { return static_cast<std::size_t>(static_cast<double>(allocations_) * GetParam().to); }

  const FixedAddresses fixed_addresses_;
  Outcome base_;
  std::size_t allocations_ = 0;
  ddhost::Json base_steps_;
  std::optional<bool> window_fixed_;
};

TEST_P(AllocationSweep, EndsAsWithoutFailureOrTellsIt) {
#ifndef M4Q_FAIL_NTH_ALLOC
  GTEST_SKIP() << "a sanitizer build: its allocator must come first in the process, so none can be preloaded "
                  "before it (ddhost_memory_test runs out of memory there, with the allocator linked into a ddhost)";
#else
  allocations_ = Baseline(base_);
  ASSERT_EQ(base_.exit_code == 0, base_.err.empty()) << base_.err;
  ASSERT_GT(allocations_, 1000u);
  {
    Outcome again;
    ASSERT_EQ(Baseline(again), allocations_) << "the count of allocations differs from run to run";
    ASSERT_EQ(FirstDifference(again.out, base_.out), "");
  }
  base_steps_ = ddhost::Json::parse(base_.out).at("Transcript");
  const std::size_t first = First(), last = Last();
  ASSERT_LE(first, last);
  if (FullSweep()) {
    for (std::size_t n = first; n <= last; ++n) FailAt(n);
    return;
  }
  const std::size_t points = GetParam().points;
  std::size_t before = first;
  std::vector<std::string> before_steps;
  std::size_t failed = 0;
  for (std::size_t i = 1; i <= points; ++i) {
    const std::size_t n = first + (last - first) * i / points;
    const Outcome o = FailAt(n);
    failed += o.exit_code != 0;
    std::vector<std::string> steps =
        o.exit_code != 0 ? BodySteps(o.out, GetParam().method) : std::vector<std::string>();
    if (!GetParam().from_then_on && PassedAPrompt(before_steps, steps)) {
      constexpr std::size_t kBetween = 8;  // the points swept between two that failed around a prompt
      for (std::size_t k = 1; k < kBetween; ++k) FailAt(before + (n - before) * k / kBetween);
    }
    before = n;
    before_steps = std::move(steps);
  }
  EXPECT_GT(failed, 0u) << "no failing allocation was told: is the allocator preloaded?";
#endif
}

// dac_trim whose last leave the device refuses, however often it is sent:
// the run ends with the output fixed at 20 mA, and its last allocations come
// after that.
constexpr const char* kRefusedLeave =
    R"({"answers": [null, null, null, 4.31, 4.012, 0, null, 19.994, 0, null],
        "replies": {"45": [{"ResponseCode": 3}, {"ResponseCode": 0}],
                    "40": [{"ResponseCode": 0}, {"ResponseCode": 0}, {"ResponseCode": 16}]}})";

INSTANTIATE_TEST_SUITE_P(
    Scripts, AllocationSweep,
    ::testing::Values(
        SweepCase{"DacTrimOnce", "dac_trim", "dac_trim.json", false, 200},
        SweepCase{"DacTrimFromThenOn", "dac_trim", "dac_trim.json", true, 16},
        SweepCase{"LoopTestOnce", "loop_test", "loop_test-every_choice.json", false, 60},
        SweepCase{"ScaledDacTrimOnce", "scaled_dac_trim", "scaled_dac_trim-rescaled.json", false, 60},
        // Where loop_test has its output fixed at 4 mA, in the middle of its choices.
        SweepCase{"LoopTestFixedOnce", "loop_test", "loop_test-every_choice.json", false, 24, 0.7205, 0.7230},
        SweepCase{"LoopTestFixedFromThenOn", "loop_test", "loop_test-every_choice.json", true, 16, 0.7205, 0.7230},
        SweepCase{"DacTrimRefusedLeaveOnce", "dac_trim", kRefusedLeave, false, 24, 0.997},
        SweepCase{"DacTrimRefusedLeaveFromThenOn", "dac_trim", kRefusedLeave, true, 24, 0.997}),
    [](const ::testing::TestParamInfo<SweepCase>& info) { return info.param.name; });

}  // namespace
}  // namespace m4q::testing
