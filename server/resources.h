// The component's resources: two icon groups, one string and the version
// block. The icons are complete icon files; the string table and the version
// block are also laid into the library file's section ".m4q_resources", where
// a host reads them without running the component, one "path<TAB>value" line
// each.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace m4q::resources {

inline constexpr int kManufacturerIcon = 100;
inline constexpr int kDeviceIcon = 101;

// The icon group of that number as icon-file bytes; empty for a number that
// names no icon group.
std::span<const std::uint8_t> IconGroup(int id);

inline constexpr int kStringId = 1000;
inline constexpr std::string_view kString = "WQZHART";

struct VersionString {
  std::string_view key;
  std::string_view value;
};

struct VersionBlock {
  // The fixed part.
  std::string_view file_version;
  std::string_view product_version;
  std::string_view file_os;
  std::string_view file_type;
  std::string_view file_flags;
  // The one string table and its translation.
  std::string_view string_table;
  std::array<VersionString, 8> strings;
  std::string_view translation;
};

inline constexpr VersionBlock kVersion{
    "1.4.181.1",
    "1.4.0.181",
    "32-bit Windows",
    "Dynamic-link library",
    "0",
    "040904B0",
    {{
        {"CompanyName", "PARLOW"},
        {"LegalCopyright", "Copyright (C) PARLOW. All rights reserved."},
        {"FileVersion", "1.04.0181"},
        {"ProductVersion", "1.4.181.1"},
        {"ProductName", "M4Q V01.01"},
        {"InternalName", "KVXWQZH997A0101"},
        {"OriginalFilename", "KVXWQZH997A0101.dll"},
        {"OLESelfRegister", ""},
    }},
    "0x0409 0x04B0",
};

// The name of the library file's section that holds the string table and
// the version block.
inline constexpr std::string_view kSectionName = ".m4q_resources";

// The section's text, as laid into the library file.
std::string_view SectionText();

}  // namespace m4q::resources
