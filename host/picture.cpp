/*
 * Turns icon data in memory into a Picture. FromIcon checks the directory, then hands each entry's
 * bytes and stated size to ReadImage, which checks the bitmap header against them and gives back
 * only dimensions, depth and palette size; no pixels are kept. A failed check ends in NoIcon,
 * whose HostError abandons the whole picture, even when earlier images were good. Read16 and
 * Read32 test no bounds, so the length must be checked before they are called.
 */
#include "host/picture.h"

#include <optional>
#include <string>

namespace hart {

namespace {

std::uint32_t Read16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] | (d[at + 1] << 8));
}
std::uint32_t Read32(std::span<const std::uint8_t> d, std::size_t at) {
  return Read16(d, at) | (Read16(d, at + 2) << 16);
}

[[noreturn]] void NoIcon(const std::string& why) { throw HostError(E_INVALIDARG, "no icon data: " + why); }

// Bytes of one row of a bitmap, padded to whole 32-bit words.
std::size_t Stride(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }

// Checks one image (a bitmap header, its palette, the colour bits and the AND
// mask) and tells its size and depth.
Picture::Image ReadImage(std::span<const std::uint8_t> image, std::uint32_t width, std::uint32_t height) {
  constexpr std::size_t kHeaderSize = 40;
  if (image.size() < kHeaderSize) NoIcon("an image is shorter than its header");
  const std::uint32_t header_size = Read32(image, 0);
  const auto bmp_width = static_cast<std::int32_t>(Read32(image, 4));
  const auto bmp_height = static_cast<std::int32_t>(Read32(image, 8));
  const std::uint32_t planes = Read16(image, 12);
  const std::uint32_t bits = Read16(image, 14);
  const std::uint32_t compression = Read32(image, 16);
  const std::uint32_t colours_used = Read32(image, 32);
  if (header_size < kHeaderSize || header_size > image.size()) NoIcon("bad bitmap header size");
  // The bitmap's height counts the colour rows and the mask rows together, so a 32 by 32 icon
  // states 64. Negative heights fail here too, as the directory's height is at least 1.
  if (bmp_width <= 0 || static_cast<std::uint32_t>(bmp_width) != width ||
      bmp_height != 2 * static_cast<std::int64_t>(height)) {
    NoIcon("the bitmap size differs from the directory");
  }
  if (planes != 1 || compression != 0) NoIcon("unsupported bitmap format");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) NoIcon("unsupported bit depth");
  std::size_t colours = 0;
  if (bits <= 8) {
    // A stated count of 0 means the full palette: 16 entries at 4 bits.
    colours = colours_used != 0 ? colours_used : (std::size_t{1} << bits);
    if (colours > (std::size_t{1} << bits)) NoIcon("too many palette entries");
  }
  // For 32 by 32 at 4 bits with a 40-byte header: 40 + 16 * 4 + 16 * 32 + 4 * 32 = 744 bytes.
  const std::size_t needed = header_size + colours * 4 + Stride(width, bits) * height + Stride(width, 1) * height;
  if (needed > image.size()) NoIcon("an image is cut short");
  return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), static_cast<std::int32_t>(bits),
          static_cast<std::int32_t>(colours)};
}

}  // namespace

Ref<Picture> Picture::FromIcon(std::span<const std::uint8_t> data) {
  constexpr std::size_t kDirectory = 6;
  constexpr std::size_t kEntry = 16;
  if (data.size() < kDirectory) NoIcon("shorter than the icon directory");
  if (Read16(data, 0) != 0 || Read16(data, 2) != 1) NoIcon("not an icon directory");
  const std::size_t count = Read16(data, 4);
  if (count == 0) NoIcon("the icon holds no image");
  if (data.size() < kDirectory + count * kEntry) NoIcon("the directory is cut short");

  auto picture = MakeHostObject<Picture>();
  std::optional<std::size_t> standard;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kDirectory + i * kEntry;
    // A side is stored in one byte, where 0 stands for 256.
    const std::uint32_t width = data[entry] == 0 ? 256 : data[entry];
    const std::uint32_t height = data[entry + 1] == 0 ? 256 : data[entry + 1];
    const std::size_t size = Read32(data, entry + 8);
    const std::size_t offset = Read32(data, entry + 12);
    // Subtracting only after the offset is known to lie inside keeps the test free of wrap-around,
    // which offset + size could suffer.
    if (offset > data.size() || size > data.size() - offset) NoIcon("an image lies outside the data");
    picture->images_.push_back(ReadImage(data.subspan(offset, size), width, height));
    // The first match wins; i is also the image's index in images_, since each entry adds exactly
    // one.
    if (!standard && width == 32 && height == 32) standard = i;
  }
  picture->shown_ = standard.value_or(0);
  return picture;
}

}  // namespace hart
