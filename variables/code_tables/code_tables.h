// The code-table variables: the HART common tables and the model-code
// tables, in registration order.
#pragma once

#include "base/routines.h"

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

namespace m4q {
M4Q_CODE_TABLES(M4Q_DECLARE_VAR_ATTRS)
}  // namespace m4q
