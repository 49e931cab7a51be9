// The device methods: self test, master reset, notices, variable re-mapping
// and their abort methods, in registration order.
#pragma once

#include "base/routines.h"

#define M4Q_DEVICE_METHODS(X)        \
  X(self_test)                       \
  X(master_reset)                    \
  X(AM_read_active_calibrator_mode)  \
  X(METHOD_Alarm_Select_Code)        \
  X(auto_loop_msg)                   \
  X(give_unit_notice)                \
  X(METHOD_change_sensor_units)      \
  X(AM_re_read_mapping)              \
  X(METHOD_variable_remapping)

namespace m4q {
M4Q_DEVICE_METHODS(M4Q_DECLARE_METHOD)
}  // namespace m4q
