// The arrays of the transmitter: item references under 16-bit indices. All
// four are filled by one routine from a constant row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/messages.h"
#include "base/routines.h"
#include "variables/device/device_items.h"

namespace m4q::device {

// One element. Its target is either a constant item reference (`target`,
// with the kind its name has) or, where `code_variable` is given, the target
// of the element of `transmitter_variables` whose index is that variable's
// current value; such a target is resolved on every request and, when
// nothing is found, reported at `unresolved` and left unset.
struct ArrayElementRow {
  std::int16_t index;
  AnyItemName target;
  ItemName<kinds::Var> code_variable;
  SourcePosition unresolved;
  std::string_view description;
  std::string_view help;
};

// Which of its two texts an array gets first.
enum class TextOrder : std::uint8_t { HelpFirst, LabelFirst };

struct ArrayRow {
  TextOrder order = TextOrder::HelpFirst;
  std::string_view label;
  std::string_view help;
  std::span<const ArrayElementRow> elements;
};

// Whether a row can be filled as it stands: both texts, at least one
// element, each index once, and each element either a constant target or a
// code variable with the place its report names. A row that cannot throws
// the reason, which static_assert(CheckArrayRow(row)) shows.
constexpr bool CheckArrayRow(const ArrayRow& row) {
  if (row.label.empty() || row.help.empty()) throw "array row: a text missing";
  if (row.elements.empty()) throw "array row: no element";
  for (std::size_t i = 0; i < row.elements.size(); ++i) {
    const ArrayElementRow& e = row.elements[i];
    const bool mapped = !e.code_variable.empty();
    if (mapped == !e.target.empty()) throw "array row: an element needs its target or its code variable, not both";
    if (mapped != (e.unresolved.line > 0)) {
      throw "array row: a report place on a constant element, or none on a mapped one";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (row.elements[j].index == e.index) throw "array row: an index used twice";
    }
  }
  return true;
}

// Sets help and label, a new element list, and each element in the row's
// order; returns Obj.
Ref<hart::HartArray> FillArray(const ArrayRow& row, const KernelRef& Kernel, const ModelRef& ComponentModel,
                               Ref<hart::HartArray>& Obj);

// The rows, named after their arrays.
#define M4Q_DECLARE_ARRAY_ROW(item) extern const ArrayRow item;
M4Q_ARRAYS(M4Q_DECLARE_ARRAY_ROW)
#undef M4Q_DECLARE_ARRAY_ROW

}  // namespace m4q::device
