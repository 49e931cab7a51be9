// The component runtime's error object: taken once, cleared by an empty
// description as by a call that succeeds, and kept with the thread whose
// call set it.
#include "host/error_info.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace m4q::testing {
namespace {

TEST(ErrorInfo, IsTakenOnceAndClearedByAnEmptyDescription) {
  hart::SetErrorInfo("the store is locked");
  EXPECT_EQ(hart::TakeErrorInfo(), "the store is locked");
  EXPECT_EQ(hart::TakeErrorInfo(), "");

  hart::SetErrorInfo("the store is locked");
  hart::SetErrorInfo({});
  EXPECT_EQ(hart::TakeErrorInfo(), "");
}

// A call that succeeds on one thread leaves the line of a call that failed
// on another, and neither thread takes the other's line.
TEST(ErrorInfo, EachThreadKeepsItsOwn) {
  hart::SetErrorInfo("refused here");
  std::string seen_there = "unset";
  std::string left_there = "unset";
  std::thread([&] {
    seen_there = hart::TakeErrorInfo();
    hart::SetErrorInfo("refused there");
    left_there = hart::TakeErrorInfo();
    hart::SetErrorInfo("refused there again");
    hart::SetErrorInfo({});
  }).join();
  EXPECT_EQ(seen_there, "");
  EXPECT_EQ(left_there, "refused there");
  EXPECT_EQ(hart::TakeErrorInfo(), "refused here");
}

}  // namespace
}  // namespace m4q::testing
