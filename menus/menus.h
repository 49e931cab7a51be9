// The device's menus, in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_MENUS(X)                             \
  X(upload_variables)                            \
  X(hart_output)                                 \
  X(root_menu)                                   \
  X(hot_key)                                     \
  X(device_setup)                                \
  X(process_variables)                           \
  X(diag_service)                                \
  X(test_device)                                 \
  X(status_display)                              \
  X(basic_setup)                                 \
  X(output_conditioning)                         \
  X(device_info)                                 \
  X(review)                                      \
  X(MENU_xmtr_vars_single)                       \
  X(MENU_calibration_single)                     \
  X(MENU_range_values)                           \
  X(MENU_alarm_config)                           \
  X(MENU_sensors_single)                         \
  X(MENU_measurement_filtering)                  \
  X(MENU_sensor_1_config)                        \
  X(MENU_sensor_1_setup)                         \
  X(MENU_electronics_temperature_sensor_block)   \
  X(MENU_device_info_review)                     \
  X(MENU_revisions_review)                       \
  X(MENU_device_outputs_review)                  \
  X(MENU_primary_variable_review)                \
  X(MENU_alarm_values_review)                    \
  X(MENU_hart_output_review)                     \
  X(MENU_sensors_review_single)                  \
  X(MENU_snsr_1_review)                          \
  X(MENU_term_temp_review)                       \
  X(MENU_measurement_filtering_review)           \
  X(MENU_status_byte_0)                          \
  X(MENU_status_byte_1)                          \
  X(MENU_status_byte_2)                          \
  X(MENU_status_byte_3)                          \
  X(MENU_status_byte_4)

namespace m4q {
M4Q_MENUS(M4Q_DECLARE_MENU_ATTRS)
}  // namespace m4q
