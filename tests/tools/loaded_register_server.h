// The built component's DllRegisterServer, as a host finds it: the library
// loaded, the export looked up. Loaded in the process that calls it, which
// keeps the library loaded to its end.
#pragma once

#include <dlfcn.h>

#include "server/exports.h"

namespace m4q::testing {

// The export, or nullptr where the library cannot be loaded or lacks it.
inline exports::RegisterServer LoadedRegisterServer() {
  void* const handle = ::dlopen(M4Q_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<exports::RegisterServer>(::dlsym(handle, "DllRegisterServer"));
}

}  // namespace m4q::testing
