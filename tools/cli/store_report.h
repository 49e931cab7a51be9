// What ddhost register and unregister write, and why the store refused: the
// line that a failed DllRegisterServer or DllUnregisterServer gives with its
// result code (host/error_info.h), and what register tells of the library
// that it recorded (server/registration_store.h).
#pragma once

#include "tools/json/describe.h"
#include "tools/library/library.h"

namespace ddhost {

// Runs the library's own DllRegisterServer (`add`) or DllUnregisterServer,
// which report a result code only, and gives the library's path, the
// store's path as given ("Store") and the file that the change wrote
// ("StoreFile": the store's path with no link left on it, null where there
// is no store file, as after an unregister that found none). After a
// register, where a --clsid look-up would not trust the library that the
// store records, tells so and why in one line on standard error; the
// register still succeeds. Where the call fails, raises HostError with the
// code and the line that the component gave with it (host/error_info.h):
// the line of the check that refused, as it was made, and nothing in its
// place; a library that gives no line is told by its code alone.
Json Registration(const Library& library, bool add);

}  // namespace ddhost
