// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "methods/output_trim/output_trim_methods.h"

namespace m4q {
M4Q_OUTPUT_TRIM_METHODS(M4Q_UNBUILT_METHOD)
}  // namespace m4q
