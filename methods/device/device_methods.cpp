// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "methods/device/device_methods.h"

namespace m4q {
M4Q_DEVICE_METHODS(M4Q_UNBUILT_METHOD)
}  // namespace m4q
