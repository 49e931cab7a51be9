// The host's watch of the device's output where memory runs out: what a
// reply tells is recorded before anything of the exchange can fail, and a
// current that could not be read for lack of memory is one not known, never
// a leave. This program's allocator (tests/support/test_allocator.h)
// refuses the allocations from a chosen one on.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/memory/command_lookup.h"
#include "tests/support/method_run.h"
#include "tests/support/test_allocator.h"

namespace m4q::testing {
namespace {

using Reason = hart::OutputFix::Reason;
using Unread = hart::OutputFix::Unread;

constexpr std::string_view kOutput = "ma_analog_output_1_value";

// Memory that runs out while the watch reads command 40's request: the
// current is not known, so the command counts as a fix, never as a leave.
// With memory to spare the same command leaves.
TEST(FixedCurrentMemory, ACurrentNotReadForLackOfMemoryIsNoLeave) {
  MethodHost host;
  TestHost& t = host.test();
  ASSERT_TRUE(t.host().SetValue(kOutput, Variant::R4(0)));  // a leave, where it can be read
  const struct {
    const char* name;
    hart::ScriptReply reply;
    Reason reason;
  } cases[] = {
      {"accepted", Reply(0), Reason::Accepted},
      {"not answered", NoDevice(), Reason::NoAnswer},
      {"with a communication error", CommError(0), Reason::CommError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hart::FixedCurrentWatch watch;
    hart::CommandLookup commands;
    RefuseAllocations(true);
    watch.Exchanged(t.host(), commands, hart::kFixCurrentCommand, c.reply);
    RefuseAllocations(false);
    EXPECT_EQ(watch.output().reason, c.reason);
    EXPECT_EQ(watch.output().unread, Unread::NoMemory);
    EXPECT_EQ(watch.output().current(), "");
    hart::FixedCurrentWatch fed;
    fed.Exchanged(t.host(), commands, hart::kFixCurrentCommand, Reply(0));
    EXPECT_FALSE(fed.output().may_be_fixed());
  }
}

// A command 40 that the device refuses, with its status bit set, where
// memory runs out: as a fix refused, it keeps the current that an earlier
// fix is known to have carried; after a leave not confirmed, the bit is the
// cause, not the leave.
TEST(FixedCurrentMemory, ARefusedCommandNotReadIsAFixRefused) {
  const struct {
    const char* name;
    float before;                // the current of the command 40 before
    hart::ScriptReply answered;  // the device's answer to it
    Reason reason;
    std::string_view current;
  } cases[] = {
      {"after a fix accepted", 4, Reply(0), Reason::Accepted, "4"},
      {"after a leave not confirmed", 0, Reply(16), Reason::StatusBit, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MethodHost host;
    TestHost& t = host.test();
    hart::CommandLookup commands;
    hart::FixedCurrentWatch watch;
    ASSERT_TRUE(t.host().SetValue(kOutput, Variant::R4(c.before)));
    watch.Exchanged(t.host(), commands, hart::kFixCurrentCommand, c.answered);
    ASSERT_TRUE(watch.output().may_be_fixed());
    ASSERT_TRUE(t.host().SetValue(kOutput, Variant::R4(0)));
    hart::ScriptReply refused = Reply(16);
    refused.device_status = hart::kOutputFixedStatus;
    RefuseAllocations(true);
    watch.Exchanged(t.host(), commands, hart::kFixCurrentCommand, refused);
    RefuseAllocations(false);
    EXPECT_EQ(watch.output().reason, c.reason);
    EXPECT_EQ(watch.output().current(), c.current);
    if (c.reason == Reason::StatusBit) {
      EXPECT_EQ(watch.output().status_command, hart::kFixCurrentCommand);
    }
  }
}

// One exchange whose first reply tells that the output may be fixed, and
// whose second does not. (Command 40 reads its request, which takes
// memory of its own: ACurrentNotReadForLackOfMemoryIsNoLeave.)
struct ExchangeCase {
  const char* name;
  std::int32_t command;
  std::vector<hart::ScriptReply> replies;
  Reason reason;  // what the first reply tells
  friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
};

hart::ScriptReply StatusBit(hart::ScriptReply reply) {
  reply.device_status |= hart::kOutputFixedStatus;
  reply.more_status = {0, 0, 0, 0, 0};
  return reply;
}

class ExchangeMemoryTest : public ::testing::TestWithParam<ExchangeCase> {};

// Memory runs out at each allocation of the builtin in turn: either the
// watch shows what the reply told, or the device was not sent the command
// (its first reply is still to come, and the next call gets it).
TEST_P(ExchangeMemoryTest, TheWatchSeesTheReplyBeforeAnythingFails) {
  const ExchangeCase& c = GetParam();
  MethodHost host;
  TestHost& t = host.test();
  const auto exchange = [&](const Ref<hart::HartMethodContext>& context) {
    Ref<hart::HartByteArray> status = hart::MakeHostObject<hart::HartByteArray>();
    Ref<hart::HartByteArray> more = hart::MakeHostObject<hart::HartByteArray>();
    status->Size(3);
    if (c.command == 48) {
      context->GetMoreStatus(status, more);
    } else {
      context->SendCommandWithStatus(c.command, status);
    }
    return status->bytes();
  };
  std::size_t failed = 0;
  for (std::size_t served = 0;; ++served) {
    ASSERT_LT(served, 100000U) << "the builtin never got through";
    hart::Script script;
    script.replies[c.command] = c.replies;
    hart::ScriptedRun& run = host.Begin(script);
    Ref<hart::HartItem> obj;
    const auto context = hart::QueryInterface<hart::HartMethodContext>(t.model()->GetMethodContext(obj, BStr("probe")));
    bool threw = false;
    RefuseAllocationsAfter(served);
    try {
      exchange(context);
    } catch (...) {
      threw = true;
    }
    RefuseAllocations(false);
    SCOPED_TRACE("memory ran out after " + std::to_string(served) + " allocations");
    if (!threw) {
      EXPECT_EQ(run.output_fix().reason, c.reason);
      break;
    }
    ++failed;
    if (run.output_fix().may_be_fixed()) {
      EXPECT_EQ(run.output_fix().reason, c.reason);
      continue;
    }
    const std::vector<std::uint8_t> next = exchange(context);
    ASSERT_GE(next.size(), 3U);
    EXPECT_EQ(next[0], c.replies.front().response_code) << "the first reply was taken, and the watch did not see it";
    EXPECT_EQ(next[1], c.replies.front().device_status) << "the first reply was taken, and the watch did not see it";
  }
  EXPECT_GT(failed, 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExchangeMemoryTest,
    ::testing::Values(ExchangeCase{"TheStatusBitOfCommand48", 48, {StatusBit(Reply(0)), Reply(0)}, Reason::StatusBit},
                      ExchangeCase{
                          "TheStatusBitOfAnotherCommand", 3, {StatusBit(Reply(0)), Reply(0)}, Reason::StatusBit}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace m4q::testing
