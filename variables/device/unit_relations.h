// The unit relations of the transmitter: a unit variable and the variables
// whose values are shown in its unit.
#pragma once

#include <span>
#include <string_view>

#include "base/routines.h"
#include "variables/device/device_items.h"

namespace m4q::device {

struct UnitRelationRow {
  std::string_view unit_variable;
  // In the order in which they are added.
  std::span<const std::string_view> dependents;
};

// Sets the unit variable, a new dependent list and each dependent in order;
// returns Obj. The names are handed over, not looked up.
Ref<hart::HartRelation> FillUnitRelation(const UnitRelationRow& row, const KernelRef& Kernel,
                                         const ModelRef& ComponentModel, Ref<hart::HartRelation>& Obj);

// The rows, named after their relations.
#define M4Q_DECLARE_UNIT_RELATION_ROW(item) extern const UnitRelationRow item;
M4Q_UNIT_RELATIONS(M4Q_DECLARE_UNIT_RELATION_ROW)
#undef M4Q_DECLARE_UNIT_RELATION_ROW

}  // namespace m4q::device
