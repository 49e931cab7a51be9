// The hand-made host world of the command requests, and requests through
// the command dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "tests/server/commands/command_text.h"
#include "tests/support/test_host.h"

namespace m4q::testing {

class CommandWorld : public TestHost {
 public:
  // One attribute request for a command, on a new command object or the
  // given one; journal and messages hold only what this request did.
  hart::Status Request(std::string_view name, Ref<hart::HartCommand>& obj) {
    if (!obj) obj = MakeItem<hart::HartCommand>(name, hart::HartItemKind::Command);
    BStr n(name);
    Ref<hart::HartCommand> result;
    return description()->ComputeCmdAttrs(host().kernel(), host().model(), n, obj, result);
  }
  Ref<hart::HartCommand> Request(std::string_view name) {
    Ref<hart::HartCommand> obj;
    const hart::Status status = Request(name, obj);
    EXPECT_TRUE(status.ok()) << name << ": " << status.text;
    return obj;
  }
};

// Asks the world for each command of a golden table and checks what the
// host receives against the table.
inline void ExpectGolden(CommandWorld& world, std::span<const Golden> golden) {
  for (const Golden& g : golden) {
    SCOPED_TRACE(g.command);
    const Ref<hart::HartCommand> c = world.Request(g.command);
    EXPECT_EQ(c->number(), g.number);
    EXPECT_EQ(c->operation(), g.operation);
    EXPECT_EQ(TransactionsText(*c), g.transactions);
    EXPECT_EQ(CodesText(*c), g.codes);
    EXPECT_TRUE(ResponseTextFaults(*c).empty()) << ResponseTextFaults(*c).front();
  }
}

}  // namespace m4q::testing
