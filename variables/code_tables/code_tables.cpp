// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "variables/code_tables/code_tables.h"

namespace m4q {
M4Q_CODE_TABLES(M4Q_UNBUILT_VAR_ATTRS)
}  // namespace m4q
