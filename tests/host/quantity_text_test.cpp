// A size and a duration as a user reads them, each unit on both sides of
// where it is taken.
#include "host/quantity_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace hart {
namespace {

// The larger unit is taken only when nothing is lost: 1048577 is one byte over 1 MiB and stays in
// bytes. Zero divides evenly too, yet reads as bytes, and only 1 takes the singular.
TEST(QuantityText, ASizeIsWholeMebibytesElseBytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    std::size_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},      {1, "1 byte"},
      {2, "2 bytes"},      {kMiB - 1, "1048575 bytes"},
      {kMiB, "1 MiB"},     {kMiB + 1, "1048577 bytes"},
      {4 * kMiB, "4 MiB"}, {256 * kMiB, "256 MiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

// Unlike a size, a duration of zero takes the larger unit, as 0 seconds. The largest count ends in
// 807, so it is no multiple of 1000 and must print in full as milliseconds.
TEST(QuantityText, ADurationIsWholeSecondsElseMilliseconds) {
  using std::chrono::milliseconds;
  const struct {
    milliseconds time;
    const char* text;
  } cases[] = {
      {milliseconds(1), "1 millisecond"},
      {milliseconds(200), "200 milliseconds"},
      {milliseconds(999), "999 milliseconds"},
      {milliseconds(1000), "1 second"},
      {milliseconds(1001), "1001 milliseconds"},
      {std::chrono::seconds(5), "5 seconds"},
      {milliseconds(0), "0 seconds"},
      {milliseconds::max(), "9223372036854775807 milliseconds"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DurationText(c.time), c.text) << c.time.count();
    // Both forms of the text must agree for every case.
    EXPECT_EQ(DurationWords(c.time).view(), c.text) << c.time.count();
  }
}

}  // namespace
}  // namespace hart
