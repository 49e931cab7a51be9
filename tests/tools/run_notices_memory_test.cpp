// The line that tells that a run left the output possibly fixed is told
// without taking memory, so that a run whose memory ran out at its end still
// tells it: this program's allocator (tests/support/test_allocator.h) counts
// the allocations made while the line is told, and there are none, whatever
// the reason the line gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/tools/told_on_error.h"
#include "tools/run/run_notices.h"

namespace m4q::testing {
namespace {

using Reason = hart::OutputFix::Reason;
using Unread = hart::OutputFix::Unread;

hart::OutputFix Fix(Reason reason, std::string_view current = {}, std::int32_t command = 0,
                    Unread unread = Unread::None) {
  hart::OutputFix fix;
  fix.reason = reason;
  fix.unread = unread;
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

// Each reason, with the line that ddhost writes for it.
TEST(RunNoticesMemory, TheFixedOutputLineTakesNoMemory) {
  constexpr std::string_view told = "ddhost: dac_trim ended, and the output may still be fixed";
  constexpr std::string_view none_after = ", and no command 40 that leaves fixed-current mode was confirmed after it";
  constexpr std::string_view leave_accepted =
      ": the device accepted the command 40 that leaves fixed-current mode, but its reply gave the output's current "
      "as ";
  const struct {
    hart::OutputFix fix;
    std::string line;
  } cases[] = {
      {Fix(Reason::Accepted, "4"),
       " at 4 mA: the device accepted command 40 with that current, and none that leaves fixed-current mode after it"},
      {Fix(Reason::Accepted, "-1.17549435e-38"),  // the longest a single is written
       " at -1.17549435e-38 mA: the device accepted command 40 with that current, and none that leaves fixed-current "
       "mode after it"},
      {Fix(Reason::NoAnswer, "22.3"),
       " at 22.3 mA: the device did not answer command 40 with that current, so it may have acted on it, and "
       "accepted none that leaves fixed-current mode after it"},
      {Fix(Reason::CommError, "20"),
       " at 20 mA: the device's reply to command 40 with that current had a communication error, so it may have "
       "acted on it, and accepted none that leaves fixed-current mode after it"},
      {Fix(Reason::StatusBit, {}, 48),
       ": the device's status said so (bit 0x08: analog output 1 and its digital representation are in fixed mode) "
       "in its reply to command 48" +
           std::string(none_after)},
      {Fix(Reason::LeaveUnconfirmed), ": the device did not confirm the command 40 that leaves fixed-current mode"},
      {Fix(Reason::ReplyCurrent, "4"), " at 4 mA" + std::string(leave_accepted) + "that" + std::string(none_after)},
      {Fix(Reason::ReplyCurrent, {}, 0, Unread::NotASingle),
       std::string(leave_accepted) + "a number that no single holds" + std::string(none_after)},
      {Fix(Reason::ReplyCurrent, {}, 0, Unread::NoNumber),
       std::string(leave_accepted) + "a value that is no number" + std::string(none_after)},
  };
  for (const auto& c : cases) {
    const std::string line = std::string(told) + c.line + "\n";
    SCOPED_TRACE(line);
    const auto [written, allocations] = Told("dac_trim", c.fix);
    EXPECT_EQ(written, line);
    EXPECT_EQ(allocations, 0U);
  }
}

// A current that is not known: the line names the one cause that the host
// found, for each way that the device answered the command 40.
TEST(RunNoticesMemory, TheLineNamesWhyTheCurrentIsNotKnown) {
  const struct {
    Unread unread;
    std::string_view cause;
  } causes[] = {
      {Unread::NoCommand, "no command 40 is registered"},
      {Unread::CommandNotMade, "the description cannot make command 40"},
      {Unread::Unresolved, "its request names no variable that resolves"},
      {Unread::NoNumber, "the variable that its request names holds no number"},
      {Unread::NotASingle, "the variable that its request names holds a number that no single holds"},
      {Unread::NoMemory, "memory ran out while the host read it"},
  };
  const struct {
    Reason reason;
    std::string_view how;
  } answers[] = {
      {Reason::Accepted, "the device accepted command 40 with a current that is not known (%), and none known"},
      {Reason::NoAnswer,
       "the device did not answer command 40 with a current that is not known (%), so it may have acted on it, and "
       "accepted none known"},
      {Reason::CommError,
       "the device's reply to command 40 with a current that is not known (%) had a communication error, so it may "
       "have acted on it, and accepted none known"},
  };
  for (const auto& answer : answers) {
    for (const auto& cause : causes) {
      std::string how(answer.how);
      how.replace(how.find('%'), 1, cause.cause);
      const std::string line = "ddhost: dac_trim ended, and the output may still be fixed: " + how +
                               " to leave fixed-current mode after it\n";
      const hart::OutputFix fix = Fix(answer.reason, {}, 0, cause.unread);
      const auto [told, allocations] = Told("dac_trim", fix);
      EXPECT_EQ(told, line);
      EXPECT_EQ(allocations, 0U);
    }
  }
}

// A name is written as host/printable.h shows it: UTF-8 text as it
// is, a line break as \n, each control byte, DEL and byte that is no UTF-8
// as \xNN.
TEST(RunNoticesMemory, TheMethodsNameIsWrittenPrintable) {
  const struct {
    std::string_view name;
    std::string_view written;
  } cases[] = {
      {"a b~", "a b~"},
      {"a\x1f", "a\\x1F"},
      {"a\x7f", "a\\x7F"},
      {"\x7f\x7f", "\\x7F\\x7F"},
      {"a\x1b]0;\xc3\xa9", "a\\x1B]0;\xc3\xa9"},
      {"a\nb\r", "a\\nb\\x0D"},
      {"\x80\xff", "\\x80\\xFF"},
      {std::string_view("a\0b", 3), "a\\x00b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.written));
    const auto [told, allocations] = Told(c.name, Fix(Reason::LeaveUnconfirmed));
    EXPECT_EQ(told, "ddhost: " + std::string(c.written) +
                        " ended, and the output may still be fixed: the device did not confirm the command 40 that "
                        "leaves fixed-current mode\n");
    EXPECT_EQ(allocations, 0U);
  }
}

}  // namespace
}  // namespace m4q::testing
