/*
 * Turns the registration store's text into sections that remember byte offsets, and writes it back
 * with some classes replaced or removed. Parse keeps the whole text and, for each section, where
 * it begins and where its values, the blank lines after them and its trailing lines end. Render
 * copies from that text by those offsets, so an untouched section comes out byte for byte as it
 * was read, comments and line ends included. New lines take the line end of the store's first
 * line. Malformed input ends Parse with an error that in most cases names the line, so Render
 * works on checked sections.
 */
#include "server/store_text.h"

#include <limits.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>

#include "host/excerpt.h"
#include "server/store_failure.h"

namespace m4q::registration {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Malformed(const fs::path& path, std::size_t line, const std::string& why) {
  Fail(kMalformed, "malformed registration store " + path.string() + ", line " + std::to_string(line) + ": " + why);
}

// An empty line counts as blank. A carriage return does not, so callers strip it first.
bool IsBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool IsCommentOrBlank(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == '#' || line[first] == ';';
}

// Folds all parts of the identity into one number: data1, data2 and data3 fill 64 bits without
// overlap, then the eight last bytes are mixed in.
struct GuidHash {
  std::size_t operator()(const hart::Guid& id) const noexcept {
    std::size_t h =
        std::hash<std::uint64_t>()(std::uint64_t{id.data1} << 32 | std::uint64_t{id.data2} << 16 | id.data3);
    for (const std::uint8_t b : id.data4) h = h * 131 + b;
    return h;
  }
};

void RenderHeader(std::string& out, const hart::Guid& class_id, std::string_view line_end) {
  out += '[';
  out += class_id.ToString();
  out += ']';
  out += line_end;
}

void RenderValue(std::string& out, const std::pair<std::string, std::string>& value, std::string_view line_end) {
  out += value.first;
  out += '=';
  out += value.second;
  out += line_end;
}

// The section of one class as this store writes it, with the store's own
// line ends.
void RenderRecord(std::string& out, const ClassRecord& record, std::string_view line_end) {
  RenderHeader(out, record.class_id, line_end);
  for (const auto& value : record.values) RenderValue(out, value, line_end);
}

// Writes a section anew over `lines`, its old header and values: the comment
// and blank lines among them stay where they are, each old value line takes
// the record's next value, and the values left over follow the last one.
// Without a record the section goes, and only its comment and blank lines
// stay.
void RenderInPlace(std::string& out, std::string_view lines, const ClassRecord* record, std::string_view line_end) {
  std::size_t written = 0;
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t newline = lines.find('\n', at);
    const std::size_t next = newline == std::string_view::npos ? lines.size() : newline + 1;
    const std::string_view whole = lines.substr(at, next - at);
    std::string_view line = whole;
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The range begins at the section's header, so offset 0 is the header line and everything
    // after it is a value, comment or blank line.
    if (at == 0) {
      if (record != nullptr) RenderHeader(out, record->class_id, line_end);
    } else if (IsCommentOrBlank(line)) {
      out += whole;
    } else if (record != nullptr && written < record->values.size()) {
      RenderValue(out, record->values[written++], line_end);
    }
    at = next;
  }
  if (record == nullptr) return;
  // The range ends with the last old value, or with the header where there was none, so added
  // values come before any trailing comments.
  for (; written < record->values.size(); ++written) RenderValue(out, record->values[written], line_end);
}

}  // namespace

// An empty key or one with a space is refused, so "k = v" is malformed.
bool IsKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Reads the store in one pass: the work grows with the size of the text
// alone, which the size limit bounds.
StoreText Parse(std::string bytes, const fs::path& path) {
  StoreText store;
  store.bytes = std::move(bytes);
  const std::string_view text = store.bytes;
  if (text.find('\0') != std::string_view::npos) {
    Fail(kMalformed, "malformed registration store " + path.string() + ": it holds a NUL byte");
  }
  if (const std::size_t first = text.find('\n'); first != std::string_view::npos) {
    if (text.substr(0, first).ends_with('\r')) store.line_end = "\r\n";
  }
  std::unordered_set<hart::Guid, GuidHash> classes;
  // The views stay good only while the text is not changed or moved, and the set is emptied at
  // each header: a key may recur in another section.
  std::unordered_set<std::string_view> keys;  // of the current section, viewed in `bytes`
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    const std::size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
    std::string_view line = text.substr(at, (newline == std::string_view::npos ? text.size() : newline) - at);
    const std::size_t line_begin = at;
    at = next;
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);

    if (IsCommentOrBlank(line)) {
      // Lines before the first header belong to no section; Render copies them as the preamble.
      if (store.sections.empty()) continue;
      Section& section = store.sections.back();
      // The blank run grows only while nothing but blank lines has followed the last value. After
      // "k=v", "", "# note", "", it ends before the note, and the second blank line moves only the
      // section's end.
      if (section.blank_end == section.end && IsBlank(line)) section.blank_end = next;
      section.end = next;
      continue;
    }
    if (line.front() == '[') {
      if (!line.ends_with(']')) Malformed(path, number, "a section header without its closing bracket");
      const auto id = hart::Guid::Parse(line.substr(1, line.size() - 2));
      if (!id) Malformed(path, number, "the section header names no class identity");
      if (!classes.insert(*id).second) Malformed(path, number, "class " + id->ToString() + " is listed twice");
      keys.clear();
      store.sections.push_back({{*id, {}}, line_begin, next, next, next});
      continue;
    }
    // The first '=' splits the line, so "k=a=b" gives the value "a=b"; spaces in a value are kept.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) Malformed(path, number, "neither a section header nor a key=value line");
    const std::string_view key = line.substr(0, eq);
    if (!IsKey(key)) Malformed(path, number, "no valid key before '='");
    if (store.sections.empty()) Malformed(path, number, "a value before the first section header");
    if (!keys.emplace(key).second) Malformed(path, number, "key " + std::string(key) + " is repeated");
    const std::string_view value = line.substr(eq + 1);
    // PATH_MAX counts the closing NUL, so a value of exactly that many bytes is already too long.
    if (key == key::kServer && value.size() >= PATH_MAX) {
      Malformed(path, number,
                "the library's path " + hart::Excerpt(value) + " is longer than the " + std::to_string(PATH_MAX - 1) +
                    " bytes that a path may hold");
    }
    // A value after a comment still belongs to the section; the comment
    // stays where it is.
    Section& section = store.sections.back();
    section.record.values.emplace_back(std::string(key), std::string(value));
    // All three ends move past this line, which draws any comments before it into the range that
    // RenderInPlace walks.
    section.values_end = section.blank_end = section.end = next;
  }
  return store;
}

std::string Render(const StoreText& store, std::span<const ClassRecord> replace, std::span<const hart::Guid> remove) {
  const std::string_view bytes = store.bytes;
  auto replacement = [&](const hart::Guid& id) -> const ClassRecord* {
    // The last record of a class counts, as if they were written in turn.
    const auto found =
        std::find_if(replace.rbegin(), replace.rend(), [&](const ClassRecord& r) { return r.class_id == id; });
    return found == replace.rend() ? nullptr : &*found;
  };
  std::string out(bytes.substr(0, store.preamble_end()));
  std::unordered_set<hart::Guid, GuidHash> written;
  for (const Section& section : store.sections) {
    const hart::Guid& id = section.record.class_id;
    const std::string_view lines = bytes.substr(section.begin, section.values_end - section.begin);
    // Removal is looked at first. A class in both lists loses its section here and, as it is not
    // marked written, is added again at the end.
    if (std::find(remove.begin(), remove.end(), id) != remove.end()) {
      RenderInPlace(out, lines, nullptr, store.line_end);
      // The blank lines right after the values go with the section, so no gap is left; comments
      // after them stay.
      out += bytes.substr(section.blank_end, section.end - section.blank_end);
      continue;
    }
    if (const ClassRecord* record = replacement(id)) {
      RenderInPlace(out, lines, record, store.line_end);
      out += bytes.substr(section.values_end, section.end - section.values_end);
      written.insert(id);
    } else {
      out += bytes.substr(section.begin, section.end - section.begin);
    }
  }
  const bool open_end = !bytes.empty() && bytes.back() != '\n';
  bool added = false;
  for (const ClassRecord& record : replace) {
    // Only the last record of a class passes, and only if no section took it above: for A, B, A
    // the order added is B, then the second A.
    if (replacement(record.class_id) != &record || !written.insert(record.class_id).second) continue;
    // An unended last line would otherwise run into the new header.
    if (!out.empty() && out.back() != '\n') out += store.line_end;
    RenderRecord(out, record, store.line_end);
    out += store.line_end;
    added = true;
  }
  if (open_end) {
    // No blank line after the last section added, and no line end after
    // the last line.
    if (added) out.resize(out.size() - store.line_end.size());
    if (out.ends_with('\n')) {
      out.pop_back();
      if (out.ends_with('\r')) out.pop_back();
    }
  }
  return out;
}

}  // namespace m4q::registration
