// Items whose attributes are still to be built hand their objects back
// unchanged.
#include "commands/device/device_commands.h"

namespace m4q {
M4Q_DEVICE_COMMANDS(M4Q_UNBUILT_CMD_ATTRS)
}  // namespace m4q
