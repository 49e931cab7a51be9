// What the last resort tells of the run in progress: the line of the one
// made last that has not ended, where its output may be fixed, as the watch
// holds it when the line is told, and without taking memory (this
// program's allocator counts); nothing where no run is in progress or its
// output is free.
#include "tools/run/last_resort.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/told_on_error.h"
#include "tools/io/failure.h"
#include "tools/run/run_notices.h"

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

// The line that ddhost writes for a run whose output the device accepted
// at that current (Fixed).
std::string Line(std::string_view method, std::string_view current) {
  return "ddhost: " + std::string(method) + " ended, and the output may still be fixed at " + std::string(current) +
         " mA: the device accepted command 40 with that current, and none that leaves fixed-current mode after it\n";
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

// The run's own line, once written, is not told again by a fault that
// comes after it; the fault's handler tells it where the run has not.
TEST(LastResort, TheRunsOwnLineIsNotToldAgainOnAFault) {
  const hart::OutputFix fix = Fixed("4");
  const ddhost::RunInProgress run("loop_test", fix);
  EXPECT_EQ(Told().first, Line("loop_test", "4"));
  EXPECT_EQ(ToldOnError([&] { run.Tell(); }).first, Line("loop_test", "4"));
  EXPECT_EQ(ToldOnError([] { ddhost::RunInProgress::TellIfMayBeFixed(SIGSEGV); }).first, "");
}

// Each line goes out in one write, so that a fault while it is written, or
// another writer to the same standard error, cannot split it: standard
// error a socket that keeps each write a record of its own. On a fault,
// a current that memory left unread may have been cut short by the fault
// (a stack that ran out): the line names the signal.
TEST(LastResort, EachLineGoesOutInOneWrite) {
  hart::OutputFix unread;
  unread.reason = Reason::Accepted;
  unread.unread = hart::OutputFix::Unread::NoMemory;
  const std::string cause = "a current that is not known (memory ran out";
  struct Case {
    const char* name;
    std::function<void()> tell;
    std::string line;
  };
  const hart::OutputFix fixed = Fixed("4");
  const Case cases[] = {
      {"the output may still be fixed", [&] { ddhost::TellOutputMayBeFixed("loop\x01test", fixed); },
       "ddhost: loop\\x01test" + Line("", "4").substr(std::size("ddhost: ") - 1)},
      {"the same on a fault",
       [&] {
         const ddhost::RunInProgress run("loop_test", unread);
         ddhost::RunInProgress::TellIfMayBeFixed(SIGSEGV);
       },
       "ddhost: loop_test ended, and the output may still be fixed: the device accepted command 40 with a current "
       "that is not known (memory ran out, or SIGSEGV came, while the host read it), and none known to leave "
       "fixed-current mode after it\n"},
      {"out of memory", [] { ddhost::TellOutOfMemory("the JSON of the run is cut short"); },
       "ddhost: out of memory: the JSON of the run is cut short\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(ends[1], STDERR_FILENO);
    c.tell();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(ends[1]);
    std::vector<std::string> writes;
    char record[8192];
    for (ssize_t n; (n = ::recv(ends[0], record, sizeof record, 0)) > 0;) writes.emplace_back(record, n);
    ::close(ends[0]);
    EXPECT_EQ(writes, std::vector<std::string>{c.line});
  }
}

}  // namespace
}  // namespace m4q::testing
