// Where the code of this component was loaded from.
#pragma once

#include <filesystem>

namespace m4q {

// The absolute path of the file that holds this code (the component library,
// or the program it is linked into), as the dynamic loader loaded it. Fails
// with a HostError when the loader cannot tell.
std::filesystem::path ModuleFile();

}  // namespace m4q
