// What the last resort tells of the run in progress: the line of the one
// made last that has not ended, where its output may be fixed, as the watch
// holds it when the line is told, and without taking memory (this
// program's allocator counts); nothing where no run is in progress or its
// output is free.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/told_on_error.h"
#include "tools/last_resort.h"
#include "tools/run_notices.h"

namespace m4q::testing {
namespace {

using Reason = hart::OutputFix::Reason;

// What the last resort writes on standard error, and the allocations it made.
std::pair<std::string, std::size_t> Told() {
  return ToldOnError([] { ddhost::RunInProgress::TellIfMayBeFixed(); });
}

hart::OutputFix Fixed(std::string_view current) {
  hart::OutputFix fix;
  fix.reason = Reason::Accepted;
  current.copy(fix.current_text.data(), current.size());
  fix.current_size = static_cast<std::uint8_t>(current.size());
  return fix;
}

std::string Line(std::string_view method, std::string_view current) {
  return "ddhost: " + ddhost::OutputMayBeFixedNotice(method, Fixed(current)) + "\n";
}

TEST(LastResort, TellsTheRunInProgressThatMadeItLastAsItsWatchHoldsIt) {
  EXPECT_EQ(Told().first, "");  // no run
  hart::OutputFix outer_fix, inner_fix;
  {
    const ddhost::RunInProgress outer("loop_test", outer_fix);
    EXPECT_EQ(Told().first, "");  // its output free
    outer_fix = Fixed("4");
    const auto [told, allocations] = Told();
    EXPECT_EQ(told, Line("loop_test", "4"));
    EXPECT_EQ(allocations, 0U);
    {
      const ddhost::RunInProgress inner("dac_trim", inner_fix);
      EXPECT_EQ(Told().first, "");  // the one made last: its output free
      inner_fix = Fixed("20");
      EXPECT_EQ(Told().first, Line("dac_trim", "20"));
    }
    EXPECT_EQ(Told().first, Line("loop_test", "4"));  // again once the other ended
  }
  EXPECT_EQ(Told().first, "");
}

// A size that its text does not hold yet (a signal that came while the
// watch wrote the current) leads the line no further than the text.
TEST(LastResort, AHalfWrittenCurrentIsToldNoFurtherThanItsText) {
  hart::OutputFix fix = Fixed("4.0000000000000000000001");  // 24 characters, the text whole
  ASSERT_EQ(fix.current_size, fix.current_text.size());
  fix.current_size = 255;
  const ddhost::RunInProgress run("loop_test", fix);
  EXPECT_EQ(Told().first, Line("loop_test", "4.0000000000000000000001"));
}

}  // namespace
}  // namespace m4q::testing
