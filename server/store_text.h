// The registration store's text (its format: registration_store.h): read in
// one pass into its sections, and written anew with only the sections that a
// change replaces or removes made again, every other byte as it stands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/com.h"
#include "server/registration_store.h"

namespace m4q::registration {

// The store as read: its bytes, and where each section lies in them. Only
// the sections that a change replaces or removes are written anew; every
// other byte is copied as it stands.
struct Section {
  ClassRecord record;
  std::size_t begin = 0;       // the first byte of its header line
  std::size_t values_end = 0;  // past its last value line (or its header)
  std::size_t blank_end = 0;   // past the blank lines right after them
  std::size_t end = 0;         // past the comment and blank lines that follow
};
struct StoreText {
  std::string bytes;
  std::string_view line_end = "\n";  // what the store's first line ends with
  std::vector<Section> sections;

  std::size_t preamble_end() const { return sections.empty() ? bytes.size() : sections.front().begin; }
};

// Whether the text may stand before a value's '=': letters, digits and
// "_.-", at least one.
bool IsKey(std::string_view key);

// Reads the store's bytes, as read from `path`; fails with kMalformed, the
// line and why, where they are no store: a line that is no comment, blank
// line, section header or key=value line inside a section, a class listed
// twice, a key repeated within a section, or a library's path (InprocServer)
// longer than a path may be (PATH_MAX, with its NUL), which the line quotes
// short (host/excerpt.h). Nothing is written over a malformed store.
StoreText Parse(std::string bytes, const std::filesystem::path& path);

// The store's new text: a section of a class in `replace` is written anew
// where it stands, one of a class in `remove` is left out with the blank
// lines right after it, and every other byte is copied as it stands. The
// comments are someone else's (this store writes none): those among a
// section's values stay where they are, whether the section is written anew
// or left out. The classes of `replace` that have no section yet are added
// at the end, each followed by a blank line. A store whose last line has no
// line break keeps it that way: the line that a change leaves last has none.
std::string Render(const StoreText& store, std::span<const ClassRecord> replace, std::span<const hart::Guid> remove);

}  // namespace m4q::registration
