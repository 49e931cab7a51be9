// The transmitter's own variables, its arrays, collections and unit
// relations, each list in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_DEVICE_VARIABLES(X)                   \
  X(ma_analog_output_1_value)                     \
  X(ma_analog_output_1_alarm_select)              \
  X(input_percent_range)                          \
  X(not_used_measurement_digital_units)           \
  X(not_used_measurement_digital_value)           \
  X(electronics_temperature_digital_units)        \
  X(electronics_temperature_digital_value)        \
  X(electronics_temperature_upper_range_value)    \
  X(electronics_temperature_lower_range_value)    \
  X(electronics_temperature_upper_sensor_limit)   \
  X(electronics_temperature_lower_sensor_limit)   \
  X(electronics_temperature_minimum_span)         \
  X(electronics_temperature_damping_value)        \
  X(electronics_temperature_serial_number)        \
  X(sensor1_digital_units)                        \
  X(sensor1_digital_value)                        \
  X(sensor1_upper_range_value)                    \
  X(sensor1_lower_range_value)                    \
  X(sensor1_upper_sensor_limit)                   \
  X(sensor1_lower_sensor_limit)                   \
  X(sensor1_minimum_span)                         \
  X(sensor1_damping_value)                        \
  X(sensor1_serial_number)                        \
  X(sensor_1_type)                                \
  X(sensor_1_connection)                          \
  X(sensor_1_two_wire_offset)                     \
  X(a_to_d_conversion_info)                       \
  X(calibrator_mode)                              \
  X(high_alarm_value)                             \
  X(low_alarm_value)                              \
  X(high_sat_value)                               \
  X(low_sat_value)                                \
  X(write_protect_passwd)                         \
  X(absolute_accuracy)                            \
  X(approval_versions)                            \
  X(protection_fitting)                           \
  X(issue_date)                                   \
  X(trans_model)                                  \
  X(mount_length)

#define M4Q_ARRAYS(X)         \
  X(transmitter_variables)    \
  X(dynamic_variables)        \
  X(loop_warning_variables)   \
  X(factory_protection_array)

#define M4Q_COLLECTIONS(X)   \
  X(not_used_measurement)    \
  X(ambient_temperature)     \
  X(sensor1_measurement)     \
  X(sensor_1_variables)

#define M4Q_UNIT_RELATIONS(X)        \
  X(sensor1_measurement_relation)    \
  X(ambient_temp_relation)

namespace m4q {
M4Q_DEVICE_VARIABLES(M4Q_DECLARE_VAR_ATTRS)
M4Q_ARRAYS(M4Q_DECLARE_ARRAY_ATTRS)
M4Q_COLLECTIONS(M4Q_DECLARE_COLLECTION_ATTRS)
M4Q_UNIT_RELATIONS(M4Q_DECLARE_UNIT_RELATION_ATTRS)
}  // namespace m4q
