// Reading the registration store grows with its size: a store of sixteen
// times the keys or sections, up to just under the size limit, takes at
// most about sixteen times the allocations (its records, keys and values),
// as the test allocator counts them. How long reading takes, which also
// shows a search that allocates nothing (a reader whose work grew with the
// square of the number of keys or sections once took minutes), is the
// benchmark BM_ReadStore's (bench/README.md).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "server/registration_store.h"
#include "tests/support/store_shapes.h"
#include "tests/support/test_allocator.h"
#include "tests/support/test_environment.h"

namespace m4q::testing {
namespace {

namespace reg = m4q::registration;

TEST(StoreSize, ReadingGrowsInProportionToTheSizeOfTheStore) {
  TempFolder temp;
  const auto store = temp / "registrations.txt";
  // The allocations that reading the store of that text takes.
  const auto allocations_to_read = [&](const std::string& text) {
    WriteText(store, text);
    std::vector<reg::ClassRecord> all;
    const std::size_t before = AllocationsAsked();
    EXPECT_TRUE(reg::ReadAll(store, all).ok());
    const std::size_t took = AllocationsAsked() - before;
    EXPECT_FALSE(all.empty());
    return took;
  };
  for (const StoreShape& shape : kStoreShapes) {
    SCOPED_TRACE(shape.what);
    const std::string large = shape.text(shape.largest);
    ASSERT_LT(large.size(), reg::kMaxStoreSize);
    const std::size_t small_took = allocations_to_read(shape.text(shape.largest / 16)),
                      large_took = allocations_to_read(large);
    RecordProperty(std::string(shape.name) + " (allocations for a sixteenth, the whole)",
                   std::to_string(small_took) + ", " + std::to_string(large_took));
    // Sixteen times the store; work that grows with the square of the size
    // takes 256 times.
    EXPECT_LE(large_took, 20 * small_took) << "a sixteenth: " << small_took << ", the whole: " << large_took;
  }
}

}  // namespace
}  // namespace m4q::testing
