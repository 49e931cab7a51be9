// The output trim and loop methods, in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_OUTPUT_TRIM_METHODS(X) \
  X(dac_trim)                      \
  X(loop_test)                     \
  X(leave_fixed_current_mode)      \
  X(scaled_dac_trim)               \
  X(return_to_normal)              \
  X(warning_message)

namespace m4q {
M4Q_OUTPUT_TRIM_METHODS(M4Q_DECLARE_METHOD)
}  // namespace m4q
