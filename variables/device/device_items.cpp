// Variables whose attributes are still to be built hand their objects back
// unchanged.
#include "variables/device/device_items.h"

namespace m4q {
M4Q_DEVICE_VARIABLES(M4Q_UNBUILT_VAR_ATTRS)
}  // namespace m4q
