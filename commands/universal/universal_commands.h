// The universal HART commands. Their list, M4Q_UNIVERSAL_COMMANDS, is in
// base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_UNIVERSAL_COMMANDS(M4Q_DECLARE_CMD_ATTRS)
}  // namespace m4q
