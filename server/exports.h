// The four functions that the component library exports, and their shapes
// as a host looks them up.
#pragma once

#include "host/com.h"

#define M4Q_EXPORT __attribute__((visibility("default")))

extern "C" {

// Hands out interface `iid` of a class factory for the class `class_id`.
M4Q_EXPORT hart::HResult DllGetClassObject(const hart::Guid& class_id, const hart::Guid& iid, void** object);
// Records both classes in the registration store.
M4Q_EXPORT hart::HResult DllRegisterServer();
// Removes from the registration store what DllRegisterServer recorded.
M4Q_EXPORT hart::HResult DllUnregisterServer();
// S_OK when the library may be unloaded, else S_FALSE.
M4Q_EXPORT hart::HResult DllCanUnloadNow();

}  // extern "C"

namespace m4q::exports {

using GetClassObject = decltype(&DllGetClassObject);
using RegisterServer = decltype(&DllRegisterServer);
using UnregisterServer = decltype(&DllUnregisterServer);
using CanUnloadNow = decltype(&DllCanUnloadNow);

}  // namespace m4q::exports
