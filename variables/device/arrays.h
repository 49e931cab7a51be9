// The arrays of the transmitter: item references under 16-bit indices. All
// four are filled by one routine from a constant row.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/messages.h"
#include "base/routines.h"
#include "variables/device/device_items.h"

namespace m4q::device {

// One element. Its target is either a constant item reference (`target`,
// `kind`) or, where `code_variable` is given, the target of the element of
// `transmitter_variables` whose index is that variable's current value; such
// a target is resolved on every request and, when nothing is found, reported
// at `unresolved` and left unset.
struct ArrayElementRow {
  std::int16_t index;
  std::string_view target;
  std::int32_t kind;
  std::string_view code_variable;
  SourcePosition unresolved;
  std::string_view description;
  std::string_view help;
};

struct ArrayRow {
  // Label before help; otherwise help before label.
  bool label_first;
  std::string_view label;
  std::string_view help;
  std::span<const ArrayElementRow> elements;
};

// Sets help and label, a new element list, and each element in the row's
// order; returns Obj.
Ref<hart::HartArray> FillArray(const ArrayRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                               Ref<hart::HartArray>& Obj);

// The rows, named after their arrays.
#define M4Q_DECLARE_ARRAY_ROW(item) extern const ArrayRow item;
M4Q_ARRAYS(M4Q_DECLARE_ARRAY_ROW)
#undef M4Q_DECLARE_ARRAY_ROW

}  // namespace m4q::device
