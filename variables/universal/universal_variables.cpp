// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "variables/universal/universal_variables.h"

namespace m4q {
M4Q_UNIVERSAL_VARIABLES(M4Q_UNBUILT_VAR_ATTRS)
}  // namespace m4q
