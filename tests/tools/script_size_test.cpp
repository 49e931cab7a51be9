// Reading a script grows with its text, whatever its shape: a 1 MiB script
// is read, or refused, with at most about sixteen times the allocations of
// one a sixteenth of its size (its values, keys and levels), as the test
// allocator counts them. How long reading takes, which also shows a search
// that allocates nothing (once each key was searched for among those before
// it), is the benchmark BM_ReadScript's (bench/README.md).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/script_shapes.h"
#include "tests/support/test_allocator.h"
#include "tools/run/script.h"

namespace m4q::testing {
namespace {

// The allocations that reading the script takes.
std::size_t AllocationsToRead(const std::string& text) {
  const std::size_t before = AllocationsAsked();
  try {
    ddhost::ParseScript(text);
  } catch (const ddhost::RunRefused&) {
  }
  return AllocationsAsked() - before;
}

TEST(ScriptSize, ReadingGrowsInProportionToTheText) {
  constexpr std::size_t kSmall = std::size_t{1} << 16, kLarge = std::size_t{1} << 20;
  for (const ScriptShape& shape : kScriptShapes) {
    SCOPED_TRACE(shape.what);
    const std::string small = shape.script(kSmall), large = shape.script(kLarge);
    ASSERT_LE(large.size(), kLarge);
    ASSERT_GT(large.size(), kLarge - 100);
    const std::size_t small_took = AllocationsToRead(small), large_took = AllocationsToRead(large);
    RecordProperty(std::string(shape.name) + " (allocations for 1/16 MiB, 1 MiB)",
                   std::to_string(small_took) + ", " + std::to_string(large_took));
    // Sixteen times the text; work that grows with the square of the size
    // takes 256 times.
    EXPECT_LE(large_took, 20 * small_took) << "1/16 MiB: " << small_took << ", 1 MiB: " << large_took;
  }
}

}  // namespace
}  // namespace m4q::testing
