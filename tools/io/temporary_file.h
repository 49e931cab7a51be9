// Unnamed temporary files, for what a run holds past a block of memory.
#pragma once

#include <string>

#include "host/fd.h"

namespace ddhost {

// The folder of temporary files: TMPDIR where it is set and not empty (an
// empty TMPDIR names no folder), else /tmp.
std::string TemporaryFolder();

// Makes a temporary file in the folder that has no name, open for reading and
// writing, closed on exec, that only its owner may read or write: opened with
// O_TMPFILE where the folder's filesystem has it, else made with mkostemp (mode
// 0600) and removed at once, so that it has a name for a moment only. Its
// descriptor, or none with the reason as its error(). Takes no memory.
hart::UniqueFd MakeTemporaryFile(const std::string& folder) noexcept;

}  // namespace ddhost
