// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "commands/universal/universal_commands.h"

namespace m4q {
M4Q_UNIVERSAL_COMMANDS(M4Q_UNBUILT_CMD_ATTRS)
}  // namespace m4q
