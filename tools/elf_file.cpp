/*
 * Loads a whole library file into memory and answers queries from that copy. The constructor
 * checks the header and decodes the section table into sections_. ExportedSymbols and Section then
 * walk sections_, reaching file bytes through Contents and Bytes, which check a section's range
 * only when it is asked for. The views used internally point into bytes_; results are returned as
 * owned strings.
 */
#include "tools/elf_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>

#include "host/error.h"

namespace ddhost {

namespace {

constexpr std::uint32_t kDynamicSymbols = 11;  // SHT_DYNSYM
constexpr std::size_t kSymbolSize = 24;
constexpr std::size_t kSectionHeaderSize = 64;

std::uint64_t Read(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  // Starts at the highest byte because the value is little-endian: bytes 34 12 give 0x12, then
  // 0x1234. The range is not checked here, so callers must have done it.
  for (std::size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

ElfFile::ElfFile(const std::filesystem::path& path) : path_(path) {
  auto fail = [&](const std::string& why) {
    throw hart::HostError(hart::E_INVALIDARG, "cannot read " + path.string() + " as a library file: " + why);
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot open it");
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  const std::string_view b = bytes_;
  // The literal is split because \x7FE would be read as one hex escape. The 64-byte minimum covers
  // the fixed header offsets read below.
  if (b.size() < 64 || b.substr(0, 4) != "\x7F" "ELF") fail("no ELF file");
  if (b[4] != 2 || b[5] != 1) fail("no 64-bit little-endian ELF file");
  const std::uint64_t table = Read(b, 0x28, 8);
  const std::uint64_t entry = Read(b, 0x3A, 2);
  const std::uint64_t count = Read(b, 0x3C, 2);
  names_index_ = static_cast<std::uint16_t>(Read(b, 0x3E, 2));
  if (count == 0) return;
  // Dividing the remaining bytes avoids an overflow in count * entry: a 1000-byte file with its
  // table at 800 and 64-byte entries has room for 200 / 64 = 3 headers. The first test also keeps
  // a zero entry from reaching the division.
  if (entry < kSectionHeaderSize || table > b.size() || count > (b.size() - table) / entry) {
    fail("the section table lies outside the file");
  }
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = table + i * entry;
    SectionHeader s;
    s.name = static_cast<std::uint32_t>(Read(b, at, 4));
    s.type = static_cast<std::uint32_t>(Read(b, at + 4, 4));
    s.offset = Read(b, at + 24, 8);
    s.size = Read(b, at + 32, 8);
    s.link = static_cast<std::uint32_t>(Read(b, at + 40, 4));
    s.entry_size = Read(b, at + 56, 8);
    sections_.push_back(s);
  }
  // Section indexes sections_ with names_index_ unchecked and relies on this test.
  if (names_index_ >= sections_.size()) fail("no table of section names");
}

std::string_view ElfFile::Bytes(std::uint64_t offset, std::uint64_t size) const {
  if (offset > bytes_.size() || size > bytes_.size() - offset) {
    throw hart::HostError(hart::E_INVALIDARG, "cannot read " + path_.string() + ": a section lies outside the file");
  }
  return std::string_view(bytes_).substr(offset, size);
}

std::string_view ElfFile::Contents(const SectionHeader& section) const {
  constexpr std::uint32_t kNoBits = 8;  // SHT_NOBITS: takes no room in the file
  // Such a section's size describes memory, not file bytes, so a range check could reject a valid
  // library.
  return section.type == kNoBits ? std::string_view() : Bytes(section.offset, section.size);
}

std::string_view ElfFile::Name(const SectionHeader& strings, std::uint64_t offset) const {
  const std::string_view table = Contents(strings);
  if (offset >= table.size()) return {};
  const std::string_view rest = table.substr(offset);
  return rest.substr(0, rest.find('\0'));
}

std::vector<std::string> ElfFile::ExportedSymbols() const {
  std::vector<std::string> names;
  for (const SectionHeader& section : sections_) {
    if (section.type != kDynamicSymbols) continue;
    if (section.link >= sections_.size() || section.entry_size < kSymbolSize) {
      throw hart::HostError(hart::E_INVALIDARG, "cannot read " + path_.string() + ": a bad dynamic symbol table");
    }
    const std::string_view symbols = Contents(section);
    for (std::size_t at = 0; at + kSymbolSize <= symbols.size(); at += section.entry_size) {
      const std::uint64_t binding = Read(symbols, at + 4, 1) >> 4;
      const std::uint64_t defined_in = Read(symbols, at + 6, 2);
      // The binding is the high four bits: 0x12 gives 1, global; 2 is weak. Section index 0 marks
      // a symbol that the file needs but does not define.
      if ((binding == 1 || binding == 2) && defined_in != 0) {
        names.emplace_back(Name(sections_[section.link], Read(symbols, at, 4)));
      }
    }
  }
  return names;
}

std::optional<std::string> ElfFile::Section(std::string_view name) const {
  for (const SectionHeader& section : sections_) {
    if (Name(sections_[names_index_], section.name) == name) return std::string(Contents(section));
  }
  return std::nullopt;
}

}  // namespace ddhost
