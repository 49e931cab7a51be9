// The common-practice and device-specific HART commands, in registration
// order.
#pragma once

#include "base/routines.h"

// One list of item names that a caller runs a macro over: each row applies X to its name, so
// declarations made from the list come out in row order and a new row reaches every use of it.
// Each row but the last ends in a backslash, so a name appended at the end needs one added to the
// row before it.
#define M4Q_DEVICE_COMMANDS(X)                     \
  X(read_transmitter_variables)                    \
  X(write_pv_damping_value)                        \
  X(write_pv_range_values)                         \
  X(reset_configuration_change_flag)               \
  X(enter_exit_fixed_pv_current_mode)              \
  X(perform_transmitter_self_test)                 \
  X(perform_master_reset)                          \
  X(write_pv_units)                                \
  X(trim_pv_current_dac_zero)                      \
  X(trim_pv_current_dac_gain)                      \
  X(read_additional_transmitter_status)            \
  X(read_transmitter_variable_assignments)         \
  X(write_transmitter_variable_assignments)        \
  X(write_transmitter_variable_units)              \
  X(read_transmitter_variable_information)         \
  X(write_transmitter_variable_damping_value)      \
  X(read_2_wire_ohms_lead_correction)              \
  X(read_write_additional_info)                    \
  X(read_static_data_configuration)                \
  X(read_a_to_d_conversion_info)                   \
  X(write_a_to_d_conversion_info)                  \
  X(write_alarm_levels)                            \
  X(write_alarm_select_code)                       \
  X(read_calibrator_mode)                          \
  X(write_calibrator_mode)                         \
  X(read_alarm_levels)                             \
  X(write_write_protect_flag)

namespace m4q {
// Neither the rows nor this line add a semicolon, so the macro passed in has to complete its own
// declarations.
M4Q_DEVICE_COMMANDS(M4Q_DECLARE_CMD_ATTRS)
}  // namespace m4q
