// The code-table variables: the HART common tables and the model-code
// tables. Their list, M4Q_CODE_TABLES, is in base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_CODE_TABLES(M4Q_DECLARE_VAR_ATTRS)
}  // namespace m4q
