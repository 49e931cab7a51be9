// The universal HART commands, in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_UNIVERSAL_COMMANDS(X)              \
  X(read_unique_identifier)                    \
  X(read_pv)                                   \
  X(read_pv_current_and_percent_range)         \
  X(read_dynamic_variables_and_pv_current)     \
  X(write_polling_address)                     \
  X(read_unique_identifier_with_tag)           \
  X(read_message)                              \
  X(read_tag_descriptor_date)                  \
  X(read_pv_sensor_info)                       \
  X(read_pv_output_info)                       \
  X(read_final_assembly_number)                \
  X(write_message)                             \
  X(write_tag_descriptor_date)                 \
  X(write_final_assembly_number)

namespace m4q {
M4Q_UNIVERSAL_COMMANDS(M4Q_DECLARE_CMD_ATTRS)
}  // namespace m4q
