// The device methods: self test, master reset, notices, variable re-mapping
// and their abort methods, declared from their list in base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_DEVICE_METHODS(M4Q_DECLARE_METHOD)
}  // namespace m4q
