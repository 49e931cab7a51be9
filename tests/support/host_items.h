// Host objects made by hand, as a test places them into a host or hands them
// to a request: references to items and items bearing them, none journaled.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/journal.h"
#include "host/memory/memory_host.h"

namespace m4q::testing {

// A reference to the item of that name and kind, made without a journal line.
inline hart::Ref<hart::HartItemRef> ItemRefTo(std::string_view name, std::int32_t kind) {
  hart::JournalPause pause;
  auto ref = hart::MakeHostObject<hart::HartItemRef>();
  ref->Init(hart::BStr(name), kind);
  return ref;
}

// A host object of class T bearing the reference to the item of that name
// and kind, made without a journal line and placed nowhere.
template <class T>
hart::Ref<T> MakeItem(std::string_view name, std::int32_t kind) {
  hart::JournalPause pause;
  auto item = hart::MakeHostObject<T>();
  item->ItemRef(ItemRefTo(name, kind));
  return item;
}

// The indices of the flags set (to True), ascending, read without a journal
// line.
inline std::vector<std::int32_t> SetIndices(const hart::HartClassFlags& flags) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < hart::HartClassIndex::Count; ++i) {
    if (flags.flag(i)) out.push_back(i);
  }
  return out;
}
inline std::vector<std::int32_t> SetIndices(const hart::HartStatusClasses& classes) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < hart::HartStatusClassIndex::Count; ++i) {
    if (classes.flag(i) == true) out.push_back(i);
  }
  return out;
}

}  // namespace m4q::testing
