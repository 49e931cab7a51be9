// Messages about references that do not resolve: their source positions and
// the sink they go to.
#include "base/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/memory/memory_host.h"
#include "tests/support/journal_text.h"

namespace m4q {
namespace {

TEST(PositionedMessage, PadsLineToFourAndColumnToThree) {
  struct Case {
    int line, column;
    const char* expected;
  };
  const Case cases[] = {
      {7, 5, "00\\\\02\\\\0501\\\\UNIV5:   7,  5: reference evaluates to Nothing"},
      {123, 36, "00\\\\02\\\\0501\\\\UNIV5: 123, 36: reference evaluates to Nothing"},
      {1234, 100, "00\\\\02\\\\0501\\\\UNIV5:1234,100: reference evaluates to Nothing"},
      {12345, 1000, "00\\\\02\\\\0501\\\\UNIV5:12345,1000: reference evaluates to Nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PositionedMessage({"00\\\\02\\\\0501\\\\UNIV5", c.line, c.column}, "reference evaluates to Nothing"),
              c.expected);
  }
}

TEST(ReportAt, FetchesTheSinkForEveryMessage) {
  auto model = hart::MakeHostObject<hart::MemoryComponentModel>();
  ModelRef ComponentModel = model;
  hart::Journal journal;
  {
    hart::JournalScope scope(journal);
    ReportAt(ComponentModel, {"F", 1, 2}, "one");
    // The text ends in a space on purpose: it must reach the sink untrimmed.
    ReportAt(ComponentModel, {"F", 3, 4}, "two ");
  }
  EXPECT_THAT(model->sink()->messages(), ::testing::ElementsAre("F:   1,  2: one", "F:   3,  4: two "));
  // Two fetches for two messages; a sink kept from the first call would give 1 here.
  EXPECT_EQ(journal.count("ErrorSink"), 2u);
  EXPECT_EQ(journal.count("ReportError"), 2u);
}

TEST(ReportAt, AFailingSinkFailsTheCaller) {
  auto model = hart::MakeHostObject<hart::MemoryComponentModel>();
  ModelRef ComponentModel = model;
  hart::Journal journal;
  hart::JournalScope scope(journal);
  journal.FailWhen(hart::Journal::Member("ReportError"));
  EXPECT_THROW(ReportAt(ComponentModel, {"F", 1, 2}, "one"), hart::HostError);
  // The refused call must leave no message behind in the sink.
  EXPECT_TRUE(model->sink()->messages().empty());
}

}  // namespace
}  // namespace m4q
