// KernelInformation's answers.
#include "server/kernel_information.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/picture.h"
#include "server/resources.h"

namespace m4q::testing {
namespace {

using hart::BStr;

// Each test gets a fresh object, held through the interface, so the tests reach only what
// IKernelInformation exposes. The leading :: on the base class matters: inside m4q::testing a
// plain testing:: would find this namespace instead of GoogleTest's.
class KernelInformationTest : public ::testing::Test {
 protected:
  hart::ComPtr<hart::IKernelInformation> info_ = KernelInformation::Create();
};

TEST_F(KernelInformationTest, StdMenuEntryTellsTheNullStringFromTheEmptyOne) {
  struct Case {
    std::int32_t menu_id;
    std::optional<std::string_view> name;  // none: the null string
  };
  const Case cases[] = {
      {-1, std::nullopt},
      {0, std::nullopt},
      {1, "upload_variables"},
      {2, "upload_variables"},
      {3, "root_menu"},
      {4, "__KVX__process_variables"},
      {5, "__KVX__process_variables"},
      {6, "__KVX__status_display"},
      {7, ""},
      {8, ""},
      {9, ""},
      {10, ""},
      {11, ""},
      {12, ""},
      {13, std::nullopt},
      {INT32_MIN, std::nullopt},
      {INT32_MAX, std::nullopt},
  };
  // The rows cover both sides of each change of answer: 0 to 1 and 12 to 13 are the ends of the
  // known ids, and 6 to 7 is where named entries give way to empty ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu_id);
    // Starting from a non-empty string shows that the call overwrites its output even when the
    // answer is null.
    BStr result("left over");
    ASSERT_TRUE(info_->StdMenuEntry(c.menu_id, result).ok());
    EXPECT_EQ(result, c.name ? BStr(*c.name) : BStr::Null());
    // Nullness is checked on its own, so the test does not depend on whether comparing two strings
    // tells null from empty.
    EXPECT_EQ(result.is_null(), !c.name.has_value());
  }
}

TEST_F(KernelInformationTest, ConstantAnswers) {
  using Member = hart::Status (hart::IKernelInformation::*)(BStr&);
  struct Case {
    const char* member;
    Member call;
    std::string_view answer;
  };
  const Case cases[] = {
      {"ManufacturerName", &hart::IKernelInformation::ManufacturerName, "PARLOW"},
      {"DeviceName", &hart::IKernelInformation::DeviceName, "M4Q V01.01"},
      {"DeviceDescription", &hart::IKernelInformation::DeviceDescription, "Temperature()"},
      {"ExternalHelpFile", &hart::IKernelInformation::ExternalHelpFile, ""},
      {"ServerName", &hart::IKernelInformation::ServerName, "KVXWQZH997A0101.dll"},
      {"GetLocalVersion", &hart::IKernelInformation::GetLocalVersion, " 1.4.181.1"},
  };
  for (const Case& c : cases) {
    // All rows share one loop, so the trace is what names the failing member in the output.
    SCOPED_TRACE(c.member);
    BStr result;
    ASSERT_TRUE((info_.get()->*c.call)(result).ok());
    EXPECT_EQ(result, BStr(c.answer));
    EXPECT_FALSE(result.is_null());  // the help file is empty, not null
  }
  // The local version is not the version block's file version.
  BStr version;
  ASSERT_TRUE(info_->GetLocalVersion(version).ok());
  // Ten characters count the leading space: one for it and nine for 1.4.181.1.
  EXPECT_EQ(version.size(), 10u);
  // The index is a position in the version block's string table, so reordering that table changes
  // what is compared here.
  EXPECT_NE(version.view(), resources::kVersion.strings[2].value);
}

TEST_F(KernelInformationTest, ExtendedMenusAreEmpty) {
  // Negative, zero and large indexes all get the same answer: the call succeeds and there is no
  // entry, so an index out of range is not an error.
  for (const std::int32_t index : {-1, 0, 1, 7, 1000}) {
    SCOPED_TRACE(index);
    BStr entry("left over");
    ASSERT_TRUE(info_->ExtMenuEntry(index, entry).ok());
    EXPECT_TRUE(entry.is_null());

    // The application number and the name go in with values and must come out unchanged; of the
    // three outputs only the description is expected to be null.
    std::int32_t application = 42;
    BStr name("name"), description;
    ASSERT_TRUE(info_->GetExtMenuDescription(index, application, name, description).ok());
    EXPECT_EQ(application, 42);
    EXPECT_EQ(name, BStr("name"));
    EXPECT_TRUE(description.is_null());
  }
}

// Each image of the picture: width, height, bits per pixel, colours.
std::vector<std::array<std::int32_t, 4>> Sizes(const hart::Picture& picture) {
  std::vector<std::array<std::int32_t, 4>> sizes;
  // The images keep the picture's order, so comparing two results also compares the order of the
  // images.
  for (const auto& image : picture.images())
    sizes.push_back({image.width, image.height, image.bit_depth, image.colours});
  return sizes;
}

TEST_F(KernelInformationTest, IconsHaveTheirSizesAndSixteenColoursWithMasks) {
  using Member = hart::Status (hart::IKernelInformation::*)(hart::Ref<hart::Picture>&);
  using Image = hart::Picture::Image;
  struct Case {
    const char* member;
    Member call;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {"ManufacturerIcon", &hart::IKernelInformation::ManufacturerIcon, {{32, 32}}},
      {"DeviceIcon", &hart::IKernelInformation::DeviceIcon, {{32, 32}, {16, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    hart::Ref<hart::Picture> first, second;
    ASSERT_TRUE((info_.get()->*c.call)(first).ok());
    ASSERT_TRUE((info_.get()->*c.call)(second).ok());
    // Both references are dereferenced below, so a null one has to end the test here.
    ASSERT_TRUE(first && second);
    // Both pictures are still held at this point, so differing addresses do mean two objects; had
    // the first been released, its address could have been reused.
    EXPECT_NE(first.get(), second.get());  // a new picture object for every call
    EXPECT_EQ(Sizes(*first), Sizes(*second));

    EXPECT_EQ(first->width(), 32);
    EXPECT_EQ(first->height(), 32);
    EXPECT_EQ(first->bit_depth(), 4);
    // This must stop the test on a mismatch, because the loop indexes the images by the expected
    // count.
    ASSERT_EQ(first->images().size(), c.sizes.size());
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      const Image& image = first->images()[i];
      EXPECT_EQ(std::pair(image.width, image.height), c.sizes[i]);
      EXPECT_EQ(image.bit_depth, 4);
      EXPECT_EQ(image.colours, 16);
    }
  }
}

// Known pixels of the icons that KernelInformation hands out (the picture
// made of the icon group of its number), and their colours as a bitmap's
// palette stores them: blue, green, red, then a zero byte. Navy, red and
// yellow tell red from blue.
TEST_F(KernelInformationTest, IconPixelsHaveTheirColoursInBlueGreenRedOrder) {
  using Member = hart::Status (hart::IKernelInformation::*)(hart::Ref<hart::Picture>&);
  struct Case {
    const char* what;
    Member call;
    std::size_t image;
    std::size_t x, y;  // y from the top
    std::array<std::uint8_t, 4> entry;
  };
  constexpr Member kFactory = &hart::IKernelInformation::ManufacturerIcon;
  constexpr Member kDevice = &hart::IKernelInformation::DeviceIcon;
  // Any member other than kFactory maps to the device icon's group, so a case for a third getter
  // needs its own branch here.
  const auto group_of = [&](Member call) {
    return call == kFactory ? resources::IconGroup(resources::kManufacturerIcon)
                            : resources::IconGroup(resources::kDeviceIcon);
  };
  const Case cases[] = {
      {"the factory's navy frame", kFactory, 0, 1, 1, {0x80, 0x00, 0x00, 0}},
      {"the factory's red wall", kFactory, 0, 4, 16, {0x00, 0x00, 0xFF, 0}},
      {"the factory's yellow window", kFactory, 0, 6, 18, {0x00, 0xFF, 0xFF, 0}},
      {"the factory's maroon roof", kFactory, 0, 6, 15, {0x00, 0x00, 0x80, 0}},
      {"the factory's white sky", kFactory, 0, 2, 2, {0xFF, 0xFF, 0xFF, 0}},
      {"the device's navy frame", kDevice, 0, 1, 1, {0x80, 0x00, 0x00, 0}},
      {"the device's red diagonal", kDevice, 0, 23, 8, {0x00, 0x00, 0xFF, 0}},
      {"the small device's navy frame", kDevice, 1, 1, 1, {0x80, 0x00, 0x00, 0}},
      {"the small device's red diagonal", kDevice, 1, 10, 5, {0x00, 0x00, 0xFF, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hart::Ref<hart::Picture> picture;
    ASSERT_TRUE((info_.get()->*c.call)(picture).ok());
    const auto group = group_of(c.call);
    // The pixels below are read from the group's bytes, so the picture must first show the same
    // images in the same order.
    ASSERT_EQ(Sizes(*picture), Sizes(*hart::Picture::FromIcon(group)));
    // The copy gives access through at(), so a wrong offset throws and fails the test instead of
    // reading past the data.
    const std::vector<std::uint8_t> data(group.begin(), group.end());
    // Little-endian read; each byte is widened to 32 unsigned bits before the shift, so a high top
    // byte cannot overflow a signed int.
    auto read32 = [&](std::size_t at) {
      return std::uint32_t{data.at(at)} | std::uint32_t{data.at(at + 1)} << 8 | std::uint32_t{data.at(at + 2)} << 16 |
             std::uint32_t{data.at(at + 3)} << 24;
    };
    // A 6-byte header precedes 16-byte directory entries, so image 1 starts at byte 22. An entry's
    // first byte is the width, used below as the height too, which requires square images; its
    // last four bytes locate the bitmap.
    const std::size_t entry = 6 + 16 * c.image;
    const std::size_t n = data.at(entry);
    const std::size_t bitmap = read32(entry + 12);
    ASSERT_EQ(read32(bitmap), 40u);  // the header's size; the palette follows it
    const std::size_t palette = bitmap + 40;
    const std::size_t bits = palette + 16 * 4;
    const std::size_t stride = (n * 4 + 31) / 32 * 4;  // 4 bits a pixel, rows in whole 32-bit words, bottom first
    // Two pixels share a byte, the left one in the high half. For pixel (10, 5) of the 16-pixel
    // image the stride is 8 and the stored row is 10, giving byte 10 * 8 + 5 = 85 and its high
    // half.
    const std::uint8_t pair = data.at(bits + (n - 1 - c.y) * stride + c.x / 2);
    const std::size_t index = c.x % 2 == 0 ? pair >> 4 : pair & 0x0F;
    const std::array<std::uint8_t, 4> stored{data.at(palette + 4 * index), data.at(palette + 4 * index + 1),
                                             data.at(palette + 4 * index + 2), data.at(palette + 4 * index + 3)};
    EXPECT_EQ(stored, c.entry) << "palette entry " << index;
  }
}

// The AND mask: the outermost ring of every image is transparent, the frame
// inside it is not.
TEST(IconData, OuterRingIsTransparent) {
  for (const int id : {resources::kManufacturerIcon, resources::kDeviceIcon}) {
    const auto data = resources::IconGroup(id);
    const std::size_t count = data[4];
    for (std::size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(::testing::Message() << "icon " << id << " image " << i);
      const std::size_t n = data[6 + 16 * i];
      // Only the low two bytes of the offset are read, which requires every image to start below
      // 65536.
      const std::size_t offset = data[6 + 16 * i + 12] | data[6 + 16 * i + 13] << 8;
      const std::size_t colour_stride = (n * 4 + 31) / 32 * 4;
      // The mask follows the 40-byte header, the 64-byte palette and the colour rows: 616 bytes
      // into a 32-pixel image, 232 into a 16-pixel one.
      const std::size_t mask = offset + 40 + 64 + colour_stride * n;
      auto transparent = [&](std::size_t x, std::size_t y) {  // y from the top
        // Mask rows hold one bit per pixel, padded to 4 bytes, which holds for widths up to 32.
        // The leftmost pixel is the top bit, so x = 10 is bit 5 of the row's second byte.
        const std::uint8_t byte = data[mask + (n - 1 - y) * 4 + x / 8];
        return (byte >> (7 - x % 8) & 1) != 0;
      };
      // One counter walks all four edges at once, top, bottom, left and right.
      for (std::size_t k = 0; k < n; ++k) {
        EXPECT_TRUE(transparent(k, 0) && transparent(k, n - 1) && transparent(0, k) && transparent(n - 1, k));
      }
      EXPECT_FALSE(transparent(1, 1));
      EXPECT_FALSE(transparent(n / 2, n / 2));
    }
  }
  // An id without an icon group yields an empty range.
  EXPECT_TRUE(resources::IconGroup(102).empty());
}

}  // namespace
}  // namespace m4q::testing
