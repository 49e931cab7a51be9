// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "variables/device/device_items.h"

namespace m4q {
M4Q_DEVICE_VARIABLES(M4Q_UNBUILT_VAR_ATTRS)
M4Q_ARRAYS(M4Q_UNBUILT_ARRAY_ATTRS)
M4Q_COLLECTIONS(M4Q_UNBUILT_COLLECTION_ATTRS)
M4Q_UNIT_RELATIONS(M4Q_UNBUILT_UNIT_RELATION_ATTRS)
}  // namespace m4q
