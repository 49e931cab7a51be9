// The line that tells that a run left the output possibly fixed is told
// without taking memory, so that a run whose memory ran out at its end still
// tells it: this program's allocator (tests/support/test_allocator.h) counts
// the allocations made while the line is told, and there are none, whatever
// the reason the line gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/told_on_error.h"
#include "tools/run_notices.h"

namespace m4q::testing {
namespace {

using Reason = hart::OutputFix::Reason;

hart::OutputFix Fix(Reason reason, std::string_view current = {}, std::int32_t command = 0) {
  hart::OutputFix fix;
  fix.reason = reason;
  fix.status_command = command;
  current.copy(fix.current_text.data(), current.size());
  fix.current_size = static_cast<std::uint8_t>(current.size());
  return fix;
}

// What TellOutputMayBeFixed writes on standard error, and the allocations
// it made.
std::pair<std::string, std::size_t> Told(std::string_view method, const hart::OutputFix& fix) {
  return ToldOnError([&] { ddhost::TellOutputMayBeFixed(method, fix); });
}

TEST(RunNoticesMemory, TheFixedOutputLineTakesNoMemory) {
  const hart::OutputFix cases[] = {
      Fix(Reason::Accepted, "4"),
      Fix(Reason::Accepted, "-1.17549435e-38"),  // the longest a single is written
      Fix(Reason::Accepted),                     // the current not known
      Fix(Reason::NoAnswer, "22.3"),
      Fix(Reason::CommError, "20"),
      Fix(Reason::NoAnswer),
      Fix(Reason::StatusBit, {}, 48),
      Fix(Reason::LeaveUnconfirmed),
  };
  for (const hart::OutputFix& fix : cases) {
    const std::string line = "ddhost: " + ddhost::OutputMayBeFixedNotice("dac_trim", fix) + "\n";
    SCOPED_TRACE(line);
    const auto [told, allocations] = Told("dac_trim", fix);
    EXPECT_EQ(told, line);
    EXPECT_EQ(allocations, 0U);
  }
  // A name that is no printable ASCII is written printable.
  EXPECT_EQ(Told("a\x1b]0;\xc3\xa9", Fix(Reason::LeaveUnconfirmed)).first,
            "ddhost: a\\x1B]0;\\xC3\\xA9 ended, and the output may still be fixed: the device did not confirm the "
            "command 40 that leaves fixed-current mode\n");
}

}  // namespace
}  // namespace m4q::testing
