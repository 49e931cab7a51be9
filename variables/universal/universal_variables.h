// The universal device variables: identity, addressing, status and the
// variable-assignment codes, in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_UNIVERSAL_VARIABLES(X)   \
  X(response_code)                   \
  X(comm_status)                     \
  X(device_status)                   \
  X(manufacturer_id)                 \
  X(device_type)                     \
  X(request_preambles)               \
  X(universal_revision)              \
  X(transmitter_revision)            \
  X(software_revision)               \
  X(hardware_revision)               \
  X(physical_signaling_code)         \
  X(device_flags)                    \
  X(device_id)                       \
  X(polling_address)                 \
  X(tag)                             \
  X(message)                         \
  X(descriptor)                      \
  X(date)                            \
  X(write_protect)                   \
  X(private_label_distributor)       \
  X(final_assembly_number)           \
  X(xmtr_specific_status_0)          \
  X(xmtr_specific_status_1)          \
  X(xmtr_specific_status_2)          \
  X(xmtr_specific_status_3)          \
  X(xmtr_specific_status_4)          \
  X(primary_variable_code)           \
  X(secondary_variable_code)         \
  X(tertiary_variable_code)          \
  X(fourth_variable_code)            \
  X(transmitter_variable_code)       \
  X(transmitter_variable_code_1)     \
  X(transmitter_variable_code_2)     \
  X(transmitter_variable_code_3)     \
  X(transmitter_variable_code_4)

namespace m4q {
M4Q_UNIVERSAL_VARIABLES(M4Q_DECLARE_VAR_ATTRS)
}  // namespace m4q
