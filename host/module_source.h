// The component runtime's record of the file that a component came from,
// for a host that loads it from a private copy of the file (a sealed memory
// file) instead of from the file itself, so that what it checked is what
// runs. The component still tells its own file (its folder, the path it
// registers): it asks here which file the copy it was mapped from was made of.
#pragma once

#include <sys/types.h>

#include "host/ref.h"

namespace hart {

// Records that the module mapped from the file open as `copy` was copied
// from the file open as `source`, until it is forgotten (recorded again, the
// copy has the new source); fails with a HostError when `copy` or `source`
// is no open file. The host keeps `source` open for as long as the record
// stands. Forgetting a copy that has no record does nothing.
HART_API void RecordModuleSource(int copy, int source);
HART_API void ForgetModuleSource(int copy) noexcept;

// The descriptor of the file that the file of this identity was copied
// from, as a host recorded it; -1 where none was recorded.
HART_API int ModuleSourceOf(dev_t device, ino_t inode);

}  // namespace hart
