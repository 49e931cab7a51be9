// The picture stand-in reads icon data and refuses what is no complete icon.
#include "host/picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "server/resources.h"

namespace m4q::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns a copy of its own, so a test can swap or spoil bytes without touching the resource or
// the data of the next case.
Bytes DeviceIcon() {
  const auto data = resources::IconGroup(resources::kDeviceIcon);
  return {data.begin(), data.end()};
}

// Writes the least significant byte first, the order of icon data: 0xFFFFFFF0 is stored as F0 FF
// FF FF. It overwrites four bytes in place and does not grow the vector, so at + 3 must lie inside
// it.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(Picture, ShowsTheStandardSizeWhateverTheImageOrder) {
  // The device icon with its two directory entries swapped: 16x16 first.
  Bytes data = DeviceIcon();
  // The icon header takes 6 bytes and each directory entry 16, so bytes 6 to 21 change places with
  // 22 to 37. The images can stay where they are, because each entry carries the offset of its
  // own.
  std::swap_ranges(data.begin() + 6, data.begin() + 22, data.begin() + 22);
  const auto picture = hart::Picture::FromIcon(data);
  ASSERT_EQ(picture->images().size(), 2u);
  EXPECT_EQ(picture->images()[0].width, 16);
  EXPECT_EQ(picture->width(), 32);
  EXPECT_EQ(picture->height(), 32);
}

TEST(Picture, RefusesWhatIsNoCompleteIcon) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* reason;
  };
  // Each case spoils one thing in an otherwise good icon. Offsets from 6 fall in the first
  // directory entry: its width at 0, its size at 8, its offset at 12. With two entries the first
  // bitmap header starts at 6 + 32, with the bit depth at 14, the compression at 16 and the
  // palette count at 32.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "shorter than the icon directory"},
      {"cut in the directory", [](Bytes& b) { b.resize(20); }, "the directory is cut short"},
      {"cut in the last image", [](Bytes& b) { b.pop_back(); }, "an image lies outside the data"},
      {"a cursor, not an icon", [](Bytes& b) { b[2] = 2; }, "not an icon directory"},
      {"no image", [](Bytes& b) { b[4] = 0; }, "the icon holds no image"},
      {"image offset past the end", [](Bytes& b) { Put32(b, 6 + 12, 0xFFFFFFF0u); }, "an image lies outside the data"},
      {"image size that wraps around", [](Bytes& b) { Put32(b, 6 + 8, 0xFFFFFFFFu); },
       "an image lies outside the data"},
      {"bitmap width differs from the directory", [](Bytes& b) { b[6] = 48; },
       "the bitmap size differs from the directory"},
      {"unsupported bit depth", [](Bytes& b) { b[6 + 32 + 14] = 5; }, "unsupported bit depth"},
      {"compressed bitmap", [](Bytes& b) { b[6 + 32 + 16] = 1; }, "unsupported bitmap format"},
      {"more palette entries than the depth allows", [](Bytes& b) { Put32(b, 6 + 32 + 32, 17); },
       "too many palette entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = DeviceIcon();
    c.spoil(data);
    try {
      hart::Picture::FromIcon(data);
      ADD_FAILURE() << "accepted";
    } catch (const hart::HostError& e) {
      EXPECT_EQ(e.code(), hart::E_INVALIDARG);
      EXPECT_EQ(std::string(e.what()), std::string("no icon data: ") + c.reason);
    }
  }
}

}  // namespace
}  // namespace m4q::testing
