// A test's child never returns into the test: whatever its work does, it
// ends by _exit, and the test's folder stays the test's.
#include <gtest/gtest.h>
#include <setjmp.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/test_environment.h"

namespace m4q::testing {
namespace {

// Each way that a work can end, and the code that the child ends with. The
// test's folder and the file in it are still there after each.
TEST(ChildWork, EndsByExitWhateverTheWorkDoes) {
  TempFolder temp;
  WriteText(temp / "kept", "kept");
  struct Case {
    const char* what;
    std::function<int()> work;
    int code;
  };
  const Case cases[] = {
      {"returns", [] { return 3; }, 3},
      {"throws an exception", []() -> int { throw std::runtime_error("thrown in the child"); }, kWorkThrew},
      {"throws what is no exception", []() -> int { throw 5; }, kWorkThrew},
      {"finds itself within its work", [] { return ForkedCopyEnds::OutsideTheWork() ? 1 : 0; }, 0},
      {"forks a child of its own that returns",
       [] {
         const pid_t own = ::fork();
         if (own == 0) return 4;  // returns through the work, as its parent does
         int status = 0;
         return ::waitpid(own, &status, 0) == own && WIFEXITED(status) ? WEXITSTATUS(status) + 1 : 1;
       },
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InChild(c.work), c.code);
    EXPECT_EQ(ReadText(temp / "kept"), "kept");
  }
}

// A fork that runs no work is outside any work: a copy of the test program
// that meets the test framework ends there.
TEST(ChildWork, AForkThatRunsNoWorkIsOutsideAnyWork) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(ForkedCopyEnds::OutsideTheWork() ? 0 : 1);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A work that jumps back into the test with longjmp: the copy runs the
// test's code from there, returns, and ends at the end of the test, before
// its result; its teardown leaves the test's folder.
jmp_buf back_in_the_test;
TEST(ChildWork, AWorkThatJumpsBackIntoTheTestEndsAtTheTestsEnd) {
  TempFolder temp;
  WriteText(temp / "kept", "kept");
  int code = -3;
  if (setjmp(back_in_the_test) == 0) {
    code = InChild([]() -> int { longjmp(back_in_the_test, 1); });
  } else {
    return;  // in the copy
  }
  EXPECT_EQ(code, kWorkLeft);
  EXPECT_EQ(ReadText(temp / "kept"), "kept");
}

}  // namespace
}  // namespace m4q::testing
