// Finding an item's entry by its exact name.
#pragma once

#include <ranges>
#include <span>
#include <string_view>
#include <unordered_map>

#include "host/text.h"

namespace m4q {

// The entries of one item table keyed by their exact names. Two names are
// equal when they have the same length and the same character at every
// position: no case folding, no trimming, no normalisation.
template <class Entry>
class NameIndex {
 public:
  explicit NameIndex(std::span<const Entry> entries) {
    index_.reserve(entries.size());
    for (const Entry& entry : entries) index_.emplace(entry.name, &entry);
  }
  const Entry* find(std::string_view name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string_view, const Entry*> index_;
};

// The entry of Table that bears exactly this name, or null. The index of a
// table is built once, on first use; a lookup costs the same whichever place
// the name has in the table.
template <const auto& Table>
const auto* Lookup(const hart::BStr& name) {
  using Entry = std::ranges::range_value_t<decltype(Table)>;
  static const NameIndex<Entry> index{std::span<const Entry>(Table)};
  return index.find(name.view());
}

}  // namespace m4q
