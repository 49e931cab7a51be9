// The boundary to the host: every error of a piece of work becomes the
// failure result of its kind, and nothing escapes, not even when describing
// the failure runs out of memory. This program replaces the allocator
// (tests/support/test_allocator.h), so that a test can make every
// allocation fail for a while.
#include "base/guarded.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "tests/support/test_allocator.h"

namespace m4q {
namespace {

struct NotAStandardError {};

TEST(Guarded, EachKindOfErrorGivesItsFailureResult) {
  struct Case {
    const char* what;
    std::function<void()> work;
    hart::HResult code;
    std::string text;
  };
  const Case cases[] = {
      {"nothing", [] {}, hart::S_OK, ""},
      {"a host error", [] { throw hart::HostError(hart::E_POINTER, "call on an empty HartArray reference"); },
       hart::E_POINTER, "call on an empty HartArray reference"},
      {"out of memory", [] { throw std::bad_alloc(); }, hart::E_OUTOFMEMORY, "out of memory"},
      {"a standard error", [] { throw std::out_of_range("index 7"); }, hart::E_FAIL, "index 7"},
      {"anything else", [] { throw NotAStandardError(); }, hart::E_UNEXPECTED, "unexpected failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const hart::Status status = Guarded(c.work);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.text, c.text);
  }
}

TEST(Guarded, RunningOutOfMemoryWhileDescribingAFailureStillGivesTheFailure) {
  struct Case {
    const char* what;
    std::function<void()> work;
    hart::HResult code;
    std::string text;  // what fits without memory of its own
  };
  // The errors are made beforehand; only describing them needs memory.
  static const hart::HostError host_error(hart::E_POINTER, "a text that does not fit in a short string");
  static const std::runtime_error standard_error("another text that does not fit in a short string");
  const Case cases[] = {
      {"a host error", [] { throw host_error; }, hart::E_POINTER, ""},
      {"out of memory", [] { throw std::bad_alloc(); }, hart::E_OUTOFMEMORY, "out of memory"},
      {"a standard error", [] { throw standard_error; }, hart::E_FAIL, ""},
      {"anything else", [] { throw NotAStandardError(); }, hart::E_UNEXPECTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const hart::Status status = Guarded([&] {
      testing::RefuseAllocations(true);
      c.work();
    });
    testing::RefuseAllocations(false);
    EXPECT_EQ(status.code, c.code);
    EXPECT_EQ(status.text, c.text);  // no room for a longer text: the code alone
  }
}

}  // namespace
}  // namespace m4q
