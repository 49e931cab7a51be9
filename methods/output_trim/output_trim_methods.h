// The output trim and loop methods, declared from their list in
// base/item_names.h.
#pragma once

#include <cstdint>

#include "base/routines.h"

namespace m4q {
M4Q_OUTPUT_TRIM_METHODS(M4Q_DECLARE_METHOD)

// leave_fixed_current_mode sends command 40 at most this many times, three
// seconds apart, waiting for the device to accept leaving fixed-current mode.
inline constexpr std::int32_t kMaxLeaveFixedCurrentPasses = 10;
}  // namespace m4q
