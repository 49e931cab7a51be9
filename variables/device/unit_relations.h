// The unit relations of the transmitter: a unit variable and the variables
// whose values are shown in its unit.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "base/routines.h"
#include "variables/device/device_items.h"

namespace m4q::device {

struct UnitRelationRow {
  ItemName<kinds::Var> unit_variable;
  // In the order in which they are added.
  std::span<const ItemName<kinds::Var>> dependents;
};

// Whether a row can be filled as it stands: the unit variable and at least
// one dependent, each once. A row that cannot throws the reason, which
// static_assert(CheckUnitRelationRow(row)) shows.
constexpr bool CheckUnitRelationRow(const UnitRelationRow& row) {
  if (row.unit_variable.empty()) throw "unit relation row: no unit variable";
  if (row.dependents.empty()) throw "unit relation row: no dependent";
  for (std::size_t i = 0; i < row.dependents.size(); ++i) {
    if (row.dependents[i].empty() || row.dependents[i] == row.unit_variable) {
      throw "unit relation row: a dependent without name, or the unit itself";
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (row.dependents[j] == row.dependents[i]) throw "unit relation row: a dependent named twice";
    }
  }
  return true;
}

// Sets the unit variable, a new dependent list and each dependent in order;
// returns Obj. The names are handed over, not looked up.
Ref<hart::HartRelation> FillUnitRelation(const UnitRelationRow& row, const KernelRef& Kernel,
                                         const ModelRef& ComponentModel, Ref<hart::HartRelation>& Obj);

// The rows, named after their relations.
#define M4Q_DECLARE_UNIT_RELATION_ROW(item) extern const UnitRelationRow item;
M4Q_UNIT_RELATIONS(M4Q_DECLARE_UNIT_RELATION_ROW)
#undef M4Q_DECLARE_UNIT_RELATION_ROW

}  // namespace m4q::device
