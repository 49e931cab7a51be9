// The reset helpers that every variable routine calls.
#include "base/reset_helpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/host_items.h"
#include "tests/support/journal_text.h"

namespace m4q {
namespace {

using testing::NormalizedLines;

// The helpers are run on host objects whose flags were set beforehand, while a journal records
// their calls, so that both the order of the writes and the state left behind can be compared. The
// flags are set before the journal scope opens, which keeps the preparation out of the recorded
// lines. A failure reaches the caller as a HostError, whether the journal injects it or an empty
// reference causes it.
Ref<hart::HartClassFlags> AllFlagsSet() {
  auto flags = hart::MakeHostObject<hart::HartClassFlags>();
  for (std::int32_t i = 0; i < hart::HartClassIndex::Count; ++i) flags->Flag(i, true);
  return flags;
}

TEST(ResetHelpers, ClassFlagsAreClearedOneByOneFrom0To12) {
  auto flags = AllFlagsSet();
  hart::Journal journal;
  hart::JournalScope scope(journal);
  ResetClassFlags(nullptr, nullptr, flags);
  std::vector<std::string> expected;
  for (int i = 0; i <= 12; ++i) expected.push_back("HartClassFlags#1.Flag(" + std::to_string(i) + ") = False");
  EXPECT_EQ(NormalizedLines(journal), expected);
  EXPECT_TRUE(testing::SetIndices(*flags).empty());
}

TEST(ResetHelpers, HandlingIsClearedWriteThenRead) {
  auto var = hart::MakeHostObject<hart::HartVariable>();
  var->Handling(0, true);
  var->Handling(1, true);
  hart::Journal journal;
  hart::JournalScope scope(journal);
  ResetHandlingFlags(nullptr, nullptr, var);
  EXPECT_THAT(NormalizedLines(journal),
              ::testing::ElementsAre("HartVariable#1.Handling(0) = False", "HartVariable#1.Handling(1) = False"));
  EXPECT_FALSE(var->handling(0));
  EXPECT_FALSE(var->handling(1));
}

TEST(ResetHelpers, AFailureHalfWayLeavesTheEarlierFlagsClearedAndTheLaterOnesAsTheyWere) {
  auto flags = AllFlagsSet();
  hart::Journal journal;
  hart::JournalScope scope(journal);
  journal.FailAt(7);  // the call that clears flag 6
  EXPECT_THROW(ResetClassFlags(nullptr, nullptr, flags), hart::HostError);
  // Calls 1 to 6 cleared flags 0 to 5 and nothing rolls them back; the refused seventh call
  // changed nothing, so flag 6 is still set.
  EXPECT_EQ(testing::SetIndices(*flags), (std::vector<std::int32_t>{6, 7, 8, 9, 10, 11, 12}));
}

TEST(ResetHelpers, AMissingObjectFailsAtTheFirstCall) {
  Ref<hart::HartClassFlags> no_flags;
  Ref<hart::HartVariable> no_var;
  // Caught by hand because the error code is compared too; EXPECT_THROW below looks at the type
  // alone.
  try {
    ResetClassFlags(nullptr, nullptr, no_flags);
    FAIL();
  } catch (const hart::HostError& e) {
    EXPECT_EQ(e.code(), hart::E_POINTER);
  }
  EXPECT_THROW(ResetHandlingFlags(nullptr, nullptr, no_var), hart::HostError);
}

}  // namespace
}  // namespace m4q
