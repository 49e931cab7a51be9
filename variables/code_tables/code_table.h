// A code table: an enumerated variable whose whole content is a fixed list of
// codes, each with a multilingual description and help. The data of every
// table is a constant array of entries; one routine fills a variable with any
// of them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "variables/code_tables/code_tables.h"

namespace m4q::code_tables {

// One entry. Texts are joined multilingual strings: the English text, then
// the "|fr|", "|de|" and "|kt|" sections that the entry has, handed to the
// host exactly as they stand. A help without text is the empty string.
struct CodeEntry {
  std::int32_t code;
  std::string_view description;
  std::string_view help;
};

struct CodeTable {
  // The largest code under which the table stores an entry.
  std::int32_t upper_bound;
  // In the order in which they are stored.
  std::span<const CodeEntry> entries;
};

// The closing codes, alike in every table that holds them.
inline constexpr CodeEntry kNotUsed{250, "Not used|fr|Non utilisé|de|Nicht verwendet|kt|siyousinai", ""};
inline constexpr CodeEntry kNone{251, "None|fr|Néant|de|Kein|kt|nasi", ""};
inline constexpr CodeEntry kUnknown{252, "Unknown|fr|Inconnu|de|Unbekannt|kt|mikakuninn", ""};
inline constexpr CodeEntry kSpecial{253, "Spcl|fr|Spécial|de|Sonder|kt|supesyaru", ""};

// A table whose bound is its largest code, with every code once and within
// the one byte that the variable holds; anything else does not compile.
template <std::size_t N>
consteval CodeTable MakeCodeTable(std::int32_t upper_bound, const std::array<CodeEntry, N>& entries) {
  std::int32_t largest = -1;
  for (std::size_t i = 0; i < N; ++i) {
    if (entries[i].code < 0 || entries[i].code > 255) throw "code table: a code outside 0-255";
    if (entries[i].description.empty()) throw "code table: an entry without description";
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].code == entries[i].code) throw "code table: a code stored twice";
    }
    if (entries[i].code > largest) largest = entries[i].code;
  }
  if (largest != upper_bound) throw "code table: the upper bound is not the largest code";
  return CodeTable{upper_bound, std::span<const CodeEntry>(entries)};
}

// Gives the variable the enumerated type of one-byte codes, the table's bound
// and all its entries, and class flag 12 (ClassLocal) alone; returns it.
Ref<hart::HartVariable> FillCodeTable(const CodeTable& table, const KernelRef& Kernel, const ModelRef& ComponentModel,
                                      Ref<hart::HartVariable>& Obj);

// The tables, named after their variables.
#define M4Q_DECLARE_CODE_TABLE(item) extern const CodeTable item;
M4Q_CODE_TABLES(M4Q_DECLARE_CODE_TABLE)
#undef M4Q_DECLARE_CODE_TABLE

}  // namespace m4q::code_tables
