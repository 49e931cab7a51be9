// A command object written out as short texts, one per field, for tables of
// expected definitions.
//
// A reference field is the name it refers to ("Nothing" for the empty
// reference, ":kind" behind a kind other than variable), then " mask N" for
// a mask other than 0, " no mask" when no mask was set, " info" and " index"
// for the flags set to True (" info=False" for one set to False). A constant is its value with its Variant kind
// ("I2:254"), then " mask N" or a flag only if one was set.
#pragma once

#include <string>
#include <vector>

#include "host/hart_objects.h"

namespace m4q::testing {

inline std::string FieldText(const hart::HartDataItem& item) {
  std::string out;
  if (!item.data_kind()) return "no kind";
  const bool constant = *item.data_kind() == hart::HartDataKind::Constant;
  if (constant) {
    out = item.value() ? item.value()->describe() : "no value";
    if (item.reference_set()) out += " with reference";
  } else {
    const auto& ref = item.reference();
    out = ref ? std::string(ref->name()) : std::string("Nothing");
    if (ref && ref->kind() != hart::HartItemKind::Variable) out += ":" + std::to_string(ref->kind());
    if (!item.reference_set()) out += " unset";
    if (item.value()) out += " with value";
  }
  if (item.mask()) {
    if (*item.mask() != 0 || constant) out += " mask " + std::to_string(*item.mask());
  } else if (!constant) {
    out += " no mask";
  }
  if (item.is_info()) out += *item.is_info() ? " info" : " info=False";
  if (item.is_index()) out += *item.is_index() ? " index" : " index=False";
  return out;
}

inline std::vector<std::string> FieldTexts(const Ref<hart::HartDataItemList>& list) {
  std::vector<std::string> out;
  if (!list) return {"no list"};
  for (const auto& item : list->elements()) out.push_back(FieldText(*item));
  return out;
}

}  // namespace m4q::testing
