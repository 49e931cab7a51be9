// Reads what a host reads of a library file without running it: the
// symbols it exports and the contents of a named section. 64-bit
// little-endian ELF files only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ddhost {

class ElfFile {
 public:
  // Reads the file; fails with a HostError (E_INVALIDARG) when it is no
  // readable ELF file of that kind.
  explicit ElfFile(const std::filesystem::path& path);

  // The names of the global and weak symbols that the file defines in its
  // dynamic symbol table, in table order.
  std::vector<std::string> ExportedSymbols() const;
  // A copy of the contents of the section of that name, or none.
  std::optional<std::string> Section(std::string_view name) const;

 private:
  struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
    std::uint64_t entry_size = 0;
  };

  std::string_view Bytes(std::uint64_t offset, std::uint64_t size) const;
  std::string_view Contents(const SectionHeader& section) const;
  // The zero-terminated name at the offset of a string table.
  std::string_view Name(const SectionHeader& strings, std::uint64_t offset) const;

  std::filesystem::path path_;
  std::string bytes_;
  std::vector<SectionHeader> sections_;
  std::uint16_t names_index_ = 0;
};

}  // namespace ddhost
