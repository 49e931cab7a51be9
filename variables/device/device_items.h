// The transmitter's own variables, its arrays, collections and unit
// relations. Their lists (M4Q_DEVICE_VARIABLES, M4Q_ARRAYS, M4Q_COLLECTIONS,
// M4Q_UNIT_RELATIONS) are in base/item_names.h.
#pragma once

#include "base/routines.h"

namespace m4q {
M4Q_DEVICE_VARIABLES(M4Q_DECLARE_VAR_ATTRS)
M4Q_ARRAYS(M4Q_DECLARE_ARRAY_ATTRS)
M4Q_COLLECTIONS(M4Q_DECLARE_COLLECTION_ATTRS)
M4Q_UNIT_RELATIONS(M4Q_DECLARE_UNIT_RELATION_ATTRS)
}  // namespace m4q
