/*
 * Builds the relations that tie a unit variable to the values shown in that unit, one for sensor 1
 * and one for the terminal temperature. Constant rows name the variables, and FillUnitRelation
 * turns a row into item references on a relation object. The macro at the end checks the rows at
 * compile time and connects them to that function.
 */
#include "variables/device/unit_relations.h"

#include <array>

#include "base/item_refs.h"

namespace m4q {
namespace device {

Ref<hart::HartRelation> FillUnitRelation(const UnitRelationRow& row, const KernelRef&, const ModelRef&,
                                         Ref<hart::HartRelation>& Obj) {
  {
    const Ref<hart::HartItemRef> unit = NewItemRef(row.unit_variable);
    Obj->UnitVariable(unit);
  }
  {
    const Ref<hart::HartDependentList> dependents = hart::New<hart::HartDependentList>();
    // The list must be attached before the loop, which fetches it from Obj for each dependent.
    Obj->Dependents(dependents);
  }
  for (const ItemName<kinds::Var> name : row.dependents) {
    const Ref<hart::HartItemRef> dependent = NewItemRef(name);
    const Ref<hart::HartDependentList> dependents = Obj->Dependents();
    dependents->Add(dependent);
  }
  return Obj;
}

namespace {

// The range values before the sensor limits.
constexpr auto kSensor1Dependents = std::to_array<ItemName<kinds::Var>>({
    names::sensor1_digital_value,
    names::sensor1_upper_range_value,
    names::sensor1_lower_range_value,
    names::sensor1_upper_sensor_limit,
    names::sensor1_lower_sensor_limit,
    names::sensor1_minimum_span,
});

// The sensor limits before the range values.
constexpr auto kAmbientDependents = std::to_array<ItemName<kinds::Var>>({
    names::electronics_temperature_digital_value,
    names::electronics_temperature_upper_sensor_limit,
    names::electronics_temperature_lower_sensor_limit,
    names::electronics_temperature_upper_range_value,
    names::electronics_temperature_lower_range_value,
    names::electronics_temperature_minimum_span,
});

}  // namespace

// The header's extern declaration gives this constexpr row external linkage.
constexpr UnitRelationRow sensor1_measurement_relation{names::sensor1_digital_units, kSensor1Dependents};
constexpr UnitRelationRow ambient_temp_relation{names::electronics_temperature_digital_units, kAmbientDependents};

}  // namespace device

// An empty name or a repeated dependent stops the build here, so FillUnitRelation needs no checks.
#define M4Q_UNIT_RELATION_ATTRS(item)                        \
  static_assert(device::CheckUnitRelationRow(device::item)); \
  M4Q_DEFINE_ROW_ATTRS(UnitRelation, item, device::FillUnitRelation, device::item)
M4Q_UNIT_RELATIONS(M4Q_UNIT_RELATION_ATTRS)
#undef M4Q_UNIT_RELATION_ATTRS

}  // namespace m4q
