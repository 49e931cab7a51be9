/*
 * Builds two icon files and a block of text lines during compilation, so that at run time the two
 * public functions merely return views of constant arrays. Drawings pass through EncodeIcon, whose
 * Writer appends bytes at one running position, so the order of the calls is the file layout.
 * Version strings pass through kLines into MakeSection, which joins them into one character array
 * placed in a named section of the library. Both paths compute their size first and then fill an
 * array of that size. A bad drawing or text reaches a throw in constant evaluation, which breaks
 * the build.
 */
#include "server/resources.h"

namespace m4q::resources {

namespace {

// --- Icons ------------------------------------------------------------------
//
// Each image is drawn as rows of palette indices, one hexadecimal digit a
// pixel ('0' to 'F', the 16 standard colours), '.' for a transparent pixel.
// EncodeIcon lays the images out as an icon file at compile time: the
// directory, then per image a bitmap header, the palette, the colour bits
// (4 bits a pixel, bottom row first) and the AND mask (1 bit a pixel).

template <std::size_t N>
using Art = std::array<std::string_view, N>;

// The 16 standard colours as 0xRRGGBB; the palette stores each as blue,
// green, red and a zero byte.
constexpr std::array<std::uint32_t, 16> kPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Tied to the 16 palette entries, and PutImage packs two pixels into a byte on the strength of it.
constexpr std::size_t kBits = 4;
constexpr std::size_t kHeaderSize = 40;

// Bytes in one row, rounded up to a multiple of four as bitmaps require. A 32 pixel row takes 16
// bytes at 4 bits and 4 bytes at 1 bit; a 16 pixel mask row needs only 2 bytes but still takes 4.
constexpr std::size_t Stride(std::size_t width, std::size_t bits) { return (width * bits + 31) / 32 * 4; }
// Header, palette, colour rows and mask rows. For 32 pixels that is 40 + 64 + 512 + 128 = 744
// bytes, for 16 pixels 40 + 64 + 128 + 64 = 296.
constexpr std::size_t ImageSize(std::size_t n) {
  return kHeaderSize + kPalette.size() * 4 + Stride(n, kBits) * n + Stride(n, 1) * n;
}

// A pixel's palette index; -1 for a transparent one.
constexpr int Pixel(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Upper case only: a lower case digit falls through to the throw.
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c == '.') return -1;
  throw "an icon pixel is no palette index";  // stops the compilation
}

// Size must be the exact byte count of the file. Writing past it is no constant expression and so
// fails to compile; writing less is caught by EncodeIcon's comparison of at with the array's size.
template <std::size_t Size>
class Writer {
 public:
  // Keeps the low byte only, which lets callers pass a shifted value without masking it.
  constexpr void Put8(std::size_t v) { out[at++] = static_cast<std::uint8_t>(v & 0xFF); }
  // Low byte first, the byte order of icon files; Put32 builds on the same order.
  constexpr void Put16(std::size_t v) {
    Put8(v);
    Put8(v >> 8);
  }
  constexpr void Put32(std::size_t v) {
    Put16(v & 0xFFFF);
    Put16(v >> 16);
  }

  template <std::size_t N>
  constexpr void PutImage(const Art<N>& art) {
    // Checked before any pixel is read, since Colour and Transparent index a row up to N - 1. A
    // drawing with too few rows fails here too, as its missing rows are empty views.
    for (const std::string_view row : art) {
      if (row.size() != N) throw "an icon row has the wrong length";
    }
    Put32(kHeaderSize);
    Put32(N);
    Put32(2 * N);  // the colour bits and the mask
    Put16(1);      // planes
    Put16(kBits);
    Put32(0);  // no compression
    // Size of the pixel data alone, colour rows plus mask: 744 - 40 - 64 = 640 for 32 pixels.
    Put32(ImageSize(N) - kHeaderSize - kPalette.size() * 4);
    for (int i = 0; i < 4; ++i) Put32(0);  // resolution, colours used and important: the defaults
    for (const std::uint32_t rgb : kPalette) {
      Put8(rgb);
      Put8(rgb >> 8);
      Put8(rgb >> 16);
      Put8(0);
    }
    // Counts down with the test before the decrement, so the unsigned y runs from N - 1 to 0
    // without wrapping.
    for (std::size_t y = N; y-- > 0;) {
      for (std::size_t x = 0; x < Stride(N, kBits) * 2; x += 2) {
        // The left pixel goes into the high four bits.
        Put8(Colour(art, x, y) << 4 | Colour(art, x + 1, y));
      }
    }
    for (std::size_t y = N; y-- > 0;) {
      // Runs over the padded row: for 16 pixels x reaches 32, and the columns past the drawing
      // count as transparent.
      for (std::size_t x = 0; x < Stride(N, 1) * 8; x += 8) {
        std::size_t byte = 0;
        for (std::size_t bit = 0; bit < 8; ++bit) byte = byte << 1 | Transparent(art, x + bit, y);
        Put8(byte);
      }
    }
  }

  std::array<std::uint8_t, Size> out{};
  std::size_t at = 0;

 private:
  // Transparent pixels and row padding get index 0, black, because a set mask bit combined with
  // black leaves the background unchanged. The bound is tested before the row is indexed.
  template <std::size_t N>
  static constexpr std::size_t Colour(const Art<N>& art, std::size_t x, std::size_t y) {
    if (x >= N) return 0;
    const int p = Pixel(art[y][x]);
    return p < 0 ? 0 : static_cast<std::size_t>(p);
  }
  template <std::size_t N>
  static constexpr std::size_t Transparent(const Art<N>& art, std::size_t x, std::size_t y) {
    return x >= N || Pixel(art[y][x]) < 0 ? 1 : 0;
  }
};

template <std::size_t... N>
constexpr auto EncodeIcon(const Art<N>&... images) {
  constexpr std::size_t kCount = sizeof...(N);
  constexpr std::size_t kDirectory = 6 + 16 * kCount;
  Writer<(kDirectory + ... + ImageSize(N))> w;
  w.Put16(0);  // reserved
  w.Put16(1);  // an icon
  w.Put16(kCount);
  // Offsets count from the start of the file, and each entry advances by the size of its image.
  // The images are written afterwards in the same order, which is what makes these offsets right.
  std::size_t offset = kDirectory;
  for (const std::size_t n : {N...}) {
    w.Put8(n);
    w.Put8(n);
    w.Put8(kPalette.size());
    w.Put8(0);
    w.Put16(1);
    w.Put16(kBits);
    w.Put32(ImageSize(n));
    w.Put32(offset);
    offset += ImageSize(n);
  }
  (w.PutImage(images), ...);
  if (w.at != w.out.size()) throw "the icon layout does not add up";
  return w.out;
}

// Icon group 100: a factory building with a sawtooth roof and a smoking
// chimney, in a frame.
// clang-format off
constexpr Art<32> kFactory{
    "................................",
    ".444444444444444444444444444444.",
    ".4FFFFFFFFFFFFFFFFFFFFFFF888FF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFF888FFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFF88FFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFF00000FFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFF111FFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFF111FFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFF111FFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFF111FFFF4.",
    ".4FFFFFFF0FFFFF0FFFFF0F111FFFF4.",
    ".4FFFFFF10FFFF10FFFF10F111FFFF4.",
    ".4FFFFF110FFF110FFF110F111FFFF4.",
    ".4FFFF1110FF1110FF1110F111FFFF4.",
    ".4FFF11110F11110F11110F111FFFF4.",
    ".4FF111110111110111110F111FFFF4.",
    ".4FF999999999999999999999999FF4.",
    ".4FF999999999999999999999999FF4.",
    ".4FF99BBB99BBB99999BBB9BBB99FF4.",
    ".4FF99BBB99BBB99999BBB9BBB99FF4.",
    ".4FF99BBB99BBB90009BBB9BBB99FF4.",
    ".4FF999999999990009999999999FF4.",
    ".4FF999999999990009999999999FF4.",
    ".4FF999999999990009999999999FF4.",
    ".4FF999999999990009999999999FF4.",
    ".4FF999999999990009999999999FF4.",
    ".422222222222222222222222222224.",
    ".422222222222222222222222222224.",
    ".422222222222222222222222222224.",
    ".422222222222222222222222222224.",
    ".444444444444444444444444444444.",
    "................................",
};
// clang-format on

// Icon group 101: a square crossed by a diagonal, in a frame; large and small.
// clang-format off
constexpr Art<32> kDeviceLarge{
    "................................",
    ".444444444444444444444444444444.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFF000000000000000000FFFFF4.",
    ".4FFFFF0FFFFFFFFFFFFFFF90FFFFF4.",
    ".4FFFFF0FFFFFFFFFFFFFF9F0FFFFF4.",
    ".4FFFFF0FFFFFFFFFFFFF9FF0FFFFF4.",
    ".4FFFFF0FFFFFFFFFFFF9FFF0FFFFF4.",
    ".4FFFFF0FFFFFFFFFFF9FFFF0FFFFF4.",
    ".4FFFFF0FFFFFFFFFF9FFFFF0FFFFF4.",
    ".4FFFFF0FFFFFFFFF9FFFFFF0FFFFF4.",
    ".4FFFFF0FFFFFFFF9FFFFFFF0FFFFF4.",
    ".4FFFFF0FFFFFFF9FFFFFFFF0FFFFF4.",
    ".4FFFFF0FFFFFF9FFFFFFFFF0FFFFF4.",
    ".4FFFFF0FFFFF9FFFFFFFFFF0FFFFF4.",
    ".4FFFFF0FFFF9FFFFFFFFFFF0FFFFF4.",
    ".4FFFFF0FFF9FFFFFFFFFFFF0FFFFF4.",
    ".4FFFFF0FF9FFFFFFFFFFFFF0FFFFF4.",
    ".4FFFFF0F9FFFFFFFFFFFFFF0FFFFF4.",
    ".4FFFFF09FFFFFFFFFFFFFFF0FFFFF4.",
    ".4FFFFF000000000000000000FFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFFFFFFFFFFFFFFFFFF4.",
    ".444444444444444444444444444444.",
    "................................",
};
// clang-format on
// clang-format off
constexpr Art<16> kDeviceSmall{
    "................",
    ".44444444444444.",
    ".4FFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFF4.",
    ".4FF00000000FF4.",
    ".4FF0FFFFF90FF4.",
    ".4FF0FFFF9F0FF4.",
    ".4FF0FFF9FF0FF4.",
    ".4FF0FF9FFF0FF4.",
    ".4FF0F9FFFF0FF4.",
    ".4FF09FFFFF0FF4.",
    ".4FF00000000FF4.",
    ".4FFFFFFFFFFFF4.",
    ".4FFFFFFFFFFFF4.",
    ".44444444444444.",
    "................",
};
// clang-format on

constexpr auto kManufacturerIconData = EncodeIcon(kFactory);
// The directory takes 6 + 2 * 16 = 38 bytes, so the large image starts at 38, the small one at 38
// + 744 = 782, and the file ends at 1078.
constexpr auto kDeviceIconData = EncodeIcon(kDeviceLarge, kDeviceSmall);

// --- The section ------------------------------------------------------------

struct Line {
  // Joined to the key with nothing in between, so it has to end in a slash.
  std::string_view path;
  std::string_view key;
  std::string_view value;
};

constexpr std::string_view kFixed = "VersionBlock/";
constexpr std::string_view kStrings = "VersionBlock/StringFileInfo/040904B0/";
// Skips the 15 characters of "StringFileInfo/" to compare the table name spelled out in kStrings
// with the one in kVersion, so the two cannot drift apart.
static_assert(kStrings.substr(kFixed.size() + 15, 8) == kVersion.string_table);

constexpr std::array kLines = [] {
  constexpr std::size_t kStringCount = kVersion.strings.size();
  std::array<Line, 7 + kStringCount> lines{{
      {kFixed, "FileVersion", kVersion.file_version},
      {kFixed, "ProductVersion", kVersion.product_version},
      {kFixed, "FileOS", kVersion.file_os},
      {kFixed, "FileType", kVersion.file_type},
      {kFixed, "FileFlags", kVersion.file_flags},
  }};
  // With eight strings they fill places 5 to 12, leaving 13 and 14 for the two lines below.
  // FileVersion and ProductVersion occur here and among the fixed lines, told apart by their
  // paths.
  for (std::size_t i = 0; i < kStringCount; ++i) {
    lines[5 + i] = {kStrings, kVersion.strings[i].key, kVersion.strings[i].value};
  }
  lines[5 + kStringCount] = {kFixed, "VarFileInfo/Translation", kVersion.translation};
  // The key is kStringId written as text, so both must change together.
  lines[6 + kStringCount] = {"StringTable/", "1000", kString};
  return lines;
}();

// Must count just what MakeSection writes, the two extra bytes being the tab and the line break.
// The first line takes 13 + 11 + 1 + 9 + 1 = 35 bytes.
constexpr std::size_t SectionSize() {
  std::size_t size = 0;
  for (const Line& line : kLines) size += line.path.size() + line.key.size() + 1 + line.value.size() + 1;
  return size;
}

constexpr auto MakeSection() {
  std::array<char, SectionSize()> out{};
  std::size_t at = 0;
  for (const Line& line : kLines) {
    for (const std::string_view part :
         {line.path, line.key, std::string_view("\t"), line.value, std::string_view("\n")}) {
      for (const char c : part) out[at++] = c;
    }
    // Either character inside a value would make a reader split the line in the wrong place.
    for (const char c : line.value) {
      if (c == '\t' || c == '\n') throw "a resource text holds a tab or a line break";
    }
  }
  return out;
}

// The attribute repeats kSectionName as a literal, so a rename has to touch both. The used
// attribute keeps the array in the object file even if no code refers to it.
[[gnu::section(".m4q_resources"), gnu::used]] constexpr auto kSection = MakeSection();

}  // namespace

// The spans point into static arrays, so the caller frees nothing.
std::span<const std::uint8_t> IconGroup(int id) {
  switch (id) {
    case kManufacturerIcon: return kManufacturerIconData;
    case kDeviceIcon: return kDeviceIconData;
    default: return {};
  }
}

// The length is passed explicitly because the array has no terminating zero.
std::string_view SectionText() { return {kSection.data(), kSection.size()}; }

}  // namespace m4q::resources
