// Where the code of this component was loaded from.
#pragma once

#include <filesystem>

namespace m4q {

// The absolute path of the file that holds this code (the component library,
// or the program it is linked into), as the dynamic loader loaded it; loaded
// through a link to a descriptor (/proc/self/fd/N), the file that the
// descriptor holds, and loaded from a private copy that its host recorded
// with the component runtime (host/module_source.h), the file copied. Fails with a HostError that says why when it
// cannot be told faithfully: loaded by a relative path (or through a descriptor closed since), the file is named by the
// kernel alone, which escapes some characters and marks a deleted file.
std::filesystem::path ModuleFile();

// The same, for a record that others will load the file by: fails also when
// the path no longer names a file (it was moved or deleted after loading).
std::filesystem::path RecordableModuleFile();

}  // namespace m4q
