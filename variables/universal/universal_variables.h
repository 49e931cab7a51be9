// The universal device variables: identity, addressing, status and the
// variable-assignment codes. Their list, M4Q_UNIVERSAL_VARIABLES, is in
// base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_UNIVERSAL_VARIABLES(M4Q_DECLARE_VAR_ATTRS)
}  // namespace m4q
