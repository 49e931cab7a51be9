// The names of the device description's items, every list in registration
// order, and one typed constant per item made from them.
//
// Each list is an X-macro of item names; the subsystem that defines the
// items declares their routines from its list (M4Q_MENUS(M4Q_DECLARE_MENU_ATTRS)),
// and server/item_lists.h makes the item tables of base/item_kinds.h from
// them. The lists live here, below the subsystems, so that every layer can
// name the items of every other: a menu its methods, a variable the method of
// its edit action, a command the variables of its fields.
//
// An item names another through its constant, names::<item>, typed by the
// kind of the item it names: ItemName<kinds::Method> takes the constant of a
// method and of nothing else, so a misspelt name or the name of an item of
// another kind does not compile. The text the host sees is the item's name
// as its list writes it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/item_kinds.h"

// The code tables (variables/code_tables/).
#define M4Q_CODE_TABLES(X)          \
  X(unique_device_type_code)        \
  X(stallard_model_code)            \
  X(stallard_analytical_model_code) \
  X(tobrin_model_code)              \
  X(vexflo_model_code)              \
  X(units_code)                     \
  X(transfer_function_code)         \
  X(material_code)                  \
  X(alarm_selection_code)           \
  X(write_protect_code)             \
  X(company_identification_code)    \
  X(burst_mode_control_code)        \
  X(physical_signaling_codes)       \
  X(flag_assignment)                \
  X(operating_mode_code)            \
  X(analog_output_numbers_code)

// The universal variables (variables/universal/).
#define M4Q_UNIVERSAL_VARIABLES(X) \
  X(response_code)                 \
  X(comm_status)                   \
  X(device_status)                 \
  X(manufacturer_id)               \
  X(device_type)                   \
  X(request_preambles)             \
  X(universal_revision)            \
  X(transmitter_revision)          \
  X(software_revision)             \
  X(hardware_revision)             \
  X(physical_signaling_code)       \
  X(device_flags)                  \
  X(device_id)                     \
  X(polling_address)               \
  X(tag)                           \
  X(message)                       \
  X(descriptor)                    \
  X(date)                          \
  X(write_protect)                 \
  X(private_label_distributor)     \
  X(final_assembly_number)         \
  X(xmtr_specific_status_0)        \
  X(xmtr_specific_status_1)        \
  X(xmtr_specific_status_2)        \
  X(xmtr_specific_status_3)        \
  X(xmtr_specific_status_4)        \
  X(primary_variable_code)         \
  X(secondary_variable_code)       \
  X(tertiary_variable_code)        \
  X(fourth_variable_code)          \
  X(transmitter_variable_code)     \
  X(transmitter_variable_code_1)   \
  X(transmitter_variable_code_2)   \
  X(transmitter_variable_code_3)   \
  X(transmitter_variable_code_4)

// The transmitter's own variables (variables/device/).
#define M4Q_DEVICE_VARIABLES(X)                 \
  X(ma_analog_output_1_value)                   \
  X(ma_analog_output_1_alarm_select)            \
  X(input_percent_range)                        \
  X(not_used_measurement_digital_units)         \
  X(not_used_measurement_digital_value)         \
  X(electronics_temperature_digital_units)      \
  X(electronics_temperature_digital_value)      \
  X(electronics_temperature_upper_range_value)  \
  X(electronics_temperature_lower_range_value)  \
  X(electronics_temperature_upper_sensor_limit) \
  X(electronics_temperature_lower_sensor_limit) \
  X(electronics_temperature_minimum_span)       \
  X(electronics_temperature_damping_value)      \
  X(electronics_temperature_serial_number)      \
  X(sensor1_digital_units)                      \
  X(sensor1_digital_value)                      \
  X(sensor1_upper_range_value)                  \
  X(sensor1_lower_range_value)                  \
  X(sensor1_upper_sensor_limit)                 \
  X(sensor1_lower_sensor_limit)                 \
  X(sensor1_minimum_span)                       \
  X(sensor1_damping_value)                      \
  X(sensor1_serial_number)                      \
  X(sensor_1_type)                              \
  X(sensor_1_connection)                        \
  X(sensor_1_two_wire_offset)                   \
  X(a_to_d_conversion_info)                     \
  X(calibrator_mode)                            \
  X(high_alarm_value)                           \
  X(low_alarm_value)                            \
  X(high_sat_value)                             \
  X(low_sat_value)                              \
  X(write_protect_passwd)                       \
  X(absolute_accuracy)                          \
  X(approval_versions)                          \
  X(protection_fitting)                         \
  X(issue_date)                                 \
  X(trans_model)                                \
  X(mount_length)

// The arrays (variables/device/).
#define M4Q_ARRAYS(X)       \
  X(transmitter_variables)  \
  X(dynamic_variables)      \
  X(loop_warning_variables) \
  X(factory_protection_array)

// The collections (variables/device/).
#define M4Q_COLLECTIONS(X) \
  X(not_used_measurement)  \
  X(ambient_temperature)   \
  X(sensor1_measurement)   \
  X(sensor_1_variables)

// The unit relations (variables/device/).
#define M4Q_UNIT_RELATIONS(X)     \
  X(sensor1_measurement_relation) \
  X(ambient_temp_relation)

// The universal commands (commands/universal/).
#define M4Q_UNIVERSAL_COMMANDS(X)          \
  X(read_unique_identifier)                \
  X(read_pv)                               \
  X(read_pv_current_and_percent_range)     \
  X(read_dynamic_variables_and_pv_current) \
  X(write_polling_address)                 \
  X(read_unique_identifier_with_tag)       \
  X(read_message)                          \
  X(read_tag_descriptor_date)              \
  X(read_pv_sensor_info)                   \
  X(read_pv_output_info)                   \
  X(read_final_assembly_number)            \
  X(write_message)                         \
  X(write_tag_descriptor_date)             \
  X(write_final_assembly_number)

// The common-practice and device-specific commands (commands/device/).
#define M4Q_DEVICE_COMMANDS(X)                \
  X(read_transmitter_variables)               \
  X(write_pv_damping_value)                   \
  X(write_pv_range_values)                    \
  X(reset_configuration_change_flag)          \
  X(enter_exit_fixed_pv_current_mode)         \
  X(perform_transmitter_self_test)            \
  X(perform_master_reset)                     \
  X(write_pv_units)                           \
  X(trim_pv_current_dac_zero)                 \
  X(trim_pv_current_dac_gain)                 \
  X(read_additional_transmitter_status)       \
  X(read_transmitter_variable_assignments)    \
  X(write_transmitter_variable_assignments)   \
  X(write_transmitter_variable_units)         \
  X(read_transmitter_variable_information)    \
  X(write_transmitter_variable_damping_value) \
  X(read_2_wire_ohms_lead_correction)         \
  X(read_write_additional_info)               \
  X(read_static_data_configuration)           \
  X(read_a_to_d_conversion_info)              \
  X(write_a_to_d_conversion_info)             \
  X(write_alarm_levels)                       \
  X(write_alarm_select_code)                  \
  X(read_calibrator_mode)                     \
  X(write_calibrator_mode)                    \
  X(read_alarm_levels)                        \
  X(write_write_protect_flag)

// The menus (menus/).
#define M4Q_MENUS(X)                           \
  X(upload_variables)                          \
  X(hart_output)                               \
  X(root_menu)                                 \
  X(hot_key)                                   \
  X(device_setup)                              \
  X(process_variables)                         \
  X(diag_service)                              \
  X(test_device)                               \
  X(status_display)                            \
  X(basic_setup)                               \
  X(output_conditioning)                       \
  X(device_info)                               \
  X(review)                                    \
  X(MENU_xmtr_vars_single)                     \
  X(MENU_calibration_single)                   \
  X(MENU_range_values)                         \
  X(MENU_alarm_config)                         \
  X(MENU_sensors_single)                       \
  X(MENU_measurement_filtering)                \
  X(MENU_sensor_1_config)                      \
  X(MENU_sensor_1_setup)                       \
  X(MENU_electronics_temperature_sensor_block) \
  X(MENU_device_info_review)                   \
  X(MENU_revisions_review)                     \
  X(MENU_device_outputs_review)                \
  X(MENU_primary_variable_review)              \
  X(MENU_alarm_values_review)                  \
  X(MENU_hart_output_review)                   \
  X(MENU_sensors_review_single)                \
  X(MENU_snsr_1_review)                        \
  X(MENU_term_temp_review)                     \
  X(MENU_measurement_filtering_review)         \
  X(MENU_status_byte_0)                        \
  X(MENU_status_byte_1)                        \
  X(MENU_status_byte_2)                        \
  X(MENU_status_byte_3)                        \
  X(MENU_status_byte_4)

// The output trim and loop methods (methods/output_trim/).
#define M4Q_OUTPUT_TRIM_METHODS(X) \
  X(dac_trim)                      \
  X(loop_test)                     \
  X(leave_fixed_current_mode)      \
  X(scaled_dac_trim)               \
  X(return_to_normal)              \
  X(warning_message)

// The device methods (methods/device/).
#define M4Q_DEVICE_METHODS(X)       \
  X(self_test)                      \
  X(master_reset)                   \
  X(AM_read_active_calibrator_mode) \
  X(METHOD_Alarm_Select_Code)       \
  X(auto_loop_msg)                  \
  X(give_unit_notice)               \
  X(METHOD_change_sensor_units)     \
  X(AM_re_read_mapping)             \
  X(METHOD_variable_remapping)

// The members of the collections, each list in its collections' order. Two
// collections that have the same members share a list.
//
// The members of a measurement: sensor1_measurement and ambient_temperature.
#define M4Q_MEASUREMENT_MEMBERS(X) \
  X(DIGITAL_UNITS)                 \
  X(DIGITAL_VALUE)                 \
  X(RANGE_UNITS)                   \
  X(UPPER_RANGE_VALUE)             \
  X(LOWER_RANGE_VALUE)             \
  X(PERCENT_RANGE)                 \
  X(SENSOR_UNITS)                  \
  X(UPPER_SENSOR_LIMIT)            \
  X(LOWER_SENSOR_LIMIT)            \
  X(MINIMUM_SPAN)                  \
  X(DAMPING_VALUE)                 \
  X(SENSOR_SERIAL_NUMBER)          \
  X(ANALOG_VALUE)                  \
  X(ALARM_CODE)                    \
  X(TRANSFER_FUNCTION)

// The members of not_used_measurement: the first two of a measurement's.
#define M4Q_NOT_USED_MEASUREMENT_MEMBERS(X) \
  X(DIGITAL_UNITS)                          \
  X(DIGITAL_VALUE)

// The members of sensor_1_variables.
#define M4Q_SENSOR_1_VARIABLES_MEMBERS(X) \
  X(SENSOR_TYPE)                          \
  X(SENSOR_CONN)                          \
  X(TWO_WIRE_OFFSET)

// Which member list each collection has: X(collection, list), the list one
// of the types of namespace members below.
#define M4Q_COLLECTION_MEMBERS(X)             \
  X(not_used_measurement, NotUsedMeasurement) \
  X(ambient_temperature, Measurement)         \
  X(sensor1_measurement, Measurement)         \
  X(sensor_1_variables, Sensor1Variables)

// The lists of the kinds whose items come from more than one subsystem.
#define M4Q_VARIABLES(X) M4Q_CODE_TABLES(X) M4Q_UNIVERSAL_VARIABLES(X) M4Q_DEVICE_VARIABLES(X)
#define M4Q_COMMANDS(X) M4Q_UNIVERSAL_COMMANDS(X) M4Q_DEVICE_COMMANDS(X)
#define M4Q_METHODS(X) M4Q_OUTPUT_TRIM_METHODS(X) M4Q_DEVICE_METHODS(X)

namespace m4q {

// The name of an item of one kind (kinds::Var, kinds::Method ...). The item
// lists make one for every item (names::<item>); a default one is empty and
// names no item. It converts to the text as the host receives it.
template <class Kind>
class ItemName {
 public:
  constexpr ItemName() = default;
  // Only the lists below, and tests of the engines with items of their own,
  // make a name from its text.
  constexpr explicit ItemName(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  constexpr operator std::string_view() const { return text_; }
  constexpr bool empty() const { return text_.empty(); }
  friend constexpr bool operator==(ItemName, ItemName) = default;

 private:
  std::string_view text_;
};

// One constant per item, typed by its kind: names::sensor_1_type is an
// ItemName<kinds::Var> whose text is "sensor_1_type".
namespace names {
#define M4Q_ITEM_NAME(short_name, item) inline constexpr ItemName<kinds::short_name> item{#item};
#define M4Q_ITEM_NAME_Var(item) M4Q_ITEM_NAME(Var, item)
#define M4Q_ITEM_NAME_Cmd(item) M4Q_ITEM_NAME(Cmd, item)
#define M4Q_ITEM_NAME_Menu(item) M4Q_ITEM_NAME(Menu, item)
#define M4Q_ITEM_NAME_EditDisplay(item) M4Q_ITEM_NAME(EditDisplay, item)
#define M4Q_ITEM_NAME_Method(item) M4Q_ITEM_NAME(Method, item)
#define M4Q_ITEM_NAME_UnitRelation(item) M4Q_ITEM_NAME(UnitRelation, item)
#define M4Q_ITEM_NAME_Array(item) M4Q_ITEM_NAME(Array, item)
#define M4Q_ITEM_NAME_Collection(item) M4Q_ITEM_NAME(Collection, item)
#define M4Q_KIND_NAMES(kind, short_name, object, request, plural, host_list, table, list, count) \
  list(M4Q_ITEM_NAME_##short_name)
M4Q_ITEM_KINDS(M4Q_KIND_NAMES)
#undef M4Q_KIND_NAMES
#undef M4Q_ITEM_NAME_Collection
#undef M4Q_ITEM_NAME_Array
#undef M4Q_ITEM_NAME_UnitRelation
#undef M4Q_ITEM_NAME_Method
#undef M4Q_ITEM_NAME_EditDisplay
#undef M4Q_ITEM_NAME_Menu
#undef M4Q_ITEM_NAME_Cmd
#undef M4Q_ITEM_NAME_Var
#undef M4Q_ITEM_NAME
}  // namespace names

// The name of a member of the collections whose member list is `Members`
// (members::Measurement ...). The member lists make one for every member
// (members::measurement::ANALOG_VALUE); a default one is empty and names no
// member. It converts to the text as the host receives it.
template <class Members>
class MemberName {
 public:
  constexpr MemberName() = default;
  // Only the lists below, and tests of the engines with collections of their
  // own, make a name from its text.
  constexpr explicit MemberName(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }
  constexpr operator std::string_view() const { return text_; }
  constexpr bool empty() const { return text_.empty(); }
  friend constexpr bool operator==(MemberName, MemberName) = default;

 private:
  std::string_view text_;
};

// One type per member list, and one constant per member in a namespace of the
// list's name, typed by its list: members::measurement::ANALOG_VALUE is a
// MemberName<members::Measurement>, members::sensor_1_variables::SENSOR_TYPE a
// MemberName<members::Sensor1Variables>. A row or a reference that takes the
// members of one list does not compile with a member of another.
namespace members {

struct Measurement {};
struct NotUsedMeasurement {};
struct Sensor1Variables {};

#define M4Q_MEMBER_NAME(list, member) inline constexpr MemberName<list> member{#member};

namespace measurement {
#define M4Q_MEASUREMENT_MEMBER(member) M4Q_MEMBER_NAME(Measurement, member)
M4Q_MEASUREMENT_MEMBERS(M4Q_MEASUREMENT_MEMBER)
#undef M4Q_MEASUREMENT_MEMBER
}  // namespace measurement

// Each made from the measurement's member of its name, so the list holds
// measurement members only.
namespace not_used_measurement {
#define M4Q_NOT_USED_MEASUREMENT_MEMBER(member) \
  inline constexpr MemberName<NotUsedMeasurement> member{measurement::member.text()};
M4Q_NOT_USED_MEASUREMENT_MEMBERS(M4Q_NOT_USED_MEASUREMENT_MEMBER)
#undef M4Q_NOT_USED_MEASUREMENT_MEMBER
}  // namespace not_used_measurement

namespace sensor_1_variables {
#define M4Q_SENSOR_1_VARIABLES_MEMBER(member) M4Q_MEMBER_NAME(Sensor1Variables, member)
M4Q_SENSOR_1_VARIABLES_MEMBERS(M4Q_SENSOR_1_VARIABLES_MEMBER)
#undef M4Q_SENSOR_1_VARIABLES_MEMBER
}  // namespace sensor_1_variables

#undef M4Q_MEMBER_NAME

}  // namespace members

// The member list of each collection, by the collection's name:
// collection_members::sensor_1_variables is members::Sensor1Variables.
namespace collection_members {
// Takes the name of a collection and of nothing else.
constexpr bool IsCollection(ItemName<kinds::Collection>) { return true; }
#define M4Q_COLLECTION_MEMBER_LIST(collection, list) \
  static_assert(IsCollection(names::collection));    \
  using collection = members::list;
M4Q_COLLECTION_MEMBERS(M4Q_COLLECTION_MEMBER_LIST)
#undef M4Q_COLLECTION_MEMBER_LIST
}  // namespace collection_members

// The member list of the collections that the elements of an array hold, for
// the arrays whose elements are collections. Which collection an element of
// these holds is chosen while the device runs (transmitter_variables by a
// code's value, dynamic_variables through the variable mapping), among
// sensor1_measurement, ambient_temperature and not_used_measurement; a
// reference through an element may name any member that one of them has: a
// measurement's, of which not_used_measurement has the first two. A member
// that the chosen collection lacks is Nothing when the reference resolves.
namespace element_members {
using transmitter_variables = members::Measurement;
using dynamic_variables = members::Measurement;
}  // namespace element_members

// The name of an item of any kind, with its kind, made from the item's typed
// name: what a new reference to the item needs.
class AnyItemName {
 public:
  constexpr AnyItemName() = default;
  template <class Kind>
  constexpr AnyItemName(ItemName<Kind> name)  // NOLINT(google-explicit-constructor)
      : text_(name.text()), kind_(Kind::kKind) {}

  constexpr std::string_view text() const { return text_; }
  constexpr std::int32_t kind() const { return kind_; }
  constexpr bool empty() const { return text_.empty(); }

 private:
  std::string_view text_;
  std::int32_t kind_ = -1;
};

}  // namespace m4q
